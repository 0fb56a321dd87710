// Ordering entries tied to columns of the query's own result: the ORDER BY that AUTOORDER makes,
// the substitute ordering fields, the AUTOORDER expansion of references placed as hidden select
// columns (filled up with NULL columns in a UNION part), and the split of the entries into one
// list per column-set item and the main list.
#include "listsettings/list_settings_functions.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// Asks for the name in the current language first and falls back to language 0 when that comes
// back empty, so a field without a name in the current language can still be referenced.
core::wstring field_name(IColumn& field) {
    core::wstring name = field.name(get_language());
    return name.empty() ? field.name(0) : name;
}

// The key of the ordering entries of a column-set select item: its position plus one.
int32_t order_items_key(int32_t selectIndex) { return selectIndex + 1; }

}  // namespace

ExprNodeRef null_constant(QueryTranslator& translator) {
    // The node is checked as soon as it is made, because buildQueryFields appends it to the select
    // list without a check of its own.
    ExprNodeRef node(new ConstantNode(core::Value::null()));
    node->check(translator, nullptr, 0);
    return node;
}

// Fills an empty list from the first place that applies: the totals groupings under key 0, then
// the group items, then the fields of the source tables. If entries are already there, nothing
// changes, dropUnboundOrderItems_ included. The new entries are not yet tied to select items;
// bindOrderItem does that later.
void QueryTranslator::addAutoOrderItems() {
    if (!orderItems_.empty()) return;
    dropUnboundOrderItems_ = true;
    // Finding key 0 settles the choice: even if each grouping is skipped below and no entry
    // results, the group items and tables are not tried.
    if (const auto totals = totalsGroupings_.find(0); totals != totalsGroupings_.end()) {
        for (const ParsedItem& grouping : totals->second) {
            if (grouping.overall || !grouping.expression) continue;
            OrderItem entry;
            entry.expression = std::make_shared<QueryField>(grouping.expression);
            entry.text = grouping.name;
            orderItems_.push_back(std::move(entry));
        }
        return;
    }
    if (!groupItems_.empty()) {
        for (const GroupItem& group : groupItems_) {
            OrderItem entry;
            entry.expression = std::make_shared<QueryField>(group.field->node);
            entry.text = group.text;
            orderItems_.push_back(std::move(entry));
        }
        return;
    }
    for (const std::shared_ptr<QuerySource>& source : sources_) {
        ITableSource* table = storage_table(*source);
        if (!table) table = source->table.get();
        if (!table) continue;
        auto hierarchy = core::query_interface<ITableParts>(table);
        const UnknownList& fields = hierarchy ? hierarchy->items() : table->extra();
        // Cleared after the first item that really is a column, so items skipped by the continue
        // below do not use it up.
        bool first = true;
        for (const auto& item : fields) {
            auto column = item.query<IColumn>();
            if (!column) continue;
            OrderItem entry;
            // The reference is made by name and qualified with the source, so that equally named
            // fields of two sources stay apart.
            entry.expression = std::make_shared<QueryField>(
                ExprNodeRef(new FieldRefNode(source->aliasOrName() + u"." + field_name(*column))));
            // Bit 2 of the direction marks a hierarchy entry and is what the later passes test.
            // Three columns get the directions 2, 0, 0, and of them the first alone is printed.
            if (hierarchy) {
                entry.direction = first ? 2 : 0;
                entry.printed = first;
            }
            // An entry with expandable cleared is passed by in resolveOrderItems and in the
            // AUTOORDER expansion of buildQueryFields.
            if (auto test = item.query<IOrderingExpansion>(); test && !test->orderingExpandable())
                entry.expandable = false;
            first = false;
            orderItems_.push_back(std::move(entry));
        }
    }
}

void QueryTranslator::resolveOrderItems() {
    for (OrderItem& entry : orderItems_) {
        if (!entry.expandable) continue;
        std::vector<OrderItem> resolved;
        // The whole entry is overwritten, not just its expression, and this happens for exactly
        // one substitute; with none or several the entry stays as it was.
        if (expandSubstituteOrder(entry, resolved) && resolved.size() == 1) entry = resolved.front();
    }
}

// Ties an entry to a select item, looking first at an index it already has, then for an equal
// expression, and appending a column if neither helps. forceNewColumn appends even when a match
// was found. With createColumn false the method returns before it appends or stores anything.
void QueryTranslator::bindOrderItem(OrderItem& entry, bool createColumn, bool forceNewColumn) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (!node) return;
    int32_t selectIndex = entry.selectIndex;
    std::shared_ptr<QueryField> found;
    if (is_column_set(node)) {
        int32_t column = -1;
        ExprNodeRef target(ordered_field(entry));
        if (selectIndex == -1 && target && target->sourceIndex() != -1) {
            selectIndex = target->sourceIndex();
            found = checked_at(selectItems_, selectIndex);
            column = target->columnIndex();
            // The reference is replaced by the column it points to, so that a copy made further
            // down clones the real expression.
            if (column >= 0 && column < found->node->operandCount()) target = ExprNodeRef(found->node->operand(column));
        } else if (selectIndex != -1) {
            found = entry.expression;
            column = entry.columnIndex;
            const QueryField& item = *checked_at(selectItems_, selectIndex);
            // An entry already tied to a column-set item must name a column, and the item must
            // have columns to choose from.
            if (item.node->operandCount() == 0 || column == -1) throw_select_exception(44, item.alias);
        }
        // The ordered field is compared with the single columns of each set in the select list;
        // the first equal one wins.
        if (!found && target) {
            for (size_t i = 0; i < selectItems_.size() && !found; ++i) {
                ExprNode* item = selectItems_[i]->node.get();
                if (!is_column_set(item)) continue;
                for (int32_t r = 0; r < item->operandCount(); ++r)
                    if (ExprNode::isEqual(item->operand(r), target.get(), nullptr, nullptr)) {
                        found = selectItems_[i];
                        selectIndex = static_cast<int32_t>(i);
                        column = r;
                        break;
                    }
            }
        }
        if (!createColumn) return;
        // The new item is a set with the same header and one column, hence column 0. The target is
        // cloned so that the old and the new set do not share a node.
        if (!found || forceNewColumn) {
            ExprNode* like = found ? found->node.get() : node;
            ExprNodeRef set = static_cast<ColumnSetNode&>(*like).headerCopy();
            if (target) {
                ExprNodeRef copy = target->clone();
                static_cast<ColumnSetNode&>(*set).append(copy.get());
            }
            found = std::make_shared<QueryField>(std::move(set));
            appendSelectItem(found);
            selectIndex = static_cast<int32_t>(selectItems_.size()) - 1;
            column = 0;
        }
        entry.expression = found;
        // The index words repeat selectIndex and columnIndex, so both copies have to change
        // together.
        entry.selectIndex = entry.indexWords[OrderItem::valueIndex] = selectIndex;
        entry.columnIndex = entry.indexWords[OrderItem::valueColumn] = column;
        return;
    }
    if (selectIndex == -1 && node->sourceIndex() != -1) {
        selectIndex = node->sourceIndex();
        found = checked_at(selectItems_, selectIndex);
    } else if (selectIndex != -1) {
        found = entry.expression;
    }
    // The search covers hidden columns too, so a second entry with an equal expression reuses the
    // column that the first one appended.
    if (!found)
        for (size_t i = 0; i < selectItems_.size(); ++i)
            if (ExprNode::isEqual(selectItems_[i]->node.get(), node, nullptr, nullptr)) {
                found = selectItems_[i];
                selectIndex = static_cast<int32_t>(i);
                break;
            }
    if (!createColumn) return;
    if (!found || forceNewColumn) {
        found = std::make_shared<QueryField>(found ? found->node : entry.expression->node);
        appendSelectItem(found);
        selectIndex = static_cast<int32_t>(selectItems_.size()) - 1;
    }
    entry.expression = found;
    entry.selectIndex = entry.indexWords[OrderItem::valueIndex] = selectIndex;
}

// Runs in three steps: substitutes are resolved, each entry's expansion is built and padded, and
// the expansions are spliced into the main list. Resolving comes first so that the AUTOORDER
// expansion works on the substitute.
void QueryTranslator::buildQueryFields() {
    resolveOrderItems();
    bool hierarchySeen = false;
    const bool inUnion = !unionParts_.empty() || skipLatePasses_;
    for (OrderItem& entry : orderItems_) {
        const bool hierarchy = (entry.direction & 2) != 0;
        hierarchySeen = hierarchySeen || hierarchy;
        if (autoOrder_ && entry.expandable && !entry.expansion && !hierarchy) {
            auto expansion = std::make_shared<std::vector<OrderItem>>();
            if (expandAutoOrder(entry, *expansion)) entry.expansion = std::move(expansion);
        }
        // In a union, n counts the columns this entry still owes. With a count of 2 and an
        // expansion of 3, two are bound and the third is passed over; with a count of 3 and an
        // expansion of 1, one is bound and two NULL columns follow.
        int32_t n = entry.expansionCount;
        if (entry.expansion) {
            const bool limit = inUnion && n != 0;
            for (OrderItem& expanded : *entry.expansion) {
                --n;
                if (limit && n < 0) {
                    n = 0;
                    break;
                }
                // Under the limit each expanded entry gets a column of its own, since sharing an
                // existing one would leave the part with fewer columns than the count.
                bindOrderItem(expanded, true, limit);
            }
        } else if (n < 1) {
            n = 0;
        } else {
            // With no expansion but a positive count, an empty list is created here for the
            // fillers to go into.
            entry.expansion = std::make_shared<std::vector<OrderItem>>();
        }
        for (; n > 0; --n) {
            ExprNodeRef filler = null_constant(*this);
            // For a column-set entry the NULL is wrapped in a set with the same header, so that
            // distributeOrderItems files the filler as a column-set entry as well.
            if (ExprNode* own = entry.expression ? entry.expression->node.get() : nullptr; is_column_set(own)) {
                ExprNodeRef set = static_cast<ColumnSetNode&>(*own).headerCopy();
                static_cast<ColumnSetNode&>(*set).append(filler.get());
                filler = std::move(set);
            }
            auto column = std::make_shared<QueryField>(std::move(filler));
            appendSelectItem(column);
            OrderItem fill;
            fill.expression = std::move(column);
            fill.generated = true;
            fill.direction = entry.direction;
            fill.selectIndex = static_cast<int32_t>(selectItems_.size()) - 1;
            entry.expansion->push_back(std::move(fill));
        }
    }
    // When there are no totals groupings, hierarchy entries go to buildHierarchyOrder, and the
    // splicing below is skipped.
    if (hierarchySeen && totalsGroupings_.empty()) {
        buildHierarchyOrder();
        return;
    }
    for (size_t i = 0; i < orderItems_.size();) {
        OrderItem& entry = orderItems_[i];
        if (!entry.expansion || entry.expansion->empty()) {
            bindOrderItem(entry, true, false);
            ++i;
            continue;
        }
        // The expansion is copied because erasing the entry ends its hold on it. The index then
        // jumps past the inserted entries, already handled above: A, B, C with B expanding to B1,
        // B2 becomes A, B1, B2, C and goes on at index 3.
        const std::vector<OrderItem> expansion = *entry.expansion;
        orderItems_.erase(orderItems_.begin() + static_cast<std::ptrdiff_t>(i));
        orderItems_.insert(orderItems_.begin() + static_cast<std::ptrdiff_t>(i), expansion.begin(), expansion.end());
        i += expansion.size();
    }
}

// Moves column-set entries into lists keyed by select position plus one, so item 2 has key 3 and
// key 0 is left for the main list. Entries must have been bound before, because the key is taken
// from selectIndex.
void QueryTranslator::distributeOrderItems() {
    for (size_t i = 0; i < orderItems_.size();) {
        OrderItem& entry = orderItems_[i];
        if (!entry.expression || !is_column_set(entry.expression->node.get())) {
            ++i;
            continue;
        }
        orderItemsByColumnSet_[order_items_key(entry.selectIndex)].push_back(entry);
        // The index stays put, as the next entry has moved into this place.
        orderItems_.erase(orderItems_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    std::set<int32_t> expandedKeys;
    // Writes a flat copy of a list in which sourcePosition holds the index in the unexpanded list:
    // A, B with B expanding to B1, B2 gives the positions 0, 1, 1.
    auto walk = [&](int32_t key, std::vector<OrderItem>& list) {
        for (size_t p = 0; p < list.size();) {
            OrderItem& entry = list[p];
            if (!entry.expansion || entry.expansion->empty()) {
                OrderItem copy = entry;
                copy.sourcePosition = static_cast<int32_t>(p);
                copy.expansion.reset();
                expandedOrderItems_[key].push_back(std::move(copy));
            } else {
                for (OrderItem& expanded : *entry.expansion) {
                    // Binding precedes the copy, so that the copy carries the select and column
                    // index.
                    bindOrderItem(expanded, true, false);
                    expanded.sourcePosition = static_cast<int32_t>(p);
                    expandedOrderItems_[key].push_back(expanded);
                }
                expandedKeys.insert(key);
            }
            // A hierarchy entry is stepped over together with its followers: with two followers at
            // position 0 the walk goes on at 3. The max keeps a negative count from moving it
            // backwards.
            p += (entry.direction & 2)
                     ? 1 + static_cast<size_t>(std::max(entry.indexWords[OrderItem::followerCount], 0))
                     : 1;
        }
    };
    for (auto& [key, list] : orderItemsByColumnSet_) walk(key, list);
    walk(0, orderItems_);
    // A flat copy stays only for keys where at least one entry was expanded.
    for (auto it = expandedOrderItems_.begin(); it != expandedOrderItems_.end();)
        it = expandedKeys.count(it->first) ? std::next(it) : expandedOrderItems_.erase(it);
    // The main list gets a member of its own, which leaves column-set keys alone in the map.
    if (const auto main = expandedOrderItems_.find(0); main != expandedOrderItems_.end()) {
        mainExpandedOrderItems_ = std::move(main->second);
        expandedOrderItems_.erase(main);
    }
    // Worked out after the split, so the flag speaks for the main list and the key set for the
    // column-set lists.
    hierarchyOrdering_ = false;
    for (const OrderItem& entry : orderItems_) hierarchyOrdering_ = hierarchyOrdering_ || (entry.direction & 2) != 0;
    hierarchyOrderingKeys_.clear();
    for (const auto& [key, list] : orderItemsByColumnSet_)
        for (const OrderItem& entry : list)
            if (entry.direction & 2) hierarchyOrderingKeys_.insert(key);
}

}  // namespace korvane::query
