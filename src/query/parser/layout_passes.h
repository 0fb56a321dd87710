// The constant-folding step of one expression, shared by the clause folding and its callers.
#pragma once

#include "query/nodes/expr_node.h"

namespace korvane::query {

// A constant expression that is not yet a constant node becomes one holding its value; any other
// node is handed back as it is (the caller's reference moves in and out).
ExprNodeRef fold_constant_node(ExprNodeRef node);

}  // namespace korvane::query
