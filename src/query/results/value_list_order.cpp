// The order of grouping-row key values and the copy of one row between record sets.
#include "query/results/value_list_order.h"

#include "interfaces/record_set.h"

namespace korvane::query {

bool value_list_less(const GroupValueCells& a, const GroupValueCells& b) {
    if (a.listKind != b.listKind) return a.listKind < b.listKind;
    if (a.values.size() != b.values.size()) return a.values.size() < b.values.size();
    for (size_t i = 0; i < a.values.size(); ++i) {
        const int order = a.values[i].compare(b.values[i]);
        if (order != 0) return order < 0;
    }
    return false;
}

void transfer_rows(IRecordReader& reader, IRecordWriter& writer, int32_t row) {
    reader.seek(row);
    const int32_t columns = reader.columnCount();
    for (int32_t column = 0; column < columns; ++column) writer.copyValue(&reader, column, 0);
    writer.endRow();
}

}  // namespace korvane::query
