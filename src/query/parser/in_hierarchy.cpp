// The IN HIERARCHY predicates the expression parser makes: the nodes that compute their closure
// while the statement is written.
#include "query/parser/in_hierarchy.h"

#include "query/nodes/in_hierarchy_nodes.h"

namespace korvane::query {

ExprNodeRef make_in_hierarchy_list(ExprNode* tested) { return ExprNodeRef(new InHierarchyListNode(tested)); }

ExprNodeRef make_in_hierarchy_subquery(ExprNode* tested, QueryTranslator* nested) {
    return ExprNodeRef(new InHierarchySubqueryNode(tested, nested));
}

}  // namespace korvane::query
