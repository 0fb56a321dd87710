// The totals of a grouped selection computed in memory: each group record's totals from the
// records below it, kept as a row of the selection's record buffer; the selection's and the whole
// result's overall totals.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "query/compiler/result_tree.h"
#include "query/results/result_values.h"

namespace korvane::query {

class GroupTotalsIndex;
class QueryResultData;
class ResultSelection;

// Computes the totals of every totals record of the selection's tree (children before their
// owner): the record's row becomes a row of the record buffer and it gets 0x0080.
class SelectionTotals {
public:
    explicit SelectionTotals(ResultSelection& selection);
    void run();

private:
    // A key path of the result's sums (grouping classes in the result's order) as the walk goes
    // down it: its length and its node in the sums (GroupTotalsIndex::child), so that a step costs
    // the same at any depth; none where the records are not keyed by one. The selection's own
    // path is looked up among the sums when first needed (`unresolved`).
    struct KeyNode {
        static constexpr int32_t unresolved = -3;
        size_t depth = 0;
        int32_t node = unresolved;
    };
    using KeyPath = std::optional<KeyNode>;

    void walk(ResultTreeLevel& list);
    int32_t groupingRowOf(const ResultRowRef& record) const;
    // `base`: the key path the record's level is keyed from.
    void computeRecord(ResultRowRef& record, const KeyPath& base);
    // The record's totals from the result's sums by key path, when its rows are exactly the rows
    // of one path; false (cells untouched) otherwise.
    bool totalsByPath(const ResultRowRef& record, std::vector<TotalsCell>& cells, const KeyPath& base);
    // The path the records below `record` are keyed from (key_base_below), `record`'s own level
    // being keyed from `base`.
    KeyPath keyBelow(const ResultRowRef& record, const KeyPath& base);
    // The node of a path among the sums (the index found).
    int32_t nodeOf(const KeyNode& path);
    GroupTotalsIndex* index();

    ResultSelection& selection_;
    QueryResultData& result_;
    // Grouping number -> the row of that grouping's own record set on the current path.
    std::map<int32_t, int32_t> groupingRows_;
    GroupTotalsIndex* index_ = nullptr;  // the result's sums by key path (asked for once)
    bool indexAsked_ = false;
    int32_t step_ = -1;               // the selection's grouping step of the current path (-1: none)
    std::optional<int32_t> ownNode_;  // the node of the selection's own path, once looked up
};

// Feeds the totals cells from a record list: a detail record gives its row; a totals record gives
// its own totals when the result's totals combine, else its records below, fed the same way; a
// placeholder gives its records below. With `byHierarchy` only group totals and totals by
// hierarchy count as totals records, and a record that is both is skipped.
void feed_totals(ResultSelection& selection, const ResultTreeLevel& list, std::vector<TotalsCell>& cells,
                 bool byHierarchy);

// Finishes the cells' difference pairs with the record's side codes and stores the totals as a
// new row of the selection's record buffer (after the grouping step of the record's path, `step`,
// or made here from `groupingRows` when -2); the record's row becomes that buffer row and it gets
// 0x0080. A selection that keeps row handles maps the row to its first grouping's row and that row
// to a copy of the record.
void store_record_totals(ResultSelection& selection, ResultRowRef& record, std::vector<TotalsCell>& cells,
                         const std::map<int32_t, int32_t>& groupingRows, int32_t step = -2);

// The overall totals of a result, computed once into `overallTotals`.
void prepare_result_overall_totals(QueryResultData& result);

}  // namespace korvane::query
