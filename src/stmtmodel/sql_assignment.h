// SqlAssignment: one entry of the assignment list of an UPDATE block: a field of a table set to a
// value, a dependent DELETE or UPDATE, or a dependent INSERT into a subordinate table.
#pragma once

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlStatementContext;
class SqlInsertHolder;

struct SqlAssignment {
    // Out of line: the statement context and the insert holder are complete there only.
    SqlAssignment();
    ~SqlAssignment();
    SqlAssignment(const SqlAssignment&);
    SqlAssignment(SqlAssignment&&) noexcept;
    SqlAssignment& operator=(const SqlAssignment&);
    SqlAssignment& operator=(SqlAssignment&&) noexcept;

    core::InterfacePtr<IDBTable> table;  // the table the assignment writes
    core::InterfacePtr<IDBField> field;  // null for a dependent statement
    SqlPtr<SqlExpr> value;
    SqlPtr<SqlStatementContext> dependent;
    SqlPtr<SqlInsertHolder> nestedInsert;
};

}  // namespace korvane
