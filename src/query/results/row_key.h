// Rows of a result named by a source and a row number, ordered by the values of a run of key
// cells read from each source's record reader, with the group map and the set built on that
// order; and the order of selection records and stored value lists by sort columns.
#pragma once

#include <cstdint>
#include <map>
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

// One group of a grouping's group map: the grouping's own row that holds its value, the groups
// below it, whether it hangs below a parent (or waits for one), and its kind bits.
struct GroupRowEntry {
    enum Kind : int32_t {
        in_rows = 1,        // the value occurs in the result rows
        with_children = 2,  // a hierarchy group with children
    };
    int32_t row = -1;
    std::vector<std::shared_ptr<GroupRowEntry>> children;
    bool linked = false;
    int32_t kind = 0;

    GroupRowEntry() = default;
    GroupRowEntry(const GroupRowEntry&) = delete;
    GroupRowEntry& operator=(const GroupRowEntry&) = delete;
    // Lets go of the entries below in a loop: they nest as deep as the data's chain of parents.
    ~GroupRowEntry();
};

// The group map of a grouping: a row key -> its group, in the order of the key cells. Equal keys
// name one group.
class RowKeyMap {
public:
    using Map = std::map<RowKey, std::shared_ptr<GroupRowEntry>, RowKeyLess>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    explicit RowKeyMap(const RowKeyLess& order) : map_(order) {}

    iterator find(const RowKey& key) { return map_.find(key); }
    const_iterator find(const RowKey& key) const { return map_.find(key); }
    // Enters the key with the entry; a stored equal key keeps its entry, and inserted is false.
    std::pair<iterator, bool> insertUnique(const RowKey& key, std::shared_ptr<GroupRowEntry> entry) {
        return map_.emplace(key, std::move(entry));
    }
    iterator erase(iterator position) { return map_.erase(position); }
    void clear() { map_.clear(); }

    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }

private:
    Map map_;
};

// The counted holder in which a grouping keeps its group map.
struct RowKeyMapHolder {
    explicit RowKeyMapHolder(const RowKeyLess& order) : map(order) {}
    RowKeyMap map;
};

// The order of two records of a selection's tree by sort columns, their cells found through the
// selection's row locator; negative, zero or positive.
int compare_located_rows(IResultRowLocator& locator, const std::vector<SortColumn>& columns, const ResultRowRef& x,
                         const ResultRowRef& y);

// Sorts a record list stably by the sort columns; with `deep`, every child list below it too.
void sort_record_list(ResultTreeLevel& list, IResultRowLocator& locator, const std::vector<SortColumn>& columns,
                      bool deep);

// An item of the sort-item order: a record of a selection's tree, or a list of stored values, one
// per sort column in column order (cells after those are carried along and not compared).
class SortItem {
public:
    static SortItem ofRow(const ResultRowRef& record) { return SortItem(record); }
    static SortItem ofValues(std::vector<CellValue> cells) { return SortItem(std::move(cells)); }

    bool isRow() const { return isRow_; }
    const ResultRowRef& record() const { return record_; }
    const std::vector<CellValue>& values() const { return values_; }
    std::vector<CellValue>& values() { return values_; }

private:
    explicit SortItem(const ResultRowRef& record) : isRow_(true), record_(record) {}
    explicit SortItem(std::vector<CellValue> cells) : values_(std::move(cells)) {}

    bool isRow_ = false;
    ResultRowRef record_;
    std::vector<CellValue> values_;
};

// The order of sort items by sort columns: two rows by their located cells with the columns'
// directions; a row against stored values, and two value lists, by value without directions. The
// locator (the selection whose rows the items name) must outlive the order.
class SortItemOrder {
public:
    SortItemOrder(std::vector<SortColumn> columns, IResultRowLocator& locator)
        : columns_(std::move(columns)), locator_(&locator) {}

    // Negative, zero or positive. A value list shorter than the columns is the range error "vector".
    int compare(const SortItem& x, const SortItem& y) const;
    bool less(const SortItem& x, const SortItem& y) const { return compare(x, y) < 0; }
    bool operator()(const SortItem& x, const SortItem& y) const { return less(x, y); }

    // The row's cells against the stored values: a cell the row does not have equals a stored
    // NULL and precedes any other stored value. Fewer values than columns is the range error
    // "vector".
    int compareRowToValues(const ResultRowRef& row, const std::vector<CellValue>& values) const;

    const std::vector<SortColumn>& columns() const { return columns_; }
    IResultRowLocator& locator() const { return *locator_; }

private:
    std::vector<SortColumn> columns_;
    IResultRowLocator* locator_;
};

}  // namespace korvane::query
