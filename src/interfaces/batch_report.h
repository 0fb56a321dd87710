// IBatchReport: which statements of the database component's last batch reported a result, in the
// order of the batch result's rows, so that a caller can tell an INSERT's answer from a SELECT's,
// and the column types of each SELECT's rows, so that it can print a value as its type says.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The statement behind one row of a batch result. A SELECT ... INTO reports its row count as a
// number under batch_select.
enum BatchStatementKind : int32_t {
    batch_select = 1,
    batch_insert = 2,
    batch_update = 3,
    batch_delete = 4,
    batch_get = 5,
    batch_lock = 6,
    batch_unlock = 7,
};

// One column of a SELECT's rows: its name and type (a NUMERIC component gives the scale at which
// its values print) or, for a nested table, the columns of the nested record sets shown there.
struct BatchResultColumn {
    core::wstring name;
    SqlType type;  // empty for a nested table
    bool table = false;
    std::vector<BatchResultColumn> columns;  // a nested table's columns, in the order of its sets
};

// A statement of the generations that found nothing to act on: COMMIT NEW GENERATION or REMOVE
// NEW or OLD GENERATION without a new generation, RESTORE without an interrupted restructuring.
enum IdleGenerationStatementKind : int32_t {
    idle_commit_new_generation = 1,
    idle_remove_new_generation = 2,
    idle_remove_old_generation = 3,
    idle_restore = 4,
};

struct IdleGenerationStatement {
    int32_t kind = 0;      // IdleGenerationStatementKind
    int32_t position = 0;  // where the statement begins in the batch's text, as " (pos=N)" counts

    friend bool operator==(const IdleGenerationStatement&, const IdleGenerationStatement&) = default;
};

class IBatchReport : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6E0C2B7A-3D41-4F8E-9A25-C17B5D0E8F34}");
    // slot 3: one kind per row of the last batch's result (empty before the first batch).
    virtual std::vector<int32_t> reportingStatements() = 0;
    // slot 4: one list per row of the last batch's result: the columns of the SELECT whose rows
    // stand there, empty for any other statement's row.
    virtual std::vector<std::vector<BatchResultColumn>> resultColumns() = 0;
    // slot 5: the statements of the generations in the last batch that found nothing to act on,
    // in the order they ran (they succeed and change nothing).
    virtual std::vector<IdleGenerationStatement> idleGenerationStatements() = 0;
    // slot 6: whether the last batch, when it ended, left a new generation that this component
    // built and did not commit: the component undoes it when it detaches (its process's end).
    virtual bool newGenerationLeft() = 0;
};

}  // namespace korvane
