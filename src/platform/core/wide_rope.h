// A wide rope: UTF-16 text built by appending pieces, read from the start without joining them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/wstring.h"

namespace core {

// Statement texts and batches are built piece by piece and can be long; the rope keeps the pieces
// and joins them only when asked.
class WideRope {
public:
    // Reads the rope one unit at a time from the start.
    class Iterator {
    public:
        Iterator() = default;
        bool atEnd() const { return rope_ == nullptr || piece_ >= rope_->pieces_.size(); }
        char16_t operator*() const { return rope_->pieces_[piece_][offset_]; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const;

    private:
        friend class WideRope;
        Iterator(const WideRope* rope, size_t piece) : rope_(rope), piece_(piece) {}
        const WideRope* rope_ = nullptr;
        size_t piece_ = 0;
        size_t offset_ = 0;
    };

    WideRope() = default;
    explicit WideRope(wstring_view text) { append(text); }

    WideRope& append(wstring_view text);
    WideRope& append(char16_t c) { return append(wstring_view(&c, 1)); }
    WideRope& append(const WideRope& other);
    WideRope& operator+=(wstring_view text) { return append(text); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, pieces_.size()); }

    wstring str() const;

private:
    std::vector<wstring> pieces_;  // never an empty piece, so an iterator always stands on a unit
    size_t size_ = 0;
};

}  // namespace core
