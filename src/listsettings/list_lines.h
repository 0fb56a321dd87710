// The lines of a flat list shown by a table control: which line a link leads to.
#pragma once

#include <cstdint>

#include "platform/core/data_source_interfaces.h"

namespace korvane {

// The index of the line that `link` leads to from line `index` of `count` lines (index -1: from no
// line, where First and Last lead to the ends); -1 when it leads nowhere.
constexpr int32_t linked_line_index(int32_t index, int32_t count, core::LinkType link) {
    int32_t target = -1;
    if (index < 0) {
        if (link == core::LinkType::First) target = 0;
        if (link == core::LinkType::Last) target = count - 1;
    } else if (link == core::LinkType::Previous) {
        target = index - 1;
    } else if (link == core::LinkType::Next) {
        target = index + 1;
    } else if (link == core::LinkType::Same) {
        target = index;
    }
    return target >= 0 && target < count ? target : -1;
}

}  // namespace korvane
