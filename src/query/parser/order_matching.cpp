// Ties ORDER BY entries to select items: by name, column name or position, or by an equal expression.
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_key.h"

namespace korvane::query {

bool QueryTranslator::matchOrderItemByName(OrderItem& entry) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (!node) return false;
    if (node->kindId() == node_kind::field_ref) {
        const core::wstring name = node->name();
        for (int32_t i = 0; i < selectItemCount_; ++i) {
            const std::shared_ptr<QueryField> item = selectItem(i);
            if (core::equals_nocase(name, item->alias)) {
                entry.expression = item;
                entry.selectIndex = i;
                return true;
            }
            if (!item->node || item->node->kindId() != node_kind::column_set) continue;
            const auto& set = static_cast<const ColumnSetNode&>(*item->node);
            for (int32_t j = 0; j < set.operandCount(); ++j) {
                if (!core::equals_nocase(name, set.columnName(j))) continue;
                entry.expression = item;
                entry.columnIndex = j;
                entry.selectIndex = i;
                return true;
            }
        }
        return false;
    }
    if (node->kindId() != node_kind::constant) return false;
    std::optional<core::Numeric> number = node->evaluate().getNumeric();
    std::optional<int32_t> position = number && number->isInteger() ? number->tryToInt32() : std::nullopt;
    if (!position || *position <= 0 || *position > selectItemCount_) throw_select_exception(38, {});
    entry.expression = selectItem(*position - 1);
    entry.selectIndex = *position - 1;
    return true;
}

void QueryTranslator::matchOrderItemByExpression(OrderItem& entry, const RepeatFinder& items) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (!node) return;
    if (node->kindId() != node_kind::column_set) {
        // Only a column set matches a column of another: any other expression is compared with
        // the items that may equal it alone, so that n entries over n items cost no n squared.
        const int32_t at = items.find(node, selectItems_.size(), [&](size_t i) {
            const ExprNode* itemNode = selectItems_[i]->node.get();
            return itemNode && ExprNode::isEqual(itemNode, node, nullptr, nullptr);
        });
        if (at < 0) return;
        entry.expression = selectItems_[static_cast<size_t>(at)];
        entry.selectIndex = at;
        // An item that reads a field of a nested table becomes a set with that field as its
        // column 0: the entry orders by that column.
        ExprNode* itemNode = entry.expression->node.get();
        NestedTableRef ref;
        findNestedTableRef(ref, itemNode);
        if (ref.table && !(ref.base && ref.base->refersToSameField(itemNode, ref.table))) entry.columnIndex = 0;
        return;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(selectItems_.size()); ++i) {
        const std::shared_ptr<QueryField>& item = selectItems_[static_cast<size_t>(i)];
        ExprNode* itemNode = item->node.get();
        if (!itemNode) continue;
        if (ExprNode::isEqual(itemNode, node, nullptr, nullptr)) {
            entry.expression = item;
            entry.selectIndex = i;
            // An item equal to the entry's set is the set of the one column ordered by.
            if (itemNode->kindId() == node_kind::column_set && itemNode->operandCount() > 0) entry.columnIndex = 0;
            return;
        }
        if (itemNode->kindId() != node_kind::column_set || node->kindId() != node_kind::column_set) continue;
        ExprNode* first = node->operandCount() > 0 ? node->operand(0) : nullptr;
        for (int32_t j = 0; first && j < itemNode->operandCount(); ++j) {
            if (!ExprNode::isEqual(itemNode->operand(j), first, nullptr, nullptr)) continue;
            entry.expression = item;
            entry.columnIndex = j;
            entry.selectIndex = i;
            return;
        }
    }
}

}  // namespace korvane::query
