// Line iterators over value-table pages.
#include "platform/core/line_iterator.h"

namespace core {

// Pairs a page with one of its lines and asks the page anew at each check, storing no position of
// its own.
LineIterator::LineIterator(InterfacePtr<ValueTablePage> page, InterfacePtr<ValueTableLine> line)
    : page_(std::move(page)), line_(std::move(line)) {}

LineIterator LineIterator::root(InterfacePtr<ValueTablePage> page) {
    LineIterator it(std::move(page), nullptr);
    it.root_ = true;
    return it;
}

bool LineIterator::isValid() const {
    if (!page_) return false;
    if (root_) return true;
    // Comparing addresses catches a line whose stored position now belongs to another line.
    return line_ && page_->lineAt(line_->position) == line_.get();
}

int32_t LineIterator::position() const { return !root_ && isValid() ? line_->position : -1; }

}  // namespace core
