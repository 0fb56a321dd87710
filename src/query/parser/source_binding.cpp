// Source binding: every clause that can hold names is bound to the FROM sources (or, for TOTALS,
// to the select columns first) in one fixed order. Select items a star made and that cannot be
// bound are dropped, and so are the ordering entries AUTOORDER made that cannot be bound.
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_key.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

constexpr int32_t unknown_name = 15;

// The nested table a bound field reference names as a whole, or null.
ICompositeColumn* named_nested_table(ExprNode* node) {
    if (!is_field_ref(node)) return nullptr;
    auto& field = static_cast<FieldRefNode&>(*node);
    if (field.sourceIndex() != -1 || !field.path().empty()) return nullptr;
    if (IColumn* column = field.field()) {
        auto nested = core::InterfacePtr<IColumn>(column).query<ICompositeColumn>();
        return nested.get();
    }
    return nullptr;
}

}  // namespace

// A field reference naming a nested table becomes a column set of the nested table's columns.
bool replace_nested_table_field(QueryTranslator& translator, ExprNodeRef& place) {
    if (!named_nested_table(place.get())) return false;
    return translator.expandNestedTableField(place);
}

namespace {

// `check` with the option; a field naming a nested table is replaced and bound once more.
void bind(QueryTranslator& translator, ExprNodeRef& place, bool selectColumnsFirst) {
    place->check(translator, nullptr, selectColumnsFirst ? 1 : 0);
    if (replace_nested_table_field(translator, place)) place->check(translator, nullptr, 0);
}

}  // namespace

void QueryTranslator::bindSources(int32_t phase) {
    // The sources' tables are bound by now and stay while the names are.
    struct Grouped {
        QueryTranslator& translator;
        ~Grouped() { translator.endSourceGroups(); }
    } grouped{*this};
    beginSourceGroups();
    for (ExprNodeRef& condition : whereConditions_) condition->check(*this, nullptr, 0);

    for (size_t position = 0; position < sources_.size();) {
        checkJoinConditions(position);
        sourceScope_ = SourceScope();
    }

    if (havingCondition_) havingCondition_->check(*this, nullptr, 0);

    for (size_t i = 0; i < selectItems_.size();) {
        QueryField& item = *selectItems_[i];
        try {
            bind(*this, item.node, false);
        } catch (const SelectException& error) {
            if (error.code() != unknown_name || !item.fromStar) throw;
            selectItems_.erase(selectItems_.begin() + static_cast<std::ptrdiff_t>(i));
            --selectItemCount_;
            continue;
        }
        ++i;
    }

    RepeatFinder items;
    for (const std::shared_ptr<QueryField>& item : selectItems_) items.add(item->node.get());
    for (size_t i = 0; i < orderItems_.size();) {
        OrderItem& entry = orderItems_[i];
        if (phase == 1 && entry.selectIndex != -1) {
            bool tied = false;
            for (size_t j = 0; j < selectItems_.size(); ++j)
                if (selectItems_[j] == entry.expression) {
                    entry.selectIndex = static_cast<int32_t>(j);
                    tied = true;
                    break;
                }
            if (tied) {
                ++i;
                continue;
            }
        }
        if (phase == 0 && matchOrderItemByName(entry)) {
            ++i;
            continue;
        }
        try {
            bind(*this, entry.expression->node, false);
        } catch (const SelectException& error) {
            if (!dropUnboundOrderItems_ || error.code() != unknown_name) throw;
            orderItems_.erase(orderItems_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        matchOrderItemByExpression(entry, items);
        ++i;
    }

    for (GroupItem& group : groupItems_) bind(*this, group.field->node, false);

    for (auto& [key, groupings] : totalsGroupings_)
        for (ParsedItem& grouping : groupings) {
            if (!grouping.expression || grouping.expression->sourceIndex() != -1) continue;
            bind(*this, grouping.expression, true);
            if (unionParts_.empty() || grouping.expression->sourceIndex() != -1) continue;
            size_t match = 0;
            while (match < selectItems_.size() &&
                   !ExprNode::isEqual(selectItems_[match]->node.get(), grouping.expression.get(), nullptr, nullptr))
                ++match;
            if (match == selectItems_.size()) throw_select_exception(27, {});
            auto* reference = new FieldRefNode(static_cast<int32_t>(match), -1);
            grouping.expression = ExprNodeRef(reference);
            reference->setTranslator(this);
        }

    for (auto& [key, aggregates] : totalsAggregates_)
        for (TotalsAggregate& aggregate : aggregates)
            if (aggregate.expression) bind(*this, aggregate.expression, true);

    if (selectItems_.empty()) throw_select_exception(39, {});
}

}  // namespace korvane::query
