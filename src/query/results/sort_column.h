// One column of the order of selection rows and stored value lists: the records of a result's
// ORDER BY entries (`QueryResultData::groupEntries`) have this form.
#pragma once

#include <cstdint>

namespace korvane::query {

struct SortColumn {
    int32_t grouping = -1;     // the grouping that covers the entry; not used by the comparisons
    int32_t rowSetIndex = -1;  // -1: the column has no cell in the result
    int32_t cell = -1;
    uint32_t flags = 0;     // bit 0: descending
    bool reversed = false;  // the column's values order against their natural order

    bool descending() const { return (flags & 1u) != 0; }
};

}  // namespace korvane::query
