// SqlJoin: the payload of a join node of the FROM tree: its type and ON condition.
#pragma once

#include <cstdint>

#include "stmtmodel/sql_ref_counted.h"

namespace korvane {

class SqlExpr;

enum SqlJoinType : int32_t {
    join_inner = 0,
    join_left = 1,
    join_right = 2,
    join_full = 3,
    join_cross = 4,
};

struct SqlJoin {
    int32_t joinType = join_cross;
    SqlPtr<SqlExpr> on;
    uint8_t flag = 0;
};

}  // namespace korvane
