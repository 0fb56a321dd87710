// The type tests of the name and usage checks that other passes share.
#pragma once

#include "interfaces/query.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

// Whether every type of the node's value (of each part column for a composite value) can be
// compared: NULL, Boolean, Number, String of a limited length, Date, or a reference with tables.
bool has_only_simple_types(ExprNode& node, IQueryContext* context);
// Whether every part of a composite column is unnamed in both languages (true for no parts).
bool all_items_unnamed(core::IUnknown* column);

}  // namespace korvane::query
