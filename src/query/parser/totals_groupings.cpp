// The groupings of TOTALS ... BY made computable from the result rows: each is tied to a key
// select column (a hidden one is added where none matches), a HIERARCHY grouping also to a parent
// column, PERIODS is checked, every grouping gets a unique name and its position (pass 6); then
// the select columns that depend only on a grouping's field are noted for its total rows (pass 7).
#include <map>
#include <string>

#include "listsettings/list_settings_functions.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// The message a grouping without a name of its own is called by, followed by a counter.
constexpr unsigned default_grouping_message = 4989;

bool equal_nodes(const ExprNode* a, const ExprNode* b) { return ExprNode::isEqual(a, b, nullptr, nullptr); }

// Whether a field reference reads the key field of the table its source reads.
bool reads_key_field(const FieldRefNode& field) {
    if (!field.path().empty() || !field.source() || !field.source()->table || !field.field()) return false;
    auto objectClass = field.source()->table.query<IObjectClass>();
    return objectClass && object_identity(objectClass->keyColumn()) == object_identity(field.field());
}

// The key of a hierarchy: `node` re-pointed at the key field of the table it refers to (or kept
// when it reads a key field already). A value that refers to no table has no key.
ExprNodeRef reference_key(ExprNode& node) {
    ExprNodeRef copy = node.clone();
    auto& field = static_cast<FieldRefNode&>(*copy);
    if (reads_key_field(field)) return copy;
    if (!field.pathToKeyColumn() || field.path().empty()) return nullptr;
    return copy;
}

// The parent of a hierarchy key: a copy re-pointed at the parent field of its table(s).
ExprNodeRef parent_field(ExprNode& key) {
    ExprNodeRef copy = key.clone();
    if (!static_cast<FieldRefNode&>(*copy).useSubstituteColumns()) return nullptr;
    return copy;
}

// The parent of a grouping that cannot form a hierarchy: the empty value of the root column type.
ExprNodeRef empty_parent(QueryTranslator& translator) {
    ExprNodeRef node(
        new ConstantNode(core::TypedValue::emptyValue(core::TypeDomainPattern(core::type_id_root_column))));
    node->check(translator, nullptr, 0);
    return node;
}

int32_t append_column_index(QueryTranslator& query, const ExprNodeRef& node) {
    query.appendSelectItem(std::make_shared<QueryField>(node));
    return static_cast<int32_t>(query.selectItems().size()) - 1;
}

void add_implicit_group(QueryTranslator& query, const ExprNodeRef& node) {
    query.addGroupItem(std::make_shared<QueryField>(node));
    query.groupItems().back().flag = 1;
}

bool is_date_only(const core::TypeDomainPattern& type) {
    return type.count() == 1 && type.types().front() == core::type_id_date;
}

// Ties one grouping that is not OVERALL to its key (and parent) select columns.
void bind_grouping(QueryTranslator& query, ParsedItem& grouping) {
    auto& items = query.selectItems();
    const int32_t tiedIndex = grouping.expression->sourceIndex();
    const ExprNodeRef effective = select_column_expression(query, grouping.expression.get());
    if (tiedIndex != -1) grouping.boundIndex = tiedIndex;
    if (is_column_set(effective.get())) throw_select_exception(51, grouping.name);
    if (grouping.periodKind() != 0 && !is_date_only(effective->resultType())) throw_select_exception(19, grouping.name);
    const bool unionMode = query.hasUnionPartsOrShortRun() && !(!grouping.hierarchy && tiedIndex != -1);

    ExprNodeRef key = effective;
    ExprNodeRef parent;
    ExprNodeRef hierarchyKey;
    if (grouping.hierarchy) {
        if (is_field_ref(effective.get())) {
            hierarchyKey = reference_key(*effective);
            if (hierarchyKey) parent = parent_field(*hierarchyKey);
        }
        if (parent) {
            key = hierarchyKey;
        } else {
            grouping.noHierarchy = true;
            hierarchyKey = effective->clone();
            parent = empty_parent(query);
        }
    }

    int32_t keyColumn = -1;
    int32_t parentColumn = -1;
    auto noteEqual = [&](int32_t index) {
        grouping.equalColumns.push_back({index, -1});
        if (grouping.boundIndex == -1) grouping.boundIndex = index;
    };
    if (!unionMode) {
        if (!grouping.hierarchy && tiedIndex != -1) {
            keyColumn = tiedIndex;
        } else {
            for (size_t k = 0; k < items.size(); ++k) {
                if (!equal_nodes(items[k]->node.get(), key.get())) continue;
                if (keyColumn == -1) keyColumn = static_cast<int32_t>(k);
                else if (grouping.hierarchy) noteEqual(static_cast<int32_t>(k));
            }
        }
        if (grouping.hierarchy)
            for (size_t k = 0; k < items.size() && parentColumn == -1; ++k)
                if (equal_nodes(items[k]->node.get(), parent.get())) parentColumn = static_cast<int32_t>(k);
    } else if (grouping.hierarchy) {
        for (size_t k = 0; k < items.size(); ++k)
            if (equal_nodes(items[k]->node.get(), key.get())) noteEqual(static_cast<int32_t>(k));
    }

    const bool completeGroups = grouping.hierarchy && query.grouped() && !query.aggregatesNestedRows();
    bool keyGrouped = false;
    bool parentGrouped = false;
    if (completeGroups) {
        for (const auto& group : query.groupItems()) {
            keyGrouped = keyGrouped || equal_nodes(group.field->node.get(), key.get());
            parentGrouped = parentGrouped || equal_nodes(group.field->node.get(), parent.get());
        }
        for (size_t g = 0; g < query.groupItems().size() && !keyGrouped; ++g) {
            ExprNode* group = query.groupItems()[g].field->node.get();
            if (!is_field_ref(group) || key->dependenceOn(group) != 0) continue;
            add_implicit_group(query, key);
            keyGrouped = true;
        }
    }

    if (keyColumn == -1) keyColumn = append_column_index(query, key);
    if (grouping.hierarchy) {
        items[static_cast<size_t>(keyColumn)]->extraNode = hierarchyKey;
        if (parentColumn == -1) parentColumn = append_column_index(query, parent);
    }
    grouping.selectIndex = keyColumn;
    if (!grouping.hierarchy) return;
    grouping.parentIndex = parentColumn;
    if (!completeGroups) return;
    if (!keyGrouped) throw_select_exception(6, key->name());
    if (!parentGrouped) add_implicit_group(query, parent);
}

}  // namespace

void QueryTranslator::bindTotalsGroups() {
    if (totalsGroupings_.empty()) return;
    if (const auto top = totalsGroupings_.find(0); top != totalsGroupings_.end()) {
        std::vector<ParsedItem>& groupings = top->second;
        for (size_t g = 0; g < groupings.size();) {
            ParsedItem& grouping = groupings[g];
            if (!grouping.overall) {
                bind_grouping(*this, grouping);
                ++g;
                continue;
            }
            if (!grouping.expression) {
                ++g;
                continue;
            }
            // OVERALL written with an expression: nothing to group by; a column set is refused.
            const int32_t index = grouping.expression->sourceIndex();
            if (index != -1 && is_column_set(checked_at(selectItems_, index)->node.get()))
                throw_select_exception(51, grouping.name);
            groupings.erase(groupings.begin() + static_cast<std::ptrdiff_t>(g));
        }
    }

    // Names: given ones must be unique; made-up ones are numbered where they clash, and a
    // numbered name is taken as well, so that every grouping can be chosen by its name.
    const int32_t language = get_language();
    int32_t seq = 1;
    for (auto& [key, groupings] : totalsGroupings_) {
        std::map<core::wstring, int32_t, NoCaseLess> names;
        for (const ParsedItem& grouping : groupings)
            if (grouping.aliasGiven && !names.emplace(grouping.name, 0).second)
                throw_select_exception(11, grouping.name);
        for (ParsedItem& grouping : groupings) {
            if (grouping.aliasGiven || grouping.overall) continue;
            core::wstring name;
            ExprNode* shown = grouping.expression.get();
            if (shown && shown->sourceIndex() == -1) {
                const QueryField& item = *checked_at(selectItems_, grouping.selectIndex);
                shown = item.node.get();
                if (is_column_set(shown)) {
                    const int32_t column = grouping.columnIndex == -1 ? 0 : grouping.columnIndex;
                    shown = column < shown->operandCount() ? shown->operand(column) : nullptr;
                } else if (item.viewFlag) {
                    name = item.alias;
                }
            }
            if (name.empty() && (!shown || !shown->suggestName(name, language, true) || name.empty()))
                name = core::load_message(default_grouping_message) + decimal_text(seq++);
            auto found = names.find(name);
            if (found == names.end()) {
                names.emplace(name, 0);
                grouping.name = std::move(name);
                continue;
            }
            int32_t counter = found->second;
            do ++counter;
            while (names.count(name + decimal_text(counter)) != 0);
            found->second = counter;
            grouping.name = name + decimal_text(counter);
            names.emplace(grouping.name, 0);
        }
    }
    for (auto& [key, groupings] : totalsGroupings_)
        for (size_t g = 0; g < groupings.size(); ++g) groupings[g].position = static_cast<int32_t>(g);
    if (const auto top = totalsGroupings_.find(0); top != totalsGroupings_.end() && top->second.empty())
        totalsGroupings_.erase(top);
}

void QueryTranslator::bindTotalsItems() {
    auto listed = [](const ParsedItem& grouping, int32_t item, int32_t column) {
        if (item == grouping.selectIndex && column == grouping.columnIndex) return true;
        if (grouping.hierarchy && item == grouping.parentIndex && column == grouping.parentColumn) return true;
        for (const ParsedItem::Column& equal : grouping.equalColumns)
            if (equal.selectIndex == item && equal.columnIndex == column) return true;
        return false;
    };
    for (auto& [key, groupings] : totalsGroupings_) {
        for (ParsedItem& grouping : groupings) {
            if (grouping.overall) continue;
            const int32_t keyItem =
                grouping.equalColumns.empty() ? grouping.selectIndex : grouping.equalColumns.front().selectIndex;
            ExprNode* keyNode = checked_at(selectItems_, keyItem)->node.get();
            std::vector<ParsedItem::Column> dependent;
            if (key == 0) {
                if (is_field_ref(keyNode)) {
                    for (size_t k = 0; k < selectItems_.size(); ++k) {
                        const auto item = static_cast<int32_t>(k);
                        if (listed(grouping, item, -1)) continue;
                        if (selectItems_[k]->node && selectItems_[k]->node->dependenceOn(keyNode) == 0)
                            dependent.push_back({item, -1});
                    }
                }
            } else {
                ExprNode* keyField =
                    is_column_set(keyNode) && keyNode->operandCount() > 0 ? keyNode->operand(0) : keyNode;
                for (size_t k = 0; k < selectItems_.size() && is_field_ref(keyField); ++k) {
                    ExprNode* set = selectItems_[k]->node.get();
                    if (!is_column_set(set)) continue;
                    const auto item = static_cast<int32_t>(k);
                    for (int32_t j = 0; j < set->operandCount(); ++j)
                        if (!listed(grouping, item, j) && set->operand(j)->dependenceOn(keyField) == 0)
                            dependent.push_back({item, j});
                }
            }
            grouping.dependentColumns.insert(grouping.dependentColumns.end(), dependent.begin(), dependent.end());
        }
    }
    if (totalsGroupings_.empty()) return;
    for (OrderItem& entry : orderItems_) bindOrderItem(entry, false, false);
}

}  // namespace korvane::query
