// Turns the storage columns of one result item (a type column, value columns, the table number and
// id of a reference to any table) back into the one value that the caller's result holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/date_converter.h"
#include "interfaces/record_set.h"
#include "platform/core/date.h"

namespace korvane {

// The kind of a record-buffer value type: 1 UNDEFINED, 2 BOOLEAN, 3 and 17 NUMERIC, 4 DATETIME,
// 5 STRING, 6, 16 and 18 BINARY, 7 ROWVERSION, 8, 10 and 12 REF, 9 kind 9; anything else 0.
int32_t kindOfValueType(int32_t valueType);

// Where the value of each kind of a composite item lies.
struct ResultKindColumn {
    int32_t column = -1;  // -1: the kind has no column
    bool refAny = false;  // the table number is in the column, the record id in the next
};
using ResultKindMap = std::array<ResultKindColumn, 10>;  // indexed by kind 1 to 9

struct ResultItemLayout {
    // Per storage column of the row: the columns from it to the end of its item.
    const std::vector<int32_t>* columnCounts = nullptr;
    const ResultKindMap* kindMap = nullptr;  // for an item with a type column
    uint32_t tableNumber = 0;                // the table a plain reference column points to
    // The connection's date converter (dateFromEngine); null leaves dates as they are.
    IDateConverter* dates = nullptr;
};

// Writes exactly one value (NULL when a column is missing or inconsistent) of the item that starts
// at the column into the writer's current column.
void storeResultValue(IRecordReader& reader, int32_t column, const ResultItemLayout& layout, IRecordWriter& writer);

}  // namespace korvane
