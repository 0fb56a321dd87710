// The planning questions of the statement writers: the query-level marks of expressions and FROM
// trees, aggregate and upper-level collections, and small questions about types, tables and the
// statement's shape. Each is a function of its arguments unless it names a raised message.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "interfaces/db_schema.h"
#include "interfaces/statement_position.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

// ---- query-level marks (levelsNeeded / levelsUsed, one entry per query level of the block) ----

// Sizes both vectors to levelCount (all 0) and marks levelsNeeded: a column, scalar subquery,
// COUNT(*), row-number term and a CAST with its own item list mark their source level (and level 1
// when that is 0); CASE the marks of its WHEN and THEN operands; other kinds those of their operands.
void markExprLevels(SqlExpr& expr, size_t levelCount);
// Sets in levelsUsed every entry that is non-zero in marks and passes the marks down to the
// operands (columns, subqueries, COUNT(*), row numbers and CASTs with an item list stop).
void markUsedLevels(SqlExpr& expr, const std::vector<uint8_t>& marks);
// An OR takes over the further levels (2 on) of its operands only when each of them uses one; an
// AND takes over those that either uses; any other condition is marked with its own needs.
void markConditionLevels(SqlExpr& condition);
// Marks the ON condition of every join that is not a comma join (left subtree first).
void markJoinLevels(SqlSource* tree, const std::vector<uint8_t>& marks);

// ---- collections ----

// An aggregate (SUM ... COUNT(*)) and the query level it reads.
using AggregateUse = std::pair<SqlExpr*, int32_t>;
// Collects the aggregates of the tree; an aggregate inside another is message 385.
void checkExprTree(SqlExpr& expr, std::set<AggregateUse>& aggregates, IStatementPosition* position);
// Message 385 when an aggregate of the list holds another below it; what lies below aggregates is
// walked once however often equal expressions share it.
void checkNoNestedAggregates(const std::vector<SqlPtr<SqlExpr>>& expressions, IStatementPosition* position);
// The tree holds an aggregate (message 385 as checkExprTree).
bool containsAggregate(SqlExpr& expr, IStatementPosition* position);
// Adds the non-constant columns (and CASTs with an item list) of the tree that read a source of
// nesting level 0; subqueries and row numbers are not entered.
void collectUpperLevelExprs(SqlExpr& expr, std::set<SqlExpr*>& out);
// Adds the expression when it is neither a scalar subquery nor constant.
void collectNonConstant(SqlExpr& expr, std::set<SqlExpr*>& out);
// collectUpperLevelExprs for a non-constant expression that reads a further level (above 1).
void collectIfUpper(SqlExpr& expr, std::set<SqlExpr*>& out);

// ---- FROM trees and blocks ----

// The tree reads the constant pseudo-table, or a source that is not written (yet).
bool usesConstTable(const SqlSource* node);
// Puts the node in its parent's place (the block's FROM root when the parent is the root).
void relinkJoin(SqlSource* node, SqlQueryBlock& block);
// A query level from the third on is in use.
bool usesUpperLevels(const SqlQueryBlock& block);

// The seven flags of the SELECT text writers, in order.
struct SelectTextFlags {
    bool furtherLevelsOfKind = false;  // the block uses further levels and has a block kind
    bool sqlServer = false;
    bool distinct = false;
    bool top = false;
    bool selectInto = false;    // intoTable set
    bool hasRowNumber = false;  // a select item of kind 26
    bool hasOtherItem = false;  // a select item of another kind
};
SelectTextFlags selectTextFlags(const SqlQueryBlock& block, int32_t dbmsKind);

// The statement addresses one record: at the top of an AND chain of the WHERE (or of one join's
// ON) condition, the first table leaf's own key column equals a reference constant of its table.
// id receives the constant's 16 bytes.
bool keyEqualsConstant(const SqlQueryBlock& block, uint8_t (&id)[16]);

// One assignment of an UPDATE's SET list: the field and the table it belongs to.
struct AssignedField {
    const IDBTable* table = nullptr;
    const IDBField* field = nullptr;
};
// Message 273 (the field's and the table's names) when the list assigns that field already.
void checkNotAssignedTwice(const std::vector<AssignedField>& assigned, const IDBTable* table, const IDBField* field,
                           IStatementPosition* position);

// ---- types and tables ----

// Equal component counts and kinds; references both to any table or to the same table (no case).
bool sameTypes(const SqlType& a, const SqlType& b);
// A component kind both types have, and the storage-column position of its columns in a.
struct CommonComponent {
    SqlTypeComponent a;
    SqlTypeComponent b;
    int32_t position = 0;
};
std::vector<CommonComponent> commonComponents(const SqlType& a, const SqlType& b);
// The table (its owner for a nested table) has a field or nested table of that name, or one of
// its nested tables has a field of that name.
bool tableHasName(const IDBTable* table, const core::wstring& name);
// The first unlimited STRING or BINARY component of each type agree (see the definition).
bool typesAgreeOnUnlimited(const SqlType& a, const SqlType& b);

}  // namespace korvane
