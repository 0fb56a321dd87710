// The written ORDER BY kept for the description, the TOTALS aggregates tied to the select columns
// they total (or taken from the select list when TOTALS names none), and the value types of the
// result columns, widened over the UNION parts.
#include <set>

#include "listsettings/list_settings_functions.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_interfaces.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/result_columns.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// The one operand of a totals aggregate: error 21 for no aggregate, 22 for another operand count.
ExprNode* aggregate_operand(ExprNode* node) {
    if (!node || !node->isAggregate()) throw_select_exception(21, {});
    if (node->operandCount() != 1) throw_select_exception(22, {});
    return node->operand(0);
}

// The key of the aggregates over the columns of the column-set select item at `index`.
int32_t totals_aggregates_key(size_t index) { return static_cast<int32_t>(index) + 1; }

}  // namespace

void QueryTranslator::keepWrittenOrder() {
    if (rootParametersDeferred()) writtenOrderItems_ = orderItems_;
}

void QueryTranslator::bindTotalsAggregates() {
    if (totalsAggregates_.empty()) return;
    std::vector<ExprNode*> taken;  // the select expressions already totalled
    // The columns already totalled (select index, column index): one result column holds one
    // total, so a second aggregate over the same column, however it is written, would replace it.
    std::set<std::pair<int32_t, int32_t>> takenColumns;
    auto takeColumn = [&](int32_t selectIndex, int32_t columnIndex) {
        if (!takenColumns.emplace(selectIndex, columnIndex).second) throw_select_exception(23, {});
    };
    auto take = [&](ExprNode* expression, int32_t selectIndex, int32_t columnIndex) {
        for (ExprNode* earlier : taken)
            if (ExprNode::isEqual(earlier, expression, nullptr, nullptr)) throw_select_exception(23, {});
        if (expression->componentCount() != 0) throw_select_exception(40, {});
        takeColumn(selectIndex, columnIndex);
        taken.push_back(expression);
    };
    auto tied = [&](ExprNode* operand, TotalsAggregate& holder) {
        holder.selectIndex = operand->sourceIndex();
        const int32_t column = operand->columnIndex();
        if (column != -1) holder.columnIndex = column;
        ExprNode* item = checked_at(selectItems_, holder.selectIndex)->node.get();
        ExprNode* totalled =
            column != -1 && is_column_set(item) && column < item->operandCount() ? item->operand(column) : item;
        // A column written by its alias (or by its index in a column set) is the same column as
        // when written out: a second aggregate over it is refused. Two columns of equal
        // expressions are two columns, each with its own total.
        takeColumn(holder.selectIndex, column);
        taken.push_back(totalled);
    };

    std::vector<TotalsAggregate>& top = totalsAggregates_[0];
    for (size_t h = 0; h < top.size();) {
        TotalsAggregate& holder = top[h];
        ExprNode* node = holder.expression.get();
        if (!is_column_set(node)) {
            ExprNode* operand = aggregate_operand(node);
            if (operand->sourceIndex() != -1) {
                tied(operand, holder);
            } else {
                size_t i = 0;
                while (i < selectItems_.size() &&
                       !ExprNode::isEqual(selectItems_[i]->node.get(), operand, nullptr, nullptr))
                    ++i;
                if (i == selectItems_.size()) throw_select_exception(22, {});
                take(selectItems_[i]->node.get(), static_cast<int32_t>(i), -1);
                holder.selectIndex = static_cast<int32_t>(i);
            }
            ++h;
            continue;
        }
        ExprNode* operand = aggregate_operand(node->operandCount() > 0 ? node->operand(0) : nullptr);
        if (operand->sourceIndex() != -1) {
            tied(operand, holder);
        } else {
            bool found = false;
            for (size_t i = 0; i < selectItems_.size() && !found; ++i) {
                ExprNode* item = selectItems_[i]->node.get();
                if (!is_column_set(item)) continue;
                for (int32_t j = 0; j < item->operandCount(); ++j)
                    if (ExprNode::isEqual(item->operand(j), operand, nullptr, nullptr)) {
                        take(item->operand(j), static_cast<int32_t>(i), j);
                        holder.selectIndex = static_cast<int32_t>(i);
                        holder.columnIndex = j;
                        found = true;
                        break;
                    }
            }
            if (!found) throw_select_exception(22, {});
        }
        const int32_t key = holder.selectIndex >= 0 && holder.columnIndex >= 0
                                ? totals_aggregates_key(static_cast<size_t>(holder.selectIndex))
                                : 0;
        if (key != 0) {
            TotalsAggregate moved = std::move(holder);
            top.erase(top.begin() + static_cast<std::ptrdiff_t>(h));
            totalsAggregates_[key].push_back(std::move(moved));
            continue;  // `top` is still valid: map nodes do not move
        }
        ++h;
    }
    topTotalsAggregateCount_ = static_cast<int32_t>(totalsAggregates_[0].size());
}

void QueryTranslator::expandTotalsColumns() {
    if (!grouped_ || totalsGroupings_.empty() || !totalsAggregates_.empty()) return;
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        ExprNode* node = selectItems_[i]->node.get();
        if (is_column_set(node)) {
            for (int32_t j = 0; j < node->operandCount(); ++j)
                if (ExprNode* column = node->operand(j); column && column->containsAggregate())
                    totalsAggregates_[totals_aggregates_key(i)].push_back(
                        TotalsAggregate{ExprNodeRef(column), static_cast<int32_t>(i), j});
            continue;
        }
        if (!node->containsAggregate()) continue;
        aggregate_operand(node);
        totalsAggregates_[0].push_back(TotalsAggregate{ExprNodeRef(node), static_cast<int32_t>(i), -1});
    }
}

void QueryTranslator::computeResultColumns() {
    std::vector<QueryTranslator*> parts;
    for (const UnionPart& part : unionParts_) parts.push_back(static_cast<QueryTranslator*>(part.part.get()));
    const bool root = parent_ == nullptr;
    auto rootColumn = [root](core::TypeDomainPattern& type) {
        if (root && type.hasTypes()) type.add(core::type_id_root_column);
    };
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        QueryField& item = *selectItems_[i];
        ExprNode* node = item.node.get();
        item.resultType = node->resultType();
        if (is_column_set(node)) {
            item.value.setDomain(core::TypeDomainPattern(core::type_id_value_table));
            item.value.assign(core::Value());
            auto table = item.value.value().getObject<core::IValueTableBase>();
            auto& set = static_cast<ColumnSetNode&>(*node);
            for (int32_t j = 0; j < set.operandCount(); ++j) {
                core::TypeDomainPattern type = set.operand(j)->resultType();
                for (QueryTranslator* part : parts) {
                    if (i >= part->selectItems_.size()) continue;
                    ExprNode* other = part->selectItems_[i]->node.get();
                    if (is_column_set(other) && j < other->operandCount())
                        merge_type_domain_patterns(type, other->operand(j)->resultType());
                }
                rootColumn(type);
                if (!table) continue;
                core::VTColumnInfo info;
                info.name0 = info.name1 = info.title = set.columnName(j);
                info.type = type;
                info.width = type_display_width(type);
                table->addColumn(info, table->columnCount(), -1);
            }
            continue;
        }
        if (const auto top = totalsAggregates_.find(0); top != totalsAggregates_.end())
            for (const TotalsAggregate& holder : top->second)
                if (holder.selectIndex == static_cast<int32_t>(i) && holder.expression)
                    merge_type_domain_patterns(item.resultType, holder.expression->resultType());
        for (QueryTranslator* part : parts)
            if (i < part->selectItems_.size())
                merge_type_domain_patterns(item.resultType, part->selectItems_[i]->resultType);
        rootColumn(item.resultType);
        item.value.setDomain(item.resultType);
    }
}

}  // namespace korvane::query
