// Implicit grouping: in a grouped query a field used outside aggregates that depends only on a
// grouped field joins GROUP BY; any other ungrouped field is error 6, and a select item of a type
// that cannot be grouped is error 61.
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/name_checks.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

bool of_nested_rows(const FieldRefNode& field) {
    return field.nestedTable() || (field.columnSet() && field.columnSet()->nestedTable());
}

// Whether `node` equals a GROUP BY entry or a column of a column-set entry.
bool grouped_already(const std::vector<std::shared_ptr<QueryField>>& groups, ExprNode* node) {
    for (const std::shared_ptr<QueryField>& group : groups) {
        ExprNode* entry = group->node.get();
        if (ExprNode::isEqual(entry, node, nullptr, nullptr)) return true;
        if (!is_column_set(entry)) continue;
        for (int32_t i = 0; i < entry->operandCount(); ++i)
            if (ExprNode::isEqual(entry->operand(i), node, nullptr, nullptr)) return true;
    }
    return false;
}

}  // namespace

void QueryTranslator::collectGroupedFields() {
    if (!grouped_) return;
    const std::vector<std::shared_ptr<QueryField>> groups = groupFields();
    std::vector<ExprNodeRef> added;     // fields that depend only on a grouped field reference
    std::vector<ExprNodeRef> accepted;  // fields the column-set rule of checkGrouped accepted
    auto collect = [&](auto& self, ExprNode* node) -> void {
        if (!node || node->isAggregate()) return;
        if (!is_field_ref(node)) {
            for (const std::shared_ptr<QueryField>& group : groups)
                if (!is_field_ref(group->node.get()) && ExprNode::isEqual(group->node.get(), node, nullptr, nullptr))
                    return;
            for (int32_t i = 0; i < node->operandCount(); ++i) self(self, node->operand(i));
            return;
        }
        if (of_nested_rows(static_cast<FieldRefNode&>(*node)) != aggregatedFieldsFlag_) return;
        if (grouped_already(groups, node)) return;
        for (const ExprNodeRef& field : added)
            if (ExprNode::isEqual(field.get(), node, nullptr, nullptr)) return;
        for (const std::shared_ptr<QueryField>& group : groups)
            if (is_field_ref(group->node.get()) && node->dependenceOn(group->node.get()) == 0) {
                added.emplace_back(node);
                return;
            }
        checkGrouped(node, accepted);  // a column-set entry it depends on, else error 6
    };
    for (const OrderItem& entry : orderItems_)
        if (entry.expression) collect(collect, entry.expression->node.get());
    for (const std::shared_ptr<QueryField>& item : selectItems_) collect(collect, item->node.get());
    if (havingCondition_) collect(collect, havingCondition_.get());

    for (const ExprNodeRef& field : added) {
        auto group = std::make_shared<QueryField>(field);
        group->implicitGroup = 1;
        groupItems_.push_back(GroupItem{std::move(group), {}, 1});
    }

    if (aggregatedFieldsFlag_) return;
    for (const std::shared_ptr<QueryField>& item : selectItems_)
        if (!is_column_set(item->node.get()) && !has_only_simple_types(*item->node, context_.get()))
            throw_select_exception(61, item->alias);
}

}  // namespace korvane::query
