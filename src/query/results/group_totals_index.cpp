// The sums by key path. Relies on the run having numbered every detail row's key in each
// grouping's key classes (grouped_selection.h), and on a parent node being made before its
// children, so that the partial sums go up in one pass from the last node to the first.
#include "query/results/group_totals_index.h"

#include <algorithm>

#include "interfaces/record_set.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/totals_value.h"
#include "query/results/grouped_selection.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"

namespace korvane::query {

namespace {

// The sums a grouping of one result needs: its key's reader and cells and its classes.
struct PathGrouping {
    IRecordReader* rows = nullptr;
    int32_t firstCell = 0;
    int32_t cellCount = 1;
    GroupKeyClasses* classes = nullptr;
};

}  // namespace

int32_t GroupTotalsIndex::newNode(int32_t parent, size_t depth) {
    const auto node = static_cast<int32_t>(parent_.size());
    parent_.push_back(parent);
    // The node's ordinal among the nodes of its depth: the slots of that depth it owns.
    int32_t ordinal = 0;
    if (depth < slots_.size()) {
        const size_t width = static_cast<size_t>(widths_[depth]);
        ordinal = width == 0 ? 0 : static_cast<int32_t>(slots_[depth].size() / width);
        slots_[depth].resize(slots_[depth].size() + width, -1);
    }
    ordinal_.push_back(ordinal);
    sums_.resize(sums_.size() + cells_);
    return node;
}

std::shared_ptr<GroupTotalsIndex> GroupTotalsIndex::build(QueryResultData& result) {
    if (!result.totalsRows || result.totalsColumns.empty()) return nullptr;
    std::vector<IRecordReader*> columnRows;
    std::vector<core::InterfacePtr<IRecordRowAccess>> columnAhead;  // those that take a hint
    for (const TotalsColumn& column : result.totalsColumns) {
        if (!column.aggregate || column.aggregate->kindId() != node_kind::sum || column.isPaired || column.isPairedB ||
            column.rowSetIndex < 0 || static_cast<size_t>(column.rowSetIndex) >= result.rowSets.size() ||
            !result.rowSets[static_cast<size_t>(column.rowSetIndex)])
            return nullptr;
        columnRows.push_back(result.rowSets[static_cast<size_t>(column.rowSetIndex)].get());
        if (auto ahead = core::query_interface<IRecordRowAccess>(columnRows.back())) columnAhead.push_back(ahead);
    }
    auto index = std::make_shared<GroupTotalsIndex>();
    index->rows_ = result.totalsRows;
    index->groupingCount_ = result.groupings.size();
    std::vector<PathGrouping> groupings;
    for (size_t number = 0; number < result.groupings.size(); ++number) {
        ResultGrouping* grouping = result.groupings[number].get();
        if (grouping == nullptr) return nullptr;
        if (grouping->overall) continue;
        if (!grouping->keyClasses || (grouping->hierarchy && !grouping->keepsDetailRecords) ||
            grouping->rowSetIndex < 0 || static_cast<size_t>(grouping->rowSetIndex) >= result.rowSets.size() ||
            !result.rowSets[static_cast<size_t>(grouping->rowSetIndex)])
            return nullptr;
        index->order_.push_back(static_cast<int32_t>(number));
        index->classes_.push_back(grouping->keyClasses);
        groupings.push_back({result.rowSets[static_cast<size_t>(grouping->rowSetIndex)].get(), grouping->firstCell,
                             grouping->cellCount, grouping->keyClasses.get()});
        index->widths_.push_back(grouping->keyClasses->classCount());
    }
    const size_t depths = groupings.size();
    index->cells_ = columnRows.size();
    index->slots_.resize(depths);
    const size_t maxNodes = std::max(result.totalsRows->nodes.size() / 4, few_paths);
    try {
        index->newNode(-1, 0);
        size_t slots = 0;
        // The rows are read in their order: each is asked for a few rows ahead.
        constexpr int32_t prefetch_distance = 8;
        for (const ResultRowRef& record : result.totalsRows->nodes) {
            if (record.flags != 0 || record.row < 0) return nullptr;
            for (const auto& rows : columnAhead) rows->prefetchRow(record.row + prefetch_distance);
            int32_t node = 0;
            for (size_t depth = 0; depth < depths; ++depth) {
                const PathGrouping& by = groupings[depth];
                const int32_t keyClass = by.classes->rowClass(false, by.rows, record.row, by.firstCell, by.cellCount);
                const int32_t width = index->widths_[depth];
                // Every detail row was numbered before the index: a class beyond them is not expected.
                if (keyClass < 0 || keyClass >= width) return nullptr;
                const size_t at =
                    static_cast<size_t>(index->ordinal_[static_cast<size_t>(node)]) * static_cast<size_t>(width) +
                    static_cast<size_t>(keyClass);
                int32_t child = index->slots_[depth][at];
                if (child < 0) {
                    if (depth + 1 < depths) {
                        slots += static_cast<size_t>(index->widths_[depth + 1]);
                        if (slots > max_slots) return nullptr;
                    }
                    if (index->parent_.size() >= maxNodes) return nullptr;
                    child = index->newNode(node, depth + 1);
                    index->slots_[depth][at] = child;
                }
                node = child;
            }
            Sum* sums = &index->sums_[static_cast<size_t>(node) * index->cells_];
            for (size_t c = 0; c < columnRows.size(); ++c) {
                IRecordReader* rows = columnRows[c];
                const int32_t cell = result.totalsColumns[c].firstCell;
                core::Numeric number;
                // As SUM reads a row: only a number adds.
                if (!rows->seek(record.row) || rows->typeKind(cell) != totalsNumeric || !rows->getNumeric(cell, number))
                    continue;
                if (sums[c].any) sums[c].value += number;
                else sums[c] = {number, true};
            }
        }
        // The partial sums up to the root, children (made after their parents) first.
        for (size_t node = index->parent_.size(); node-- > 1;) {
            const auto parent = static_cast<size_t>(index->parent_[node]);
            for (size_t c = 0; c < index->cells_; ++c) {
                const Sum& from = index->sums_[node * index->cells_ + c];
                Sum& into = index->sums_[parent * index->cells_ + c];
                if (!from.any) continue;
                if (into.any) into.value += from.value;
                else into = from;
            }
        }
    } catch (const std::exception&) {
        // A sum out of the numbers' range, or no memory: the totals are read from the rows.
        return nullptr;
    }
    return index;
}

bool GroupTotalsIndex::madeFrom(const QueryResultData& result) const {
    if (result.totalsRows != rows_ || result.groupings.size() != groupingCount_ ||
        result.totalsColumns.size() != cells_)
        return false;
    for (size_t depth = 0; depth < order_.size(); ++depth) {
        const ResultGrouping* grouping = result.groupings[static_cast<size_t>(order_[depth])].get();
        if (grouping == nullptr || grouping->keyClasses != classes_[depth] ||
            (grouping->hierarchy && !grouping->keepsDetailRecords))
            return false;
    }
    return true;
}

bool GroupTotalsIndex::fill(const std::vector<int32_t>& path, std::vector<TotalsCell>& cells) const {
    if (path.size() > order_.size()) return false;
    fillNode(node(path), cells);
    return true;
}

int32_t GroupTotalsIndex::node(const std::vector<int32_t>& path) const {
    int32_t at = 0;
    for (size_t depth = 0; depth < path.size() && at >= 0; ++depth) at = child(at, depth, path[depth]);
    return at;
}

int32_t GroupTotalsIndex::child(int32_t node, size_t depth, int32_t keyClass) const {
    // A class numbered after the index (a key no detail row holds) has no rows.
    if (node < 0 || depth >= order_.size() || keyClass < 0 || keyClass >= widths_[depth]) return -1;
    return slots_[depth]
                 [static_cast<size_t>(ordinal_[static_cast<size_t>(node)]) * static_cast<size_t>(widths_[depth]) +
                  static_cast<size_t>(keyClass)];
}

void GroupTotalsIndex::fillNode(int32_t node, std::vector<TotalsCell>& cells) const {
    for (size_t c = 0; c < cells.size() && c < cells_; ++c) {
        if (!cells[c].accumulator || node < 0) continue;
        const Sum& sum = sums_[static_cast<size_t>(node) * cells_ + c];
        if (!sum.any) continue;
        TotalsValue& running = cells[c].accumulator->result;
        running.kind = totalsNumeric;
        running.numeric = sum.value;
    }
}

GroupTotalsIndex* group_totals_index(QueryResultData& result) {
    if (result.groupTotals && !result.groupTotals->madeFrom(result)) {
        result.groupTotals = nullptr;
        result.groupTotalsTried = false;
    }
    if (!result.groupTotalsTried) {
        result.groupTotalsTried = true;
        result.groupTotals = GroupTotalsIndex::build(result);
    }
    return result.groupTotals.get();
}

}  // namespace korvane::query
