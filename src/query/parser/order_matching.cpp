// An ORDER BY entry tied to the select list: by name, column name or position while the sources
// are first bound, and by an equal expression once the entry is bound.
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/constant_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

bool QueryTranslator::matchOrderItemByName(OrderItem& entry) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (is_field_ref(node)) {
        const core::wstring name = node->name();
        const size_t count = std::min(selectItems_.size(), static_cast<size_t>(std::max(selectItemCount_, 0)));
        for (size_t i = 0; i < count; ++i) {
            const std::shared_ptr<QueryField>& item = selectItems_[i];
            if (core::compare_nocase(item->alias, name) == 0) {
                entry.expression = item;
                entry.selectIndex = static_cast<int32_t>(i);
                return true;
            }
            if (!is_column_set(item->node.get())) continue;
            auto& set = static_cast<ColumnSetNode&>(*item->node);
            for (int32_t j = 0; j < set.operandCount(); ++j)
                if (core::compare_nocase(set.columnName(j), name) == 0) {
                    entry.expression = item;
                    entry.columnIndex = j;
                    entry.selectIndex = static_cast<int32_t>(i);
                    return true;
                }
        }
        return false;
    }
    if (!node || node->kindId() != node_kind::constant) return false;
    const core::Value value = static_cast<ConstantNode&>(*node).value();
    const std::optional<core::Numeric> number = value.getNumeric();
    const std::optional<int32_t> position =
        number && number->isInteger() ? number->tryToInt32() : std::optional<int32_t>();
    if (!position || *position <= 0 || *position > selectItemCount_ ||
        static_cast<size_t>(*position) > selectItems_.size())
        throw_select_exception(38, {});
    entry.expression = selectItems_[static_cast<size_t>(*position - 1)];
    entry.selectIndex = *position - 1;
    return true;
}

void QueryTranslator::matchOrderItemByExpression(OrderItem& entry) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (!node) return;
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        ExprNode* item = selectItems_[i]->node.get();
        if (ExprNode::isEqual(item, node, nullptr, nullptr)) {
            entry.expression = selectItems_[i];
            entry.selectIndex = static_cast<int32_t>(i);
            return;
        }
        if (!is_column_set(item) || !is_column_set(node) || node->operandCount() == 0) continue;
        for (int32_t j = 0; j < item->operandCount(); ++j)
            if (ExprNode::isEqual(item->operand(j), node->operand(0), nullptr, nullptr)) {
                entry.expression = selectItems_[i];
                entry.columnIndex = j;
                entry.selectIndex = static_cast<int32_t>(i);
                return;
            }
    }
}

}  // namespace korvane::query
