// core::ValueTablePage: one level of a value table's rows, the lines in order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/value_table_line.h"

namespace core {

class IK5Bookmark;

// The lines of one level in order, each knowing its position here. A flat table has one page, its
// rows. A line that leaves the page is detached: position -1 and no owning table. Counted, so
// that line iterators can hold the page they walk.
class ValueTablePage final : public Implements<IUnknown> {
public:
    ~ValueTablePage() override;

    int32_t count() const { return static_cast<int32_t>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    // Null outside 0..count-1.
    ValueTableLine* lineAt(int32_t index) const;
    const std::vector<InterfacePtr<ValueTableLine>>& lines() const { return lines_; }
    // The line of this page whose bookmark is `bookmark`, or null.
    ValueTableLine* find(const IK5Bookmark* bookmark) const;

    // index in 0..count.
    void insert(int32_t index, InterfacePtr<ValueTableLine> line);
    // index in 0..count-1; the line is detached and handed back.
    InterfacePtr<ValueTableLine> remove(int32_t index);
    // Both in 0..count-1.
    void move(int32_t index, int32_t target);
    // Detaches every line.
    void clear();
    // Stable.
    void sort(const std::function<bool(const ValueTableLine&, const ValueTableLine&)>& less);
    // Lines equal in the group cells become the first of them, whose total cells hold the sums
    // of the group's (as numbers); the other lines are detached.
    void groupBy(const std::vector<size_t>& groupCells, const std::vector<size_t>& totalCells);

private:
    void renumber(size_t from);
    static void detach(ValueTableLine& line);

    std::vector<InterfacePtr<ValueTableLine>> lines_;
};

}  // namespace core
