// Wide input streams: UTF-16 text read one unit at a time, with the end marked out of band.
#pragma once

#include <cstddef>

#include "platform/core/wide_rope.h"
#include "platform/core/wstring.h"

namespace core {

// get() and peek() return a unit 0-0xFFFF, or kEnd (-1) at the end. The end is never a unit value,
// so a text that holds U+FFFF or U+0000 reads in full.
class WideInputStream {
public:
    static constexpr int kEnd = -1;

    virtual ~WideInputStream() = default;
    virtual int get() = 0;
    virtual int peek() = 0;
    bool atEnd() { return peek() == kEnd; }
};

// Reads a string (the stream keeps its own copy).
class WideStringStream : public WideInputStream {
public:
    explicit WideStringStream(wstring text) : text_(std::move(text)) {}
    int get() override { return pos_ < text_.size() ? text_[pos_++] : kEnd; }
    int peek() override { return pos_ < text_.size() ? text_[pos_] : kEnd; }
    size_t position() const { return pos_; }

private:
    wstring text_;
    size_t pos_ = 0;
};

// Reads a text it does not copy; the text must outlive the stream and stay unchanged while it is
// read.
class WideViewStream : public WideInputStream {
public:
    explicit WideViewStream(wstring_view text) : text_(text) {}
    int get() override { return pos_ < text_.size() ? text_[pos_++] : kEnd; }
    int peek() override { return pos_ < text_.size() ? text_[pos_] : kEnd; }

private:
    wstring_view text_;
    size_t pos_ = 0;
};

// Reads a rope; the rope must outlive the stream and stay unchanged while it is read.
class WideRopeStream : public WideInputStream {
public:
    explicit WideRopeStream(const WideRope& rope) : it_(rope.begin()) {}
    int get() override {
        if (it_.atEnd()) return kEnd;
        const int c = *it_;
        ++it_;
        return c;
    }
    int peek() override { return it_.atEnd() ? kEnd : *it_; }

private:
    WideRope::Iterator it_;
};

// Skips white space; the next get() returns the first other unit or the end.
void skip_spaces(WideInputStream& in);

}  // namespace core
