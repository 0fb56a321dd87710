// Rows of a result named by a source and a row number, ordered by the values of a run of key
// cells read from each source's record reader; and the order of selection records by sort
// columns.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "interfaces/query_result.h"
#include "interfaces/record_set.h"
#include "query/compiler/result_tree.h"
#include "query/results/sort_column.h"

namespace korvane::query {

struct RowKey {
    int32_t source = 0;  // 0 the main rows of a result, 1 a grouping's own rows
    int32_t row = 0;
};

struct RowSource {
    IRecordReader* reader = nullptr;  // may be null
    int32_t firstKeyCell = 0;
};

// Compares the key cells of two rows; a source without a reader sorts first.
class RowKeyLess {
  public:
    RowKeyLess() = default;
    RowKeyLess(std::vector<RowSource> sources, int32_t keyCellCount)
        : sources_(std::move(sources)), keyCellCount_(keyCellCount) {}
    bool operator()(const RowKey& a, const RowKey& b) const;

  private:
    std::vector<RowSource> sources_;
    int32_t keyCellCount_ = 0;
};

using RowKeySet = std::set<RowKey, RowKeyLess>;

// The order of two records of a selection's tree by sort columns, their cells found through the
// selection's row locator; negative, zero or positive.
int compare_located_rows(IResultRowLocator& locator, const std::vector<SortColumn>& columns, const ResultRowRef& x,
                         const ResultRowRef& y);

// Sorts a record list stably by the sort columns; with `deep`, every child list below it too.
void sort_record_list(ResultTreeLevel& list, IResultRowLocator& locator, const std::vector<SortColumn>& columns,
                      bool deep);

}  // namespace korvane::query
