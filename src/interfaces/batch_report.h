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

class IBatchReport : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{6E0C2B7A-3D41-4F8E-9A25-C17B5D0E8F34}");
    // slot 3: one kind per row of the last batch's result (empty before the first batch).
    virtual std::vector<int32_t> reportingStatements() = 0;
    // slot 4: one list per row of the last batch's result: the columns of the SELECT whose rows
    // stand there, empty for any other statement's row.
    virtual std::vector<std::vector<BatchResultColumn>> resultColumns() = 0;
};

}  // namespace korvane
