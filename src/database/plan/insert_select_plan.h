// InsertSelectPlan: an INSERT whose rows come from a SELECT: the check of the select lists against
// the target's columns (with the conversion of every select expression to its column's type), the
// statement's preparation, and either its INSERT ... SELECT text (a table without a key field) or
// the SELECT's own texts (its rows are read and written as records).
#pragma once

#include <cstdint>
#include <functional>

#include "database/parser/statement_parser.h"
#include "database/plan/select_statement_planner.h"
#include "stmtmodel/sql_insert_target.h"
#include "stmtmodel/sql_statement_context.h"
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
    // Checks, prepares and writes the SELECT alone (its level texts assembled), to be run and its
    // rows read: one result column per target column, a nested table's as a nested record set.
    void writeSelect(SqlStatementContext& context, const SqlInsertTarget& target);
    // The batch's new column aliases (the link columns of the SELECT's further query levels).
    void setColumnAliases(std::function<core::wstring()> aliases) { planner_.setColumnAliases(std::move(aliases)); }

private:
    SqlStatementParser& parser_;
    SelectStatementPlanner planner_;
    SelectStatementWriter writer_;
};

}  // namespace korvane
