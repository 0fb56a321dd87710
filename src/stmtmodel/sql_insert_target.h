// SqlInsertTarget: one node of an INSERT column list: the target table (or a nested table) with
// the columns listed under it, or one field. A name stands at most once under a parent.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlInsertTarget : public SqlRefCounted {
public:
    // A table node (the root, or a nested-table column).
    explicit SqlInsertTarget(IDBTable* table_);
    // A field node.
    explicit SqlInsertTarget(IDBField* field_);
    ~SqlInsertTarget() override;

    // False when a child of that name is there already (the new one is not added).
    bool addChild(SqlInsertTarget* child);
    const core::wstring& name() const;
    // The names of the children in order: the header of the rows of this node.
    std::vector<core::wstring> columnNames() const;

    // Whether a field may be filled by an INSERT: a single ROWVERSION, a single REF SELF without
    // INSERT REF and a single component with the generated-value flag may not.
    static bool mayBeFilled(const IDBField* field, bool insertByReference);
    // Whether the default column list takes the field: no component is ROWVERSION, REF SELF
    // (without INSERT REF) or generated.
    static bool inDefaultList(const IDBField* field, bool insertByReference);

    uint8_t fieldNode = 0;
    core::InterfacePtr<IDBTable> table;
    core::InterfacePtr<IDBField> field;
    std::vector<SqlPtr<SqlInsertTarget>> children;
    std::map<core::wstring, SqlInsertTarget*> byName;  // folded name -> child
};

}  // namespace korvane
