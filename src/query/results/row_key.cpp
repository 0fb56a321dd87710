// The row-key order over record readers and the sort of a selection's record lists by sort
// columns (cells found through the selection's row locator).
#include "query/results/row_key.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "query/results/value_list_order.h"

namespace korvane::query {

namespace {

const RowSource& source_at(const std::vector<RowSource>& sources, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= sources.size()) throw std::out_of_range("vector");
    return sources[static_cast<size_t>(index)];
}

}  // namespace

bool RowKeyLess::operator()(const RowKey& a, const RowKey& b) const {
    const RowSource& sourceA = source_at(sources_, a.source);
    const RowSource& sourceB = source_at(sources_, b.source);
    if (!sourceA.reader) return sourceB.reader != nullptr;
    if (!sourceB.reader) return false;
    for (int32_t i = 0; i < keyCellCount_; ++i) {
        const int order = compare_values_by_type(sourceA.reader, a.row, sourceA.firstKeyCell + i, sourceB.reader, b.row,
                                                 sourceB.firstKeyCell + i);
        if (order != 0) return order < 0;
    }
    return false;
}

namespace {

struct LocatedCell {
    IRecordReader* reader = nullptr;
    int32_t row = -1;
};

LocatedCell locate(IResultRowLocator& locator, const SortColumn& column, const ResultRowRef& record) {
    LocatedCell cell;
    if (column.rowSetIndex < 0 || record.row < 0) return cell;
    int32_t token = 0;
    if (!locator.locateRow(0, column.rowSetIndex, record.row, cell.reader, cell.row, token)) cell.reader = nullptr;
    return cell;
}

}  // namespace

int compare_located_rows(IResultRowLocator& locator, const std::vector<SortColumn>& columns, const ResultRowRef& x,
                         const ResultRowRef& y) {
    for (const SortColumn& column : columns) {
        const bool ascending = !column.descending();
        const LocatedCell a = locate(locator, column, x);
        const LocatedCell b = locate(locator, column, y);
        if (a.reader && !b.reader) return ascending ? 1 : -1;
        if (!a.reader && b.reader) return ascending ? -1 : 1;
        if (!a.reader) continue;
        int order = compare_values_by_type(a.reader, a.row, column.cell, b.reader, b.row, column.cell);
        if (column.reversed) order = -order;
        if (!ascending) order = -order;
        if (order != 0) return order;
    }
    return 0;
}

int SortItemOrder::compareRowToValues(const ResultRowRef& row, const std::vector<CellValue>& values) const {
    if (values.size() < columns_.size()) throw std::out_of_range("vector");
    for (size_t k = 0; k < columns_.size(); ++k) {
        const CellValue& stored = values[k];
        const LocatedCell located = locate(*locator_, columns_[k], row);
        if (!located.reader) {
            if (stored.kind == cell_null) continue;
            return -1;
        }
        // The kinds first, as the record set gives the row's; equal kinds 2 to 8 by value (kind 7
        // by its bytes), other equal kinds are equal.
        located.reader->seek(located.row);
        const int32_t kind = located.reader->typeKind(columns_[k].cell);
        if (kind != stored.kind) return kind < stored.kind ? -1 : 1;
        if (kind < cell_boolean || kind > cell_reference) continue;
        CellValue cell;
        readCell(*located.reader, columns_[k].cell, cell);  // kind 7 gives its bytes as kind 6
        CellValue value = stored;
        if (kind == cell_rowversion) value.kind = cell_binary;
        const int order = cell.compare(value);
        if (order != 0) return order;
    }
    return 0;
}

int SortItemOrder::compare(const SortItem& x, const SortItem& y) const {
    if (x.isRow() && y.isRow()) return compare_located_rows(*locator_, columns_, x.record(), y.record());
    if (x.isRow()) return compareRowToValues(x.record(), y.values());
    if (y.isRow()) return -compareRowToValues(y.record(), x.values());
    if (x.values().size() < columns_.size() || y.values().size() < columns_.size()) throw std::out_of_range("vector");
    for (size_t k = 0; k < columns_.size(); ++k) {
        const int order = x.values()[k].compare(y.values()[k]);
        if (order != 0) return order;
    }
    return 0;
}

void sort_record_list(ResultTreeLevel& list, IResultRowLocator& locator, const std::vector<SortColumn>& columns,
                      bool deep) {
    // std::list::sort is stable: records that compare equal keep their order.
    auto sortLevel = [&](ResultTreeLevel& level) {
        level.nodes.sort([&](const ResultRowRef& x, const ResultRowRef& y) {
            return compare_located_rows(locator, columns, x, y) < 0;
        });
    };
    sortLevel(list);
    if (!deep) return;
    // The levels below in a loop: a tree by hierarchy nests as deep as the data's chain of parents.
    std::vector<ResultTreeLevel*> levels;
    auto takeChildLists = [&](ResultTreeLevel& level) {
        for (ResultRowRef& record : level.nodes)
            if (record.children && !record.children->empty()) levels.push_back(record.children.get());
    };
    takeChildLists(list);
    while (!levels.empty()) {
        ResultTreeLevel* level = levels.back();
        levels.pop_back();
        sortLevel(*level);
        takeChildLists(*level);
    }
}

GroupRowEntry::~GroupRowEntry() {
    std::vector<std::shared_ptr<GroupRowEntry>> pending = std::move(children);
    while (!pending.empty()) {
        std::shared_ptr<GroupRowEntry> entry = std::move(pending.back());
        pending.pop_back();
        // Only an entry that goes with this reference hands its children on; it then ends with none.
        if (entry.use_count() != 1) continue;
        for (std::shared_ptr<GroupRowEntry>& child : entry->children) pending.push_back(std::move(child));
        entry->children.clear();
    }
}

}  // namespace korvane::query
