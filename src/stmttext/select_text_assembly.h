// The assembly of a SELECT's sent statements from the clause texts of its query levels: one
// statement per query level, the UNION of that level over every part, the ORDER BY at the end;
// the INTO and TOP pieces of a select text; and the column names of the result.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/batch_report.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

// Appends the UNION of level n over the parts (a part whose level is skipped is left out), then
// the first part's ORDER BY of that level.
void appendUnionParts(const SqlStatementContext& context, size_t levelNumber, core::wstring& out);
// Fills the statementText of the first part's levels (and, with further levels, level 0 of every
// part: the statement that fills the part's temporary table).
void assembleLevelTexts(const SqlStatementContext& context);
// The statement text of a context written where it stands (a derived table, a subquery where its
// value stands), assembled anew from its clause texts. Unless the context fills temporary tables
// from its levels, its levels' texts are emptied: the text is then held by the statement that
// takes it, not once more by every level that it is nested in.
core::wstring takeInPlaceText(const SqlStatementContext& context);
// Frees the clause texts of every level once its statements are assembled (and the statements
// themselves too when `withStatements`): a long statement is then held once, not twice.
void releaseClauseTexts(const SqlStatementContext& context, bool withStatements);
// "\nINTO " and the target: the INTO table's own name (tables the statement layer makes are named
// physically), else the block's temporary-table name.
void appendIntoClause(const SqlQueryBlock& block, core::wstring& out);
// " TOP " and the count.
void appendTopClause(const SqlQueryBlock& block, core::wstring& out);

// The column names of a SELECT's result from the first part's select items; a name that equals k
// earlier names (without regard to case) gets ":k". With `columns`, one entry per name: the item's
// type, or a nested table (whose columns collectLevelColumnNames finds).
std::vector<core::wstring> resultColumnNames(const SqlQueryBlock& block,
                                             std::vector<BatchResultColumn>* columns = nullptr);
// Gives each name that equals (without regard to case) k earlier names the suffix ":k".
void numberRepeatedNames(std::vector<core::wstring>& names);

}  // namespace korvane
