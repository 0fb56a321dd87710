// SelectStatementPlanner: prepares the plan of a parsed SELECT before its texts are written: the
// column types that UNION parts share, the query levels of every part with the output items
// distributed over them, the fragments of every expression, and the grouping checks.
#pragma once

#include <functional>

#include "database/parser/statement_parser.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

class SelectStatementPlanner {
public:
    // Gives every registered expression of a block its storage-column fragments (and the query
    // level marks they rely on).
    using FragmentBuilder = std::function<void(SqlQueryBlock& block)>;

    SelectStatementPlanner(SqlStatementParser& parser, FragmentBuilder fragments);

    // Prepares the parts of the context (the parser's current statement context), the SELECTs of
    // its derived tables first. A nested context's ORDER BY is not checked against its grouping
    // (the parser's checks see the statement's own ORDER BY).
    void prepareStatement(SqlStatementContext& context, bool nested = false);

    // Prepares a subquery that stands in an IN list (its one column is the list's value): a
    // reference to any table there is selected as one value, table number and id joined, as the
    // list test compares it (two columns would be no value of the list).
    void prepareListedSubquery(SqlStatementContext& context);

    // A conversion of the expression to the type, registered in the parser's current block; a
    // GROUP BY entry that is the same expression is replaced by the conversion too.
    SqlExpr* convertToColumnType(SqlExpr* expr, const SqlType& type);

    // The batch's new column aliases, for the link columns of further query levels.
    void setColumnAliases(std::function<core::wstring()> aliases) { aliases_ = std::move(aliases); }

private:
    void unifyUnionColumnTypes(SqlStatementContext& context);
    void distribute(SqlStatementContext& context, SqlQueryBlock& block, size_t partIndex);
    void distributeOrderBy(SqlStatementContext& context, SqlQueryBlock& block);
    void addLinkColumns(SqlStatementContext& context, SqlQueryBlock& block, size_t partIndex);
    void addAuxiliaryColumns(SqlStatementContext& context, SqlQueryBlock& block, bool firstPart);
    core::wstring newColumnAlias();

    SqlStatementParser& parser_;
    FragmentBuilder fragments_;
    std::function<core::wstring()> aliases_;
    int32_t localAliases_ = 0;
    // The link aliases of the statement's first part (row number, part number), which the later
    // parts repeat so that their levels read back under one name.
    core::wstring rowAlias_;
    core::wstring partAlias_;
};

}  // namespace korvane
