// The first and last values of paired totals (an opening and a closing value of one quantity)
// computed in memory over one grouping level of a selection: the key map that carries each key's
// values from group to group, the filler records of the keys a group lacks, and the group totals.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "query/compiler/result_tree.h"
#include "query/results/result_values.h"
#include "query/results/sort_column.h"

namespace korvane::query {

class QueryResultData;
class ResultSelection;

class PairedTotals {
public:
    // (grouping number, copy of the enclosing group record), outermost first.
    using EnclosingRecords = std::vector<std::pair<int32_t, ResultRowRef>>;

    PairedTotals(ResultSelection& selection, size_t position, const EnclosingRecords& enclosing);
    // Computes the totals of the group records of `level` (the grouping at `position`, which asks
    // for its paired totals in memory): they get 0x0080, and fillers for the keys they lack.
    void computeLevel(ResultTreeLevel& level);
    // For any other grouping: the totals of the level's group records in one pass, paired columns
    // from the first or last record of each run of equal keys; at the first position the outermost
    // totals become the selection's own.
    void computeSelectionPass(ResultTreeLevel& level);

private:
    struct Entry {
        std::vector<CellValue> values;  // first and last value per pair
        bool setHere = false;           // set by a record of the current group
    };
    struct KeyLess {
        size_t compared = 0;  // the inner keys; the hierarchy cells are carried along
        bool operator()(const std::vector<CellValue>& a, const std::vector<CellValue>& b) const;
    };

    void collectInnerKeys();
    void createValuesBuffer();
    CellValue readCell(const ResultRowRef& record, int32_t rowSet, int32_t cell) const;
    std::vector<CellValue> readKey(const ResultRowRef& record) const;
    void enter(Entry& entry, const ResultRowRef& child, bool firstGroup) const;
    void update(Entry& entry, const ResultRowRef& child) const;
    ResultRowRef filler(const std::vector<CellValue>& key, const Entry& entry);
    void insertInKeyOrder(ResultTreeLevel& children, const ResultRowRef& filler, const std::vector<CellValue>& key,
                          const KeyLess& less) const;
    std::map<int32_t, int32_t> groupingRows(const ResultRowRef& group) const;
    void accumulateCell(const ResultRowRef& record, TotalsCell& cell) const;
    void passLevel(ResultTreeLevel& level, std::vector<std::vector<TotalsCell>>& sets);
    void feedRuns(const ResultTreeLevel& children, std::vector<std::vector<TotalsCell>>& sets) const;

    ResultSelection& selection_;
    QueryResultData& result_;
    size_t position_;
    int32_t grouping_;
    const EnclosingRecords& enclosing_;
    std::vector<SortColumn> innerKeys_;
    std::vector<int32_t> hierarchyGroupings_;
};

}  // namespace korvane::query
