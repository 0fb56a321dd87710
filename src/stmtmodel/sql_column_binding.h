// SqlColumnBinding: one step of a column expression, the source it reads and the field it names
// (null for a constant or a step that stands on a source only).
#pragma once

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlSource;

class SqlColumnBinding : public SqlRefCounted {
public:
    SqlColumnBinding(SqlSource* source_, IDBField* field_) : source(source_), field(field_) {}
    SqlSource* source = nullptr;  // weak: the block's FROM tree owns its sources
    core::InterfacePtr<IDBField> field;
};

}  // namespace korvane
