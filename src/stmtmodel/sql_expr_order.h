// The order of expressions in a query block's expression set: equal means the same expression, so
// equal expressions are shared.
#pragma once

#include <cstdint>

namespace korvane {

class SqlExpr;

// The height of an expression's operand tree (1 without operands; the branches of a CASE count as its
// operands), kept in the node.
int32_t sql_expr_height(const SqlExpr* e);

// The number of node comparisons made on this thread so far: the work of interning, for tests.
uint64_t sql_expr_compare_count();
// The characters of expression texts compared so far on this thread (the work of comparing texts).
uint64_t sql_expr_text_compare_count();

// <0, 0, >0. A missing expression sorts after a present one.
int compare_sql_expr(const SqlExpr* a, const SqlExpr* b);

struct SqlExprLess {
    bool operator()(const SqlExpr* a, const SqlExpr* b) const { return compare_sql_expr(a, b) < 0; }
};

}  // namespace korvane
