// The wide rope: appended pieces, iterated in order, joined on demand.
#include "platform/core/wide_rope.h"

#include <cassert>

namespace core {

namespace {
// A piece that small pieces are still appended to is at most this long (units).
constexpr size_t max_joined_piece = 4096;
}  // namespace

WideRope::Iterator& WideRope::Iterator::operator++() {
    assert(!atEnd());
    if (++offset_ >= rope_->pieces_[piece_].size()) {
        ++piece_;
        offset_ = 0;
    }
    return *this;
}

bool WideRope::Iterator::operator==(const Iterator& other) const {
    if (atEnd() || other.atEnd()) return atEnd() == other.atEnd();
    return rope_ == other.rope_ && piece_ == other.piece_ && offset_ == other.offset_;
}

WideRope& WideRope::append(wstring_view text) {
    if (text.empty()) return *this;
    // Small pieces go into the last one, so a rope built a character at a time stays compact; a
    // piece grown large takes no more, so a long text is never moved again by the small pieces
    // after it (each move of a growing string may leave twice its length allocated).
    if (!pieces_.empty() && pieces_.back().size() < max_joined_piece &&
        (text.size() < 256 || pieces_.back().size() < 256)) {
        pieces_.back().append(text);
    } else {
        pieces_.emplace_back(text);
    }
    size_ += text.size();
    return *this;
}

WideRope& WideRope::append(const WideRope& other) {
    if (&other == this) {
        const wstring copy = other.str();
        return append(copy);
    }
    for (const wstring& piece : other.pieces_) append(piece);
    return *this;
}

void WideRope::clear() {
    pieces_.clear();
    size_ = 0;
}

wstring WideRope::str() const {
    wstring out;
    out.reserve(size_);
    for (const wstring& piece : pieces_) out.append(piece);
    return out;
}

}  // namespace core
