// Until the IN HIERARCHY closures are written, an IN HIERARCHY predicate parses into a node that
// keeps its operands and refuses to be compiled (error 2 quoting IN HIERARCHY), so a query that
// uses one never runs as a plain IN.
#include "listsettings/list_settings_functions.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/in_nodes.h"
#include "query/parser/in_hierarchy.h"

namespace korvane::query {

namespace {

class PendingInHierarchyNode final : public BinaryExprNode {
  public:
    PendingInHierarchyNode(const core::GUID& kind, ExprNode* tested, ExprNode* values)
        : BinaryExprNode(tested, values), kind_(kind) {}

    ExprNodeRef clone() const override {
        ExprNodeRef left = left_->clone();
        ExprNodeRef right = right_->clone();
        return ExprNodeRef(new PendingInHierarchyNode(kind_, left.get(), right.get()));
    }
    const core::GUID& kindId() const override { return kind_; }
    int32_t operatorCode() const override { return 6; }
    void check(QueryTranslator&, QueryScope*, int32_t) override {
        throw_select_exception(2, query_term(termInHierarchy, get_language()));
    }
    bool isConstant() const override { return false; }

  private:
    const core::GUID& kind_;
};

}  // namespace

ExprNodeRef make_in_hierarchy_list(ExprNode* tested) {
    ExprNodeRef values(new ExprListNode());
    return ExprNodeRef(new PendingInHierarchyNode(node_kind::in_hierarchy_list, tested, values.get()));
}

ExprNodeRef make_in_hierarchy_subquery(ExprNode* tested, QueryTranslator* nested) {
    ExprNodeRef subquery(new SubqueryNode(nested));
    return ExprNodeRef(new PendingInHierarchyNode(node_kind::in_hierarchy_subquery, tested, subquery.get()));
}

}  // namespace korvane::query
