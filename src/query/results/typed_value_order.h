// The typed value order of two record-set cells, by which period totals compare dimension values.
#pragma once

#include <cstdint>

#include "interfaces/record_set.h"

namespace korvane::query {

// Orders the cell (x, rowX, columnX) against (y, rowY, columnY): negative, zero or positive. The
// value kinds decide first (NULL, UNDEFINED, Boolean, Numeric, Date, String, Binary, 7, Reference,
// 9); equal kinds compare Booleans, decimals, dates, strings without regard to letter case and
// references; every other kind (binaries included) is equal to its own kind. Each reader is moved
// to its row before each read, so x and y may be one reader. Unlike the order of result rows,
// binaries do not compare their bytes here.
int typed_value_order(IRecordReader* x, int32_t rowX, int32_t columnX, IRecordReader* y,
                      int32_t rowY, int32_t columnY);

}  // namespace korvane::query
