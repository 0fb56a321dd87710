// The IN HIERARCHY predicates as the expression parser makes them: over a value list that the
// parser fills (ExprListNode operand 1), and over a nested query.
#pragma once

#include "query/compiler/expr_node_ref.h"

namespace korvane::query {

class QueryTranslator;

ExprNodeRef make_in_hierarchy_list(ExprNode* tested);
ExprNodeRef make_in_hierarchy_subquery(ExprNode* tested, QueryTranslator* nested);

}  // namespace korvane::query
