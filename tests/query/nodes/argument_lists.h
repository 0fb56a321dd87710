// Argument lists for the node tests: an expression list holding the given items.
#pragma once

#include <vector>

#include "query/nodes/expr_list_node.h"

namespace korvane::query::testing {

inline ExprNodeRef arguments(const std::vector<ExprNodeRef>& items) {
    auto* list = new ExprListNode();
    ExprNodeRef holder(list);
    for (const ExprNodeRef& item : items) list->append(item.get());
    return holder;
}

}  // namespace korvane::query::testing
