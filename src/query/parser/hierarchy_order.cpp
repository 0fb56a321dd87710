// ORDER BY ... HIERARCHY: each such entry is given the select columns of the element's key and of
// its parent (and, with AUTOORDER, one per ordering field of the hierarchy), is rewritten to carry
// their positions, and GROUP BY is kept consistent with the added columns.
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// A clone of `node` (a field reference, or a one-column set of one) rebound by `rebind` on its
// field reference; null when the rebinding fails.
template <class Rebind>
ExprNodeRef rebound(ExprNode* node, Rebind rebind) {
    // Rebinding works on a clone, so a failed attempt leaves the caller's node as it was; the
    // level search below relies on this, as it tries until one fails.
    ExprNodeRef copy = node->clone();
    ExprNode* field = is_column_set(copy.get()) ? copy->operand(0) : copy.get();
    if (!is_field_ref(field) || !rebind(static_cast<FieldRefNode&>(*field))) return nullptr;
    return copy;
}

// Where a wanted expression stands in the select list; `index` is zero-based, and -1 means it is
// not there yet.
struct Column {
    std::shared_ptr<QueryField> field;
    int32_t index = -1;
    int32_t column = 0;  // inside a column-set item
};

}  // namespace

// Entries with direction bit 2 are expanded here and the others are only bound. For an expanded
// entry the key, parent and level expressions are derived first, then looked up in the select
// list, then appended where missing. The entry itself becomes the ordering by parent, and an
// ordering by key is inserted right after it. GROUP BY is completed along the way, since every
// appended column must be covered by it in the cases handled here.
void QueryTranslator::buildHierarchyOrder() {
    for (size_t i = 0; i < orderItems_.size(); ++i) {
        if ((orderItems_[i].direction & 2) == 0) {
            bindOrderItem(orderItems_[i], true, false);
            continue;
        }
        OrderItem& entry = orderItems_[i];
        ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
        const bool columnSet = is_column_set(node);
        ExprNodeRef w;  // the field reference, or a one-column set holding it
        core::wstring name;
        if (columnSet) {
            const int32_t column = entry.columnIndex == -1 ? 0 : entry.columnIndex;
            ExprNode* field = column < node->operandCount() ? node->operand(column) : nullptr;
            if (!is_field_ref(field)) throw_select_exception(20, {});
            // Builds a one-column set from the item's header and a clone of the chosen column, so
            // the rebinding below never touches the select item.
            w = static_cast<ColumnSetNode&>(*node).headerCopy();
            ExprNodeRef copy = field->clone();
            static_cast<ColumnSetNode&>(*w).append(copy.get());
            name = field->name();
        } else if (is_field_ref(node)) {
            w = ExprNodeRef(node);
            name = node->name();
        } else {
            throw_select_exception(20, {});
        }

        std::vector<ExprNodeRef> levels;
        // Levels 0, 1, 2 and so on are taken until the first one that cannot be rebound. If even
        // level 0 fails, the field itself becomes the sole level.
        for (int32_t level = 0;; ++level) {
            ExprNodeRef copy =
                rebound(w.get(), [level](FieldRefNode& f) { return f.pathToColumnOfReferencedTables(level); });
            if (!copy) break;
            levels.push_back(std::move(copy));
        }
        if (levels.empty()) levels.push_back(w);
        // Key and parent both start from the first level, not from the written field, so they must
        // be derived before `levels` may be cleared.
        ExprNodeRef key = rebound(levels.front().get(), [](FieldRefNode& f) { return f.useKeyColumnOfSubstitute(); });
        if (!key) throw_select_exception(20, name);
        ExprNodeRef parent = rebound(levels.front().get(), [](FieldRefNode& f) { return f.useSubstituteColumns(); });
        if (!parent) throw_select_exception(20, name);
        // The levels are kept for an expandable AUTOORDER entry without an expansion, or when the
        // only level is the field itself. The pointer comparison detects that second case, because
        // a rebound level is always a separate clone.
        if (!(autoOrder_ && entry.expandable && !entry.expansion) && levels.front().get() != w.get()) levels.clear();

        // Existing columns.
        auto findColumn = [&](ExprNode* wanted) {
            // Plain items are compared whole, column sets operand by operand. A match in the
            // second column of the third item gives index 2 and column 1.
            Column found;
            for (size_t k = 0; k < selectItems_.size(); ++k) {
                ExprNode* item = selectItems_[k]->node.get();
                if (!columnSet) {
                    if (ExprNode::isEqual(item, wanted, nullptr, nullptr))
                        return Column{selectItems_[k], static_cast<int32_t>(k), 0};
                    continue;
                }
                if (!is_column_set(item)) continue;
                for (int32_t j = 0; j < item->operandCount(); ++j)
                    if (ExprNode::isEqual(item->operand(j), wanted->operand(0), nullptr, nullptr))
                        return Column{selectItems_[k], static_cast<int32_t>(k), j};
            }
            return found;
        };
        auto append = [&](const ExprNodeRef& expression) {
            auto field = std::make_shared<QueryField>(expression);
            appendSelectItem(field);
            return Column{field, static_cast<int32_t>(selectItems_.size()) - 1, 0};
        };
        Column keyColumn = findColumn(key.get());
        // For a column set the parent is not looked up, so it is always appended as its own
        // one-column item; that is why its column is set to 0 further down.
        Column parentColumn = columnSet ? Column{} : findColumn(parent.get());
        std::vector<Column> levelColumns;
        for (const ExprNodeRef& level : levels) levelColumns.push_back(findColumn(level.get()));

        // GROUP BY: the entries of the key and of the parent.
        const bool completeGroups = grouped_ && (columnSet ? aggregatedFieldsFlag_ : !aggregatedFieldsFlag_);
        bool keyGrouped = false;
        bool parentGrouped = false;
        // Here the key needs a GROUP BY entry. If none equals it, an entry that the key follows
        // from is enough, and the key is then added as an entry of its own.
        if (completeGroups) {
            for (const GroupItem& group : groupItems_) {
                keyGrouped = keyGrouped || ExprNode::isEqual(group.field->node.get(), key.get(), nullptr, nullptr);
                parentGrouped =
                    parentGrouped || ExprNode::isEqual(group.field->node.get(), parent.get(), nullptr, nullptr);
            }
            if (!keyGrouped) {
                const size_t count = groupItems_.size();
                for (size_t g = 0; g < count && !keyGrouped; ++g) {
                    ExprNode* group = groupItems_[g].field->node.get();
                    if (!columnSet) {
                        if (is_field_ref(group) && key->dependenceOn(group) == 0) keyGrouped = true;
                    } else if (is_column_set(group) && group->operandCount() == 1 && is_field_ref(group->operand(0))) {
                        // The group's field is moved to its key column on a clone, so the GROUP BY
                        // entry itself stays unchanged while it is compared.
                        ExprNodeRef copy = group->clone();
                        keyGrouped = static_cast<FieldRefNode&>(*copy->operand(0)).pathToKeyColumn() &&
                                     ExprNode::isEqual(copy.get(), key.get(), nullptr, nullptr);
                    }
                }
                if (keyGrouped) addGroupItem(std::make_shared<QueryField>(key));
                if (keyGrouped) groupItems_.back().flag = 1;
            }
        }

        // Missing columns.
        if (keyColumn.index == -1) keyColumn = append(key);
        if (parentColumn.index == -1) parentColumn = append(parent);
        for (size_t l = 0; l < levels.size(); ++l) {
            if (levelColumns[l].index != -1) continue;
            // The lookup ran before the key and parent were appended, so a level equal to either
            // must reuse that column here or it would be selected twice.
            if (ExprNode::isEqual(levels[l].get(), key.get(), nullptr, nullptr)) levelColumns[l] = keyColumn;
            else if (ExprNode::isEqual(levels[l].get(), parent.get(), nullptr, nullptr)) levelColumns[l] = parentColumn;
            else levelColumns[l] = append(levels[l]);
        }

        // The entry carries the positions; its levels and the key entry follow it.
        entry.expression = parentColumn.field;
        entry.indexWords[OrderItem::keyIndex] = keyColumn.index;
        entry.indexWords[OrderItem::parentIndex] = entry.indexWords[OrderItem::valueIndex] = parentColumn.index;
        // Counts the key entry inserted behind this one; the levels are held in `expansion` and
        // are not counted.
        entry.indexWords[OrderItem::followerCount] = 1;
        entry.selectIndex = parentColumn.index;
        if (columnSet) {
            entry.indexWords[OrderItem::keyColumn] = keyColumn.column;
            entry.indexWords[OrderItem::valueColumn] = 0;
            entry.columnIndex = 0;
        }
        // Without levels `expansion` may stay null, which is harmless because `levelColumns` is
        // then empty and the loop below does not run.
        if (!entry.expansion && !levels.empty()) entry.expansion = std::make_shared<std::vector<OrderItem>>();
        for (const Column& level : levelColumns) {
            OrderItem made;
            made.expression = level.field;
            // Only the lowest direction bit is passed on, so a direction of 3 becomes 1 and the
            // made entry is not itself a hierarchy entry.
            made.direction = entry.direction & 1;
            made.selectIndex = made.indexWords[OrderItem::valueIndex] = level.index;
            if (columnSet) made.columnIndex = made.indexWords[OrderItem::valueColumn] = level.column;
            entry.expansion->push_back(std::move(made));
        }
        OrderItem keyEntry;
        keyEntry.expression = keyColumn.field;
        keyEntry.direction = entry.direction & 1;
        keyEntry.selectIndex = keyEntry.indexWords[OrderItem::valueIndex] = keyColumn.index;
        if (columnSet) keyEntry.columnIndex = keyEntry.indexWords[OrderItem::valueColumn] = keyColumn.column;
        // The insertion can reallocate `orderItems_`, so `entry` must not be used from here on.
        // The extra increment then steps over the key entry, which already has its positions.
        orderItems_.insert(orderItems_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(keyEntry));
        ++i;

        if (completeGroups) {
            // If no GROUP BY entry equals the key or leads to it, the query is refused with 6.
            // Otherwise a missing parent is added, flagged like an added key.
            if (!keyGrouped) throw_select_exception(6, name);
            if (!parentGrouped) {
                addGroupItem(std::make_shared<QueryField>(parent));
                groupItems_.back().flag = 1;
            }
        }
    }
    // Runs once the select list has its final length, so appended sets are included. The map key
    // is one-based and the stored value zero-based: a set at position 2 puts 2 at the front of
    // entry 3.
    for (size_t k = 0; k < selectItems_.size(); ++k)
        if (is_column_set(selectItems_[k]->node.get()))
            columnSetItems_[static_cast<int32_t>(k) + 1].insert(columnSetItems_[static_cast<int32_t>(k) + 1].begin(),
                                                                static_cast<int32_t>(k));
}

}  // namespace korvane::query
