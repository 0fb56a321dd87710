// The sums of a result's detail rows by the path of their grouping keys, made in one pass over the
// rows: a selection's group record whose rows are exactly the rows of one path (every grouping
// above it fixed to one key) takes its totals from here instead of reading its rows again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/numeric.h"
#include "query/results/result_values.h"

namespace korvane::query {

class GroupKeyClasses;
class QueryResultData;
struct ResultTreeLevel;

class GroupTotalsIndex {
public:
    // Null when some total is not a plain SUM, a grouping's keys are not numbered by key classes
    // (or it regroups its rows: ONLY HIERARCHY), a record of the result's rows is not a detail
    // record, the paths need more than `max_slots` slots, there are more paths than a quarter of
    // the rows (and more than `few_paths`: groups of a row or two gain nothing from it), or a
    // sum overflows: the totals are then read from the rows as before.
    static std::shared_ptr<GroupTotalsIndex> build(QueryResultData& result);
    static constexpr size_t max_slots = size_t{1} << 23;
    static constexpr size_t few_paths = 4096;

    // The result's groupings but OVERALL, in their order: a path gives the key class of the first
    // path.size() of them.
    const std::vector<int32_t>& order() const { return order_; }
    // Whether the index was made from the result as it stands (its detail rows, totals columns and
    // the groupings' key classes): a result whose groupings were replaced needs a new one.
    bool madeFrom(const QueryResultData& result) const;
    // Sets each cell's running sum (fresh accumulators) to the sum of the rows of `path`: NULL
    // when none of them holds a number. False, with the cells untouched, for a path longer than
    // the order.
    bool fill(const std::vector<int32_t>& path, std::vector<TotalsCell>& cells) const;

    // The same one step at a time, for a walk that goes down a path (its cost does not grow with
    // the path's length): the node of a path (-1 when no detail row has it), the node of a path of
    // `depth` classes extended by `keyClass` (-1 when none; -1 stays -1), and the sums of a node
    // (the cells untouched for -1, so NULL).
    int32_t node(const std::vector<int32_t>& path) const;
    int32_t child(int32_t node, size_t depth, int32_t keyClass) const;
    void fillNode(int32_t node, std::vector<TotalsCell>& cells) const;

private:
    struct Sum {
        core::Numeric value;
        bool any = false;
    };
    int32_t newNode(int32_t parent, size_t depth);

    std::vector<int32_t> order_;
    // What the index was made from (held, so that no other object takes their addresses).
    std::shared_ptr<ResultTreeLevel> rows_;
    size_t groupingCount_ = 0;
    std::vector<std::shared_ptr<GroupKeyClasses>> classes_;  // by depth
    std::vector<int32_t> widths_;                            // by depth: the classes of the grouping at that depth
    std::vector<std::vector<int32_t>> slots_;  // by depth: (node's ordinal there) × width + class -> node
    std::vector<int32_t> ordinal_;             // by node: its place among the nodes of its depth
    std::vector<int32_t> parent_;              // by node; a parent is made before its children
    size_t cells_ = 0;
    std::vector<Sum> sums_;  // by node × totals column
};

// The index of a result, made the first time it is asked for (null when it cannot be made).
GroupTotalsIndex* group_totals_index(QueryResultData& result);

}  // namespace korvane::query
