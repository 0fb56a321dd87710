// The order of expressions in a query block's expression set: equal means the same expression, so
// equal expressions are shared.
#pragma once

namespace korvane {

class SqlExpr;

// <0, 0, >0. A missing expression sorts after a present one.
int compare_sql_expr(const SqlExpr* a, const SqlExpr* b);

struct SqlExprLess {
    bool operator()(const SqlExpr* a, const SqlExpr* b) const { return compare_sql_expr(a, b) < 0; }
};

}  // namespace korvane
