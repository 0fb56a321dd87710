// ORDER BY and TOTALS of a UNION are written once but compiled by every part: the main query turns
// its ordering entries and totals groupings into positions in its select list, and each part
// rebuilds its own entries and groupings from those positions (error 27 when they do not fit).
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// Turns sort entries and totals groupings into index pairs into a select list, and turns such
// pairs back into entries over another select list. computeUnionPositions fills orderPositions_
// and totalsPositions_, using match_select_column where an expression carries no index yet.
// applyUnionPositions reads parentOrderPositions_ and parentTotalsPositions_ and checks them
// against its own selectItems_, mostly through positioned_item. Both directions must agree on the
// flag bits and on columnIndex -1 meaning a whole item. A failed match or check ends here by
// throwing.
[[noreturn]] void no_select_column() { throw_select_exception(27, {}); }

// The select column an expression equals: a column of a column-set item equal to the column set's
// first column, or an item equal to the expression.
void match_select_column(const std::vector<std::shared_ptr<QueryField>>& items, ExprNode* node,
                         QueryTranslator::PositionEntry& position) {
    if (is_column_set(node)) {
        ExprNode* first = node->operandCount() > 0 ? node->operand(0) : nullptr;
        for (size_t i = 0; i < items.size(); ++i) {
            ExprNode* item = items[i]->node.get();
            if (!is_column_set(item)) continue;
            // The first match wins. With items A and the set {X, B}, a node whose first column is
            // B gets selectIndex 1 and columnIndex 1.
            for (int32_t j = 0; j < item->operandCount(); ++j)
                if (ExprNode::isEqual(item->operand(j), first, nullptr, nullptr)) {
                    position.selectIndex = static_cast<int32_t>(i);
                    position.columnIndex = j;
                    return;
                }
        }
        // A column set never falls through to the whole-item comparison below.
        no_select_column();
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (ExprNode::isEqual(items[i]->node.get(), node, nullptr, nullptr)) {
            // columnIndex keeps its initial value here, since only a column inside a set needs
            // one.
            position.selectIndex = static_cast<int32_t>(i);
            return;
        }
    no_select_column();
}

// The select item a position names: a whole item that is no column set, or a column of a column set.
QueryField& positioned_item(const std::vector<std::shared_ptr<QueryField>>& items,
                            const QueryTranslator::PositionEntry& position) {
    // The negative test comes first, because the cast to size_t would turn -1 into a huge index.
    if (position.selectIndex < 0 || static_cast<size_t>(position.selectIndex) >= items.size()) no_select_column();
    QueryField& item = *items[static_cast<size_t>(position.selectIndex)];
    const bool set = is_column_set(item.node.get());
    // For a set of three columns, columnIndex 2 passes, while 3 or -1 raises the error; a plain
    // item passes only with -1.
    if (position.columnIndex == -1 ? set : (!set || item.node->operandCount() <= position.columnIndex))
        no_select_column();
    return item;
}

}  // namespace

void QueryTranslator::computeUnionPositions() {
    if (unionParts_.empty() && !skipLatePasses_) return;
    orderPositions_.assign(orderItems_.size(), PositionEntry{});
    for (size_t i = 0; i < orderItems_.size(); ++i) {
        const OrderItem& entry = orderItems_[i];
        PositionEntry& position = orderPositions_[i];
        if (entry.expandable) {
            OrderItem main = entry;
            std::vector<OrderItem> resolved;
            // Only a substitution that yields exactly one entry replaces main; otherwise the entry
            // itself goes on to the automatic expansion.
            if (expandSubstituteOrder(entry, resolved) && resolved.size() == 1) {
                main = resolved.front();
                position.count = 1;
            }
            std::vector<OrderItem> expanded;
            // The expanded entries are used for their number alone, which overrides the 1 set
            // above. Direction bit 2 turns this step off.
            if (autoOrder_ && (entry.direction & 2) == 0 && expandAutoOrder(main, expanded))
                position.count = static_cast<int32_t>(expanded.size());
        }
        position.flags = entry.direction;
        // An entry that already knows its place is copied; the search, which can throw, is for the
        // rest.
        if (entry.selectIndex != -1) {
            position.selectIndex = entry.selectIndex;
            position.columnIndex = entry.columnIndex;
        } else {
            match_select_column(selectItems_, entry.expression ? entry.expression->node.get() : nullptr, position);
        }
    }

    const auto groupings = totalsGroupings_.find(0);
    if (groupings == totalsGroupings_.end()) return;
    totalsPositions_.assign(groupings->second.size(), PositionEntry{});
    for (size_t i = 0; i < groupings->second.size(); ++i) {
        const ParsedItem& grouping = groupings->second[i];
        PositionEntry& position = totalsPositions_[i];
        if (grouping.overall) {
            position.flags = 0x10;
            // An overall grouping may come without a column set, and selectIndex then stays unset.
            // The continue below also skips the hierarchy and element bits.
            if (is_column_set(grouping.expression.get()) && grouping.expression->sourceIndex() != -1)
                position.selectIndex = grouping.expression->sourceIndex();
            continue;
        }
        // This must precede the sourceIndex call, which dereferences the expression.
        if (!grouping.expression) no_select_column();
        if (grouping.expression->sourceIndex() == -1) {
            match_select_column(selectItems_, grouping.expression.get(), position);
        } else {
            position.selectIndex = grouping.expression->sourceIndex();
            position.columnIndex = grouping.expression->columnIndex();
        }
        // Both options together give 3, which cannot collide with the 0x10 of an overall grouping.
        position.flags = (grouping.hierarchy ? 2 : 0) | (grouping.elementTotals ? 1 : 0);
    }
}

void QueryTranslator::applyUnionPositions() {
    // When this condition fails, the query keeps its own order items.
    if (!parentOrderPositions_.empty() && parent_ && !parent_->dropUnboundOrderItems_) {
        orderItems_.resize(parentOrderPositions_.size());
        for (size_t i = 0; i < parentOrderPositions_.size(); ++i) {
            const PositionEntry& position = parentOrderPositions_[i];
            OrderItem& entry = orderItems_[i];
            // Called only for its check, which has to pass before selectItems_ is indexed below.
            positioned_item(selectItems_, position);
            entry.expansionCount = position.count;
            // For a column of a set, the expression is still the whole item, and columnIndex picks
            // the column.
            entry.expression = selectItems_[static_cast<size_t>(position.selectIndex)];
            entry.selectIndex = position.selectIndex;
            entry.columnIndex = position.columnIndex;
            entry.direction = position.flags;
        }
    }
    if (parentTotalsPositions_.empty()) return;
    // Groupings under every key are dropped, and only key 0 is rebuilt.
    totalsGroupings_.clear();
    std::vector<ParsedItem>& groupings = totalsGroupings_[0];
    for (const PositionEntry& position : parentTotalsPositions_) {
        ParsedItem grouping;
        if (position.flags & 0x10) {
            grouping.overall = true;
            if (position.selectIndex != -1) {
                // positioned_item cannot serve here, as it refuses a column set named as a whole.
                if (static_cast<size_t>(position.selectIndex) >= selectItems_.size() ||
                    !is_column_set(selectItems_[static_cast<size_t>(position.selectIndex)]->node.get()))
                    no_select_column();
                grouping.expression = selectItems_[static_cast<size_t>(position.selectIndex)]->node;
            }
        } else {
            QueryField& item = positioned_item(selectItems_, position);
            if (position.columnIndex == -1) {
                // A whole item is grouped through a reference to its select index, bound to this
                // translator, rather than through a copy of its expression.
                auto* reference = new FieldRefNode(position.selectIndex, -1);
                grouping.expression = ExprNodeRef(reference);
                reference->setTranslator(this);
            } else {
                // The column is cloned, so the grouping does not share the select item's operand.
                grouping.expression = item.node->operand(position.columnIndex)->clone();
            }
            // Reverses the packing in computeUnionPositions: flags 3 sets both options, flags 2
            // only hierarchy.
            grouping.elementTotals = (position.flags & 1) != 0;
            grouping.hierarchy = (position.flags & 2) != 0;
        }
        groupings.push_back(std::move(grouping));
    }
}

}  // namespace korvane::query
