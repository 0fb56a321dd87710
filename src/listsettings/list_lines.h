// The lines of a flat list shown by a table control: which line a link leads to.
#pragma once

#include <cstdint>
#include <vector>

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

// The position of the item that is `line` in `items` (items are their lines' bookmarks), or -1.
template <class Item>
int32_t line_index(const std::vector<core::InterfacePtr<Item>>& items, core::IK5Bookmark* line) {
    for (size_t i = 0; i < items.size(); ++i)
        if (static_cast<core::IK5Bookmark*>(items[i].get()) == line) return static_cast<int32_t>(i);
    return -1;
}

// The bookmark of item `index`, or null outside the items.
template <class Item>
core::InterfacePtr<core::IK5Bookmark> line_bookmark(const std::vector<core::InterfacePtr<Item>>& items, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return nullptr;
    return core::InterfacePtr<core::IK5Bookmark>(items[static_cast<size_t>(index)].get());
}

// The bookmark that `link` leads to from `line` (null: from no line); null when it leads nowhere
// or `line` is none of the items.
template <class Item>
core::InterfacePtr<core::IK5Bookmark> linked_bookmark(const std::vector<core::InterfacePtr<Item>>& items,
                                                      core::IK5Bookmark* line, core::LinkType link) {
    const int32_t index = line == nullptr ? -1 : line_index(items, line);
    if (line != nullptr && index < 0) return nullptr;
    return line_bookmark(items, linked_line_index(index, static_cast<int32_t>(items.size()), link));
}

// The line information of a flat list: no level, no parent, the line itself as its bookmark.
inline void flat_line_info(core::IK5Bookmark* line, core::LineInfo& out) {
    out.index = 0;
    out.level = 0;
    out.parent = nullptr;
    out.bookmark = core::InterfacePtr<core::IK5Bookmark>(line);
}

}  // namespace korvane
