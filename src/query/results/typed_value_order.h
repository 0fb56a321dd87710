// The typed value order of two record-set cells, by which period totals compare dimension values.
#pragma once

#include <cstdint>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/wstring.h"

namespace korvane::query {

// Orders the cell (x, rowX, columnX) against (y, rowY, columnY): negative, zero or positive. The
// value kinds decide first (NULL, UNDEFINED, Boolean, Numeric, Date, String, Binary, 7, Reference,
// 9); equal kinds compare Booleans, decimals, dates, strings without regard to letter case and
// references; every other kind (binaries included) is equal to its own kind. Each reader is moved
// to its row before each read, so x and y may be one reader. Unlike the order of result rows,
// binaries do not compare their bytes here.
int typed_value_order(IRecordReader* x, int32_t rowX, int32_t columnX, IRecordReader* y, int32_t rowY, int32_t columnY);

// A cell read once for the typed value order: its kind and, for the kinds whose values compare,
// its value (the zero value of its kind when it cannot be read).
struct TypedCell {
    int32_t kind = cell_null;
    bool boolean = false;
    core::Numeric number;
    core::Date date;
    core::wstring text;
    TableRecordRef ref;
};

// Reads the cell at `column` of the reader's current row, reusing the buffers of `cell`.
void read_typed_cell(IRecordReader* source, int32_t column, TypedCell& cell);

// The typed value order of two cells read before: the same as of the cells they were read from.
int typed_cell_order(const TypedCell& x, const TypedCell& y);

}  // namespace korvane::query
