// The rows of one level of a value table: order, positions, detaching, sorting and grouping.
#include "platform/core/value_table_page.h"

#include <algorithm>
#include <cassert>

#include "platform/core/data_source_interfaces.h"

namespace core {

// Keeps a level's lines in a vector and each line's stored position in step with it: every change
// of order renumbers from the first place it touched. Lines that leave are detached, as others may
// still hold them. Inserting sets the position but not the owner, which the caller has to set.
ValueTablePage::~ValueTablePage() {
    for (auto& line : lines_) detach(*line);
}

void ValueTablePage::detach(ValueTableLine& line) {
    line.owner = nullptr;
    line.position = -1;
}

ValueTableLine* ValueTablePage::lineAt(int32_t index) const {
    if (index < 0 || index >= count()) return nullptr;
    return lines_[static_cast<size_t>(index)].get();
}

ValueTableLine* ValueTablePage::find(const IK5Bookmark* bookmark) const {
    if (bookmark == nullptr) return nullptr;
    // Compares addresses, not contents, since a line is its own bookmark.
    for (const auto& line : lines_)
        if (static_cast<const IK5Bookmark*>(line.get()) == bookmark) return line.get();
    return nullptr;
}

void ValueTablePage::renumber(size_t from) {
    for (size_t i = from; i < lines_.size(); ++i) lines_[i]->position = static_cast<int32_t>(i);
}

void ValueTablePage::insert(int32_t index, InterfacePtr<ValueTableLine> line) {
    assert(index >= 0 && index <= count() && line);
    lines_.insert(lines_.begin() + index, std::move(line));
    renumber(static_cast<size_t>(index));
}

InterfacePtr<ValueTableLine> ValueTablePage::remove(int32_t index) {
    assert(index >= 0 && index < count());
    // This counted copy keeps the line alive through the erase, so that it can still be detached
    // and returned.
    InterfacePtr<ValueTableLine> line = lines_[static_cast<size_t>(index)];
    lines_.erase(lines_.begin() + index);
    detach(*line);
    renumber(static_cast<size_t>(index));
    return line;
}

void ValueTablePage::move(int32_t index, int32_t target) {
    assert(index >= 0 && index < count() && target >= 0 && target < count());
    if (index == target) return;
    InterfacePtr<ValueTableLine> line = lines_[static_cast<size_t>(index)];
    // The target is the place after removal. Moving 1 to 3 in A B C D leaves A C D, then gives A C
    // D B; positions before the smaller index stay right.
    lines_.erase(lines_.begin() + index);
    lines_.insert(lines_.begin() + target, line);
    renumber(static_cast<size_t>(std::min(index, target)));
}

void ValueTablePage::clear() {
    for (auto& line : lines_) detach(*line);
    lines_.clear();
}

void ValueTablePage::sort(const std::function<bool(const ValueTableLine&, const ValueTableLine&)>& less) {
    // The order must be strict: less has to answer false for equal lines. Only the pointers move,
    // so row objects held elsewhere stay valid.
    std::stable_sort(lines_.begin(), lines_.end(), [&](const auto& a, const auto& b) { return less(*a, *b); });
    renumber(0);
}

void ValueTablePage::groupBy(const std::vector<size_t>& groupCells, const std::vector<size_t>& totalCells) {
    std::vector<InterfacePtr<ValueTableLine>> kept;
    for (auto& line : lines_) {
        // Rows (A,2), (B,5), (A,3) grouped by the first cell and totalled on the second become
        // (A,5), (B,5). With no group cells, all lines fall into the first. Cell indexes are not
        // checked, so they must exist in every line.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& k) {
            for (size_t g : groupCells)
                if (!(k->cells[g] == line->cells[g])) return false;
            return true;
        });
        if (same == kept.end()) {
            // Done even for a group of one line, so that totals are numbers throughout.
            for (size_t t : totalCells) line->cells[t] = Value(line->cells[t].toNumeric());
            kept.push_back(line);
            continue;
        }
        for (size_t t : totalCells)
            (*same)->cells[t] = Value((*same)->cells[t].toNumeric() + line->cells[t].toNumeric());
        detach(*line);
    }
    lines_ = std::move(kept);
    renumber(0);
}

}  // namespace core
