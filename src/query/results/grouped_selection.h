// The build of a selection over a result with groupings: the record tree it walks (group totals,
// totals by hierarchy, the overall total, placeholders and detail records), its record buffer and
// cell maps, the hiding of NULL-key groups and the ordering of the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "query/compiler/result_tree.h"
#include "query/results/row_key.h"

namespace korvane::query {

class QueryResultData;
class ResultGrouping;
class ResultSelection;

class GroupedSelectionBuild {
  public:
    // The selection has its result, lists, parent, row handle and keep-handles flag set.
    explicit GroupedSelectionBuild(ResultSelection& selection);
    // Builds the tree, computes its totals, hides NULL-key groups and orders the tree.
    void run();

  private:
    // (grouping number, copy of the enclosing group record), one per enclosing level.
    using ValuesStack = std::vector<std::pair<int32_t, ResultRowRef>>;
    // The records that give a grouping's values and the selection whose tree holds them.
    struct ValuesRecords {
        std::shared_ptr<ResultTreeLevel> records;
        ResultSelection* owner = nullptr;
    };

    void createRecordBuffer();
    std::shared_ptr<ResultTreeLevel> treeForPosition(size_t position, ValuesStack& stack);
    std::shared_ptr<ResultTreeLevel> baseList(bool valuesGiven, const ValuesStack& stack) const;
    ValuesRecords valuesRecords(int32_t grouping, const ValuesStack& stack) const;
    void nestNextPosition(ResultTreeLevel& level, size_t position, ValuesStack& stack);
    void groupRecords(std::shared_ptr<ResultTreeLevel>& list, size_t position, bool allValues,
                      const ValuesRecords& values, const ValuesStack& stack);
    // Records entered by their key cells, read into memory: the records that share the key.
    using GroupsByKey = std::map<RowKeyCells, std::shared_ptr<ResultTreeLevel>, RowKeyCellsLess>;
    // The detail records of `unclaimed` (those no group total claimed) go, by the parent reference
    // of their rows, below the total by hierarchy of that parent in `level`, after the children
    // there; the others stay in `unclaimed`, in their order.
    void claimByParents(ResultTreeLevel& level, const ResultGrouping& grouping, IRecordReader* ownReader,
                        int32_t ownKeyCell, ResultTreeLevel& unclaimed) const;
    // The own rows of grouping `grouping` that the values records hold, as keys {1, row}.
    void collectValueRows(int32_t groupingNumber, const ValuesRecords& values, RowKeySet& keys) const;
    void orderTree();

    ResultSelection& selection_;
    QueryResultData& result_;
};

}  // namespace korvane::query
