// UTF-8 encoding into a file, with a byte buffer and surrogate pairs kept across writes.
#include "platform/core/utf8_output_file_stream.h"

#include <utility>

#include "platform/core/exception.h"

namespace core {

namespace {
// Encodes UTF-16 text as UTF-8 and passes it to the file in batches. Writing pairs up surrogates
// and appends the encoded bytes to a buffer, which goes to the file when a write ends with at
// least 8192 bytes in it, or on a flush. A high surrogate at the end of one write waits for the
// next. Changing the file flushes first, because the buffered bytes belong to the previous one.
constexpr size_t utf8_hand_over_size = 8192;
bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

UTF8_OutputFileStream::UTF8_OutputFileStream(IFile* file, int /*mode*/) : file_(file) {}

UTF8_OutputFileStream::~UTF8_OutputFileStream() {
    try {
        flush();
    } catch (...) {
        // A destructor cannot report; callers that care flush or detach first.
    }
}

void UTF8_OutputFileStream::setFile(IFile* file) {
    flush();
    file_ = InterfacePtr<IFile>(file);
}

void UTF8_OutputFileStream::encode(uint32_t c) {
    if (c < 0x80) {
        bytes_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        bytes_.push_back(static_cast<char>(0xC0 | (c >> 6)));
        bytes_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes_.push_back(static_cast<char>(0xE0 | (c >> 12)));
        bytes_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        bytes_.push_back(static_cast<char>(0xF0 | (c >> 18)));
        bytes_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        bytes_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void UTF8_OutputFileStream::write(wstring_view text) {
    if (!file_) throw Exception(u"UTF-8 output stream: no file is attached");
    for (char16_t c : text) {
        if (pendingHigh_ != 0) {
            // Cleared before the pair is examined, so that c can itself become the new waiting
            // surrogate when two high ones follow each other.
            char16_t high = std::exchange(pendingHigh_, 0);
            if (is_low(c)) {
                // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
                encode(0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(c) - 0xDC00));
                continue;
            }
            // Replaces only the lone high surrogate; c has not been used yet and goes through the
            // checks below.
            encode(0xFFFD);
        }
        if (is_high(c)) {
            pendingHigh_ = c;
        } else if (is_low(c)) {
            encode(0xFFFD);
        } else {
            encode(c);
        }
    }
    // Checked once per write, so a single long text can grow the buffer well past the limit.
    if (bytes_.size() >= utf8_hand_over_size) handOver();
}

void UTF8_OutputFileStream::handOver() {
    if (bytes_.empty()) return;
    file_->write(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    // Reached only if the file accepted the bytes; after an exception they stay buffered for the
    // next hand-over.
    bytes_.clear();
}

void UTF8_OutputFileStream::flush() {
    if (!file_) return;
    // A high surrogate still waiting at a flush has lost its chance of a partner.
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        // Must come before handOver, so that the replacement character goes out with this flush.
        encode(0xFFFD);
    }
    handOver();
    file_->flush();
}

}  // namespace core
