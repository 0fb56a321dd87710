// The assignment entry's special members, where its counted parts are complete types.
#include "stmtmodel/sql_assignment.h"

#include "stmtmodel/sql_insert_holder.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

SqlAssignment::SqlAssignment() = default;
SqlAssignment::~SqlAssignment() = default;
SqlAssignment::SqlAssignment(const SqlAssignment&) = default;
SqlAssignment::SqlAssignment(SqlAssignment&&) noexcept = default;
SqlAssignment& SqlAssignment::operator=(const SqlAssignment&) = default;
SqlAssignment& SqlAssignment::operator=(SqlAssignment&&) noexcept = default;

}  // namespace korvane
