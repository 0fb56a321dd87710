// The statement context record; its members release themselves.
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

SqlStatementContext::~SqlStatementContext() = default;

}  // namespace korvane
