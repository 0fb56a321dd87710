// The expression translator: gives every expression of a query block one fragment per storage
// column of its type (SqlExpr::storageColumns), in the connection's dialect: columns and
// constants, operators, aggregates and functions column by column, CASE and CAST per column, and
// the predicates decided over whole values (comparisons, IN, IS, LIKE, REFS) with the correlated
// test that a predicate on a further query level needs.
#pragma once

#include <cstddef>
#include <functional>

#include "interfaces/statement_position.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_expr_columns.h"
#include "stmtmodel/sql_fragment.h"
#include "stmtmodel/sql_query_block.h"
#include "stmtmodel/sql_statement_context.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/stored_value_aggregates.h"
#include "stmttext/stored_value_comparison.h"

namespace korvane {

// The expression's storage column of that index; an empty reference outside its columns.
inline const SqlFragmentRef& storageColumnOf(const SqlExpr& e, int32_t index) {
    static const SqlFragmentRef none;
    if (index < 0 || static_cast<size_t>(index) >= e.storageColumns.size()) return none;
    return e.storageColumns[static_cast<size_t>(index)];
}

// The storage-column layout of a value of type T: a type column first when T needs one (several
// components, or one UNDEFINED); then per component that is not UNDEFINED its table-number column
// (a reference to any table only) and its value column.
// The position of component i's value column (tableNumber: of its table-number column).
int32_t storageColumnOfComponent(const SqlType& type, size_t componentIndex, bool tableNumber);

// The query level an expression reads (the source number of its source), 0 without a source.
int32_t exprSourceLevel(const SqlExpr& expr);

// An expression's type and fragments, as the comparison and aggregate builders take them.
StoredValue storedValueOf(const SqlExpr& expr);

class SqlExprTranslator {
public:
    // The statement text of a scalar subquery's first part (written inside parentheses).
    using SubqueryText = std::function<core::wstring(SqlExpr& subquery)>;

    // tables gives the table-number literals (the schema in force for SELECT, the target schema
    // for UPDATE and DELETE); position (may be null) ends the texts of refused statements.
    SqlExprTranslator(const SqlDialect& dialect, TableNumberLiterals& tables, IStatementPosition* position = nullptr);

    void setSubqueryText(SubqueryText text) { subqueryText_ = std::move(text); }
    const SqlDialect& dialect() const { return dialect_; }

    // Every registered expression of the block, in registration order (operands come first).
    void translateBlock(SqlQueryBlock& block);
    // For a SELECT that is sent: the block as translateBlock does, and every expression a clause
    // writes (WHERE, HAVING, select list, GROUP BY, the context's ORDER BY, ON), registered or not.
    void translateSelectBlock(SqlQueryBlock& block, const SqlStatementContext& context);
    // Fills expr.storageColumns by the expression's kind; its operands must have theirs.
    void buildFragments(SqlExpr& expr);

    // Columns and constants.
    void columnFragments(SqlExpr& expr, bool keySplit);
    SqlFragmentRef typeColumnFragment(const SqlExpr& expr) const;
    SqlFragmentRef valueColumnFragment(const SqlExpr& expr, size_t componentIndex) const;
    SqlFragmentRef tableNumberColumnFragment(const SqlExpr& expr, size_t componentIndex);
    // The type column of a value, or the type code of its single component.
    SqlFragmentRef typeColumnOrCode(const SqlExpr& expr) const;

    // The value of source as a value of one component of a target type (cast, guarded by a type
    // test, or the empty value / a typed NULL when source has no such component).
    SqlFragmentRef valueForComponent(const SqlExpr& source, const SqlTypeComponent& target, bool targetComposite,
                                     bool tableNumber);

    // Wraps a predicate's condition in an existence test when it reads a further query level.
    SqlFragmentRef correlate(const SqlExpr& predicate, const SqlFragmentRef& condition);

    // Replaces the two columns of the first reference to any table by one (table number + id).
    static void joinReferenceColumns(SqlExpr& expr);

private:
    void binaryOperatorFragment(SqlExpr& expr, SqlFragmentKind kind);
    void unaryOperatorFragment(SqlExpr& expr, SqlFragmentKind kind);
    void buildColumnFragments(SqlExpr& expr);
    SqlFragmentRef buildColumnFragment(SqlExpr& expr, size_t componentIndex, int32_t position);
    SqlFragmentRef aggregateTypeColumn(SqlExpr& expr);
    SqlFragmentRef aggregateTableNumberColumn(SqlExpr& expr, size_t componentIndex, int32_t position);
    SqlFragmentRef countStar(const SqlExpr& expr) const;
    void buildCaseFragments(SqlExpr& expr);
    void buildCastFragments(SqlExpr& expr);
    void buildOrderedComparison(SqlExpr& expr, SqlFragmentKind kind);
    void buildEquality(SqlExpr& expr, SqlFragmentKind kind);
    SqlFragmentRef equalityOf(const SqlExpr& a, const SqlExpr& b, SqlFragmentKind kind, bool nullMatching);
    void buildInList(SqlExpr& expr, SqlFragmentKind kind);
    void buildNullTest(SqlExpr& expr, SqlFragmentKind kind);
    void buildLike(SqlExpr& expr);
    void buildRefsTest(SqlExpr& expr);
    void setCondition(SqlExpr& expr, const SqlFragmentRef& condition);

    const SqlDialect& dialect_;
    TableNumberLiterals& tables_;
    IStatementPosition* position_;
    StoredValueComparison comparison_;
    StoredValueAggregates aggregates_;
    SubqueryText subqueryText_;
};

}  // namespace korvane
