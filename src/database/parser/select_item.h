// SqlSelectItem: one expression that a parsed operand stands for, with the block's position words.
#pragma once

#include <cstdint>

#include "stmtmodel/sql_expr.h"

namespace korvane {

class SqlSelectItem : public SqlRefCounted {
public:
    SqlSelectItem(SqlExpr* expr_, const int32_t (&position)[2]) : expr(expr_) {
        positionWords[0] = position[0];
        positionWords[1] = position[1];
    }
    SqlPtr<SqlExpr> expr;
    int32_t positionWords[2] = {0, 0};
};

}  // namespace korvane
