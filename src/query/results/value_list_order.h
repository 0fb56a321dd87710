// The values of a grouping row's key cells and their order, by which a grouping indexes its rows;
// and the copy of one record-set row into a record writer.
#pragma once

#include <cstdint>
#include <vector>

#include "query/compiler/result_tree.h"

namespace korvane {
class IRecordReader;
class IRecordWriter;
}  // namespace korvane

namespace korvane::query {

// The key values of one grouping row: 0, or 2 for a total by hierarchy, and one cell per key cell.
struct GroupValueCells {
    uint32_t listKind = 0;
    std::vector<CellValue> values;
};

// Strict order: listKind (unsigned), then the number of cells, then the cells pairwise.
bool value_list_less(const GroupValueCells& a, const GroupValueCells& b);

struct ValueListLess {
    bool operator()(const GroupValueCells& a, const GroupValueCells& b) const { return value_list_less(a, b); }
};

// Moves the reader to `row`, copies its every column into the writer's current row and ends that
// row (a reader without columns still ends one empty row).
void transfer_rows(IRecordReader& reader, IRecordWriter& writer, int32_t row);

}  // namespace korvane::query
