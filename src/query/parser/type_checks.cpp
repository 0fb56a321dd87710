// The first semantic pass: each bound expression may stand where it stands (a select value, a
// condition, a grouping or an ordering value), aggregates are neither nested nor used in WHERE, ON
// and GROUP BY, and grouping and ordering values are of simple types.
#include <unordered_set>

#include "listsettings/list_settings_functions.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/parser/name_checks.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// Ends the check by throwing error 31 with the clause's keyword in the current language, so
// callers need no return after it.
[[noreturn]] void refuse_in(QueryTerm clause) { throw_select_exception(31, query_term(clause, get_language())); }

// The name is asked for in the current language, since it goes straight into the text of errors 43
// and 44.
core::wstring suggested_name(ExprNode& node) {
    core::wstring name;
    node.suggestName(name, get_language(), true);
    return name;
}

}  // namespace

// Follows a node that refers to a select item to the expression behind it. A null node, a source
// index of -1 and an index outside the select list all give the node back as it came, so a caller
// can pass any expression without testing it first.
ExprNodeRef select_column_expression(QueryTranslator& translator, ExprNode* node) {
    if (!node || node->sourceIndex() == -1) return ExprNodeRef(node);
    const auto& items = translator.selectItems();
    const int32_t index = node->sourceIndex();
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return ExprNodeRef(node);
    ExprNode* itemNode = items[static_cast<size_t>(index)]->node.get();
    const int32_t column = node->columnIndex();
    // A reference to a whole item stands for all of it (every column of a column set is checked).
    if (column == -1 || !is_column_set(itemNode)) return ExprNodeRef(itemNode);
    auto& set = static_cast<ColumnSetNode&>(*itemNode);
    // Columns count from 0: in a set of two, index 2 has no operand to expand and the set's header
    // copy is given instead.
    if (column >= set.operandCount()) return set.headerCopy();
    ExprNodeRef single = translator.expandSelectItemReference(node);
    // The expansion is a column set of its own, so the column's name, and whether it was given
    // explicitly, are carried over from the full set into its column 0.
    static_cast<ColumnSetNode&>(*single).setColumnName(0, set.columnName(column), set.hasExplicitName(column));
    return single;
}

// Gives the expression an ordering entry sorts by. For a column set, index -1 means the first
// column, and an index past the last column gives null, which callers must expect.
ExprNode* ordered_field(const OrderItem& entry) {
    ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
    if (!is_column_set(node)) return node;
    const int32_t column = entry.columnIndex == -1 ? 0 : entry.columnIndex;
    return column < node->operandCount() ? node->operand(column) : nullptr;
}

// Goes clause by clause and throws at the first failure, so the order of the blocks decides which
// error a query with several mistakes reports.
void QueryTranslator::checkExpressionTypes() {
    const std::unordered_set<int> simpleTypes{core::Type::Null, core::Type::Boolean, core::Type::Number,
                                              core::Type::String, core::Type::Date};
    IQueryContext* context = context_.get();
    // A column set is judged column by column, so error 43 names the offending column and not the
    // whole set.
    auto simpleGroupingValue = [&](ExprNode& node) {
        if (!is_column_set(&node)) {
            if (!has_only_simple_types(node, context)) throw_select_exception(43, suggested_name(node));
            return;
        }
        for (int32_t i = 0; i < node.operandCount(); ++i)
            if (ExprNode* column = node.operand(i); column && !has_only_simple_types(*column, context))
                throw_select_exception(43, suggested_name(*column));
    };

    for (const std::shared_ptr<QueryField>& item : selectItems_) {
        if (!item->node->checkUsage(usageSelect, *this)) refuse_in(termSelect);
        checkAggregateNesting(item->node.get());
    }
    for (const GroupItem& group : groupItems_) {
        ExprNode& node = *group.field->node;
        if (!node.checkUsage(usageGroup, *this) || node.containsAggregate()) refuse_in(termGroup);
        simpleGroupingValue(node);
    }
    if (const auto groupings = totalsGroupings_.find(0); groupings != totalsGroupings_.end()) {
        for (const ParsedItem& grouping : groupings->second) {
            if (grouping.overall || !grouping.expression) continue;
            // The grouping may only point at a select item, so usage and types are judged on the
            // expression it resolves to. A reference to one column of a set comes back as a column
            // set too, and ends in error 51 below like a whole set.
            const ExprNodeRef node = select_column_expression(*this, grouping.expression.get());
            if (!node->checkUsage(usageGroup, *this)) refuse_in(termTotals);
            if (is_column_set(node.get())) throw_select_exception(51, grouping.name);
            if (!has_only_simple_types(*node, context)) throw_select_exception(43, suggested_name(*node));
        }
    }
    for (const OrderItem& entry : orderItems_) {
        ExprNode* node = entry.expression ? entry.expression->node.get() : nullptr;
        // Only an entry that names a column is narrowed to it; with -1 the set stays whole and
        // must pass the single-column test below. A column index past the end gives null and the
        // entry is skipped.
        if (is_column_set(node) && entry.columnIndex != -1) node = ordered_field(entry);
        if (!node) continue;
        checkAggregateNesting(node);
        // A column set orders by its one column (it refuses the ordering usage with several).
        ExprNode* value = node;
        if (is_column_set(node)) {
            // An empty set is refused here as well, so operand 0 exists on the next line.
            if (node->operandCount() != 1) throw_select_exception(44, suggested_name(*node));
            value = node->operand(0);
        }
        if (!node->checkUsage(usageOrder, *this)) refuse_in(termOrder);
        // Only a value without components is held to the simple types; one with components passes
        // on its usage check alone.
        if (value->componentCount() == 0 && !check_operand_types(context, value->resultType(), simpleTypes, true, true))
            throw_select_exception(44, suggested_name(*value));
    }
    // No nesting check is needed here, because a condition containing an aggregate is refused
    // outright.
    for (const ExprNodeRef& condition : whereConditions_)
        if (!condition->checkUsage(usageCondition, *this) || condition->containsAggregate()) refuse_in(termWhere);
    if (havingCondition_) {
        // HAVING may contain aggregates, so only their nesting is checked, apart from the usage.
        checkAggregateNesting(havingCondition_.get());
        if (!havingCondition_->checkUsage(usageHaving, *this)) refuse_in(termHaving);
    }
    for (const std::shared_ptr<QuerySource>& source : sources_)
        for (const QuerySource::Join& join : source->joins) {
            // A join may come without a condition, and then has nothing to check.
            if (!join.condition) continue;
            checkAggregateNesting(join.condition.get());
            if (!join.condition->checkUsage(usageCondition, *this) || join.condition->containsAggregate())
                refuse_in(termOn);
        }
}

}  // namespace korvane::query
