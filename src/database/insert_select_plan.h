// InsertSelectPlan: an INSERT whose rows come from a SELECT, into a table without a key field: the
// check of the select lists against the target's columns (with the conversion of every select
// expression to its column's type), the statement's preparation and its INSERT ... SELECT text.
#pragma once

#include <cstdint>

#include "database/select_statement_planner.h"
#include "database/sql_insert_target.h"
#include "database/sql_statement_context.h"
#include "database/sql_statement_parser.h"
#include "stmttext/select_statement_writer.h"

namespace korvane {

class InsertSelectPlan {
  public:
    InsertSelectPlan(SqlStatementParser& parser, SelectStatementPlanner::FragmentBuilder fragments,
                     SelectStatementWriter::Environment texts);

    // The column check of insert_select_check.h over the first part's select list (messages 158,
    // 159, 160, 261, 388, 389); converts each part's expressions to the column types.
    void checkInsertSelectColumns(SqlStatementContext& context, const SqlInsertTarget& target);
    // Checks, prepares and writes the statement.
    core::wstring write(SqlStatementContext& context, const SqlInsertTarget& target);

  private:
    SqlStatementParser& parser_;
    SelectStatementPlanner planner_;
    SelectStatementWriter writer_;
};

}  // namespace korvane
