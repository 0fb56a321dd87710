// The hidden columns that storage binding prepared for the totals, appended to the select list of
// the query and of every UNION part so that all parts keep the same number of columns: the
// partner columns with their TOTALS aggregates (pass 15) and the storage-group columns (pass 17).
// A part with fewer such columns than the widest is padded with NULL columns.
#include <algorithm>

#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/expr_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

constexpr uint32_t added_for_totals = 2;  // the storage flags of a column pass 15 adds

std::shared_ptr<QueryField> append_column(QueryTranslator& query, const ExprNodeRef& node) {
    auto field = std::make_shared<QueryField>(node);
    query.appendSelectItem(field);
    return field;
}

void pad_with_nulls(QueryTranslator& query, size_t added, size_t widest) {
    for (; added < widest; ++added) append_column(query, null_constant(query));
}

// Pass 15's columns of one translator (without aggregate holders, which only the root keeps).
void append_aux_columns(QueryTranslator& query, size_t widest) {
    for (const QueryTranslator::TotalsAuxColumn& entry : query.totalsAuxColumns()) {
        auto field = append_column(query, entry.column);
        field->storageFlags = added_for_totals;
        if (query.grouped() && !query.aggregatesNestedRows() && !entry.column->containsAggregate()) {
            query.addGroupItem(field);
            query.groupItems().back().flag = 1;
        }
    }
    pad_with_nulls(query, query.totalsAuxColumns().size(), widest);
}

size_t present_group_columns(QueryTranslator& query) {
    const auto& entries = query.storageGroupColumns();
    return static_cast<size_t>(
        std::count_if(entries.begin(), entries.end(),
                      [](const QueryTranslator::StorageGroupColumn& e) { return static_cast<bool>(e.column); }));
}

}  // namespace

void QueryTranslator::prepareTotals() {
    size_t widest = totalsAuxColumns_.size();
    for (const UnionPart& part : unionParts_) widest = std::max(widest, part.translator()->totalsAuxColumns().size());

    const size_t first = selectItems_.size();
    append_aux_columns(*this, widest);
    for (size_t e = 0; e < totalsAuxColumns_.size(); ++e) {
        const TotalsAuxColumn& entry = totalsAuxColumns_[e];
        if (entry.aggregate)
            totalsAggregates_[0].push_back(TotalsAggregate{entry.aggregate, static_cast<int32_t>(first + e), -1});
    }
    for (const UnionPart& part : unionParts_) append_aux_columns(*part.translator(), widest);
}

void QueryTranslator::prepareTotalsQueries() {
    size_t widest = present_group_columns(*this);
    for (const UnionPart& part : unionParts_) widest = std::max(widest, present_group_columns(*part.translator()));

    size_t added = 0;
    for (StorageGroupColumn& entry : storageGroupColumns_) {
        if (!entry.column) continue;
        entry.addedIndex = static_cast<int32_t>(selectItems_.size());
        append_column(*this, entry.column)->boundId = entry.id;
        ++added;
        // The column shows on the total rows of the grouping by its linked column (a group
        // linked to no column on those of a grouping bound to none).
        const auto top = totalsGroupings_.find(0);
        if (top == totalsGroupings_.end()) continue;
        for (ParsedItem& grouping : top->second) {
            if (grouping.boundIndex != entry.linkedIndex) continue;
            grouping.dependentColumns.push_back({entry.addedIndex, -1});
            break;
        }
    }
    pad_with_nulls(*this, added, widest);

    for (const UnionPart& part : unionParts_) {
        QueryTranslator& query = *part.translator();
        for (const StorageGroupColumn& entry : query.storageGroupColumns())
            if (entry.column) append_column(query, entry.column);
        pad_with_nulls(query, present_group_columns(query), widest);
    }
}

}  // namespace korvane::query
