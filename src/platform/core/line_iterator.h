// core::LineIterator: a position on a value table's page that follows its line.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/value_table_line.h"
#include "platform/core/value_table_page.h"

namespace core {

// A flag and two counted references (the page and the line). The root iterator of a page (flag
// set, no line) stands for the page itself, the level above its lines. A line iterator stays with
// its line through inserts, moves and sorts; once the line leaves the page it is invalid and its
// position -1. Copyable; equal when flag and both references are.
class LineIterator {
public:
    LineIterator() = default;
    LineIterator(InterfacePtr<ValueTablePage> page, InterfacePtr<ValueTableLine> line);
    static LineIterator root(InterfacePtr<ValueTablePage> page);

    bool isRoot() const { return root_; }
    // The root of a page, or a line still on its page.
    bool isValid() const;
    // The line's position on its page; -1 for the root, an empty iterator or a detached line.
    int32_t position() const;
    ValueTablePage* page() const { return page_.get(); }
    ValueTableLine* line() const { return line_.get(); }

    friend bool operator==(const LineIterator& a, const LineIterator& b) {
        return a.root_ == b.root_ && a.page_.get() == b.page_.get() && a.line_.get() == b.line_.get();
    }

private:
    bool root_ = false;
    InterfacePtr<ValueTablePage> page_;
    InterfacePtr<ValueTableLine> line_;
};

}  // namespace core
