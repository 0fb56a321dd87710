// UTF-8 decoding from a file in byte blocks, strict about malformed sequences, with a sequence or
// a surrogate pair allowed to straddle block and call boundaries.
#include "platform/core/utf8_input_file_stream.h"

#include <string>

#include "platform/core/exception.h"

namespace core {

namespace {
// Decodes a file's UTF-8 bytes into UTF-16 units. A read asks for one code point at a time, which
// takes single bytes from a block that is refilled from the file when it runs out. The block, the
// position in it and a waiting low surrogate persist between calls, so neither a sequence nor a
// pair has to fit one block or one buffer. Because whole blocks are fetched, the file's own
// position can run ahead of the text handed out.
constexpr size_t byte_block = 4096;
// Lies above 0x10FFFF, so it cannot be mistaken for a decoded character.
constexpr uint32_t end_of_text = UINT32_MAX;
}  // namespace

UTF8_InputFileStream::UTF8_InputFileStream(IFile* file, int /*mode*/) : file_(file) {}

void UTF8_InputFileStream::setFile(IFile* file) {
    file_ = InterfacePtr<IFile>(file);
    bytes_.clear();
    at_ = 0;
    offset_ = 0;
    started_ = false;
    ended_ = false;
    pendingLow_ = 0;
}

bool UTF8_InputFileStream::fillBytes() {
    if (ended_ || !file_) return false;
    // Counts the block about to be replaced, so that offset_ + at_ remains the position since
    // reading began: after one full block, at_ 2 means byte 4098.
    offset_ += bytes_.size();
    bytes_.resize(byte_block);
    uint32_t n = file_->read(bytes_.data(), static_cast<uint32_t>(byte_block));
    bytes_.resize(n);
    at_ = 0;
    if (n == 0) ended_ = true;
    return n != 0;
}

int UTF8_InputFileStream::nextByte() {
    if (at_ >= bytes_.size() && !fillBytes()) return -1;
    return bytes_[at_++];
}

uint32_t UTF8_InputFileStream::decodeOne() {
    if (!started_) {
        started_ = true;
        // Skip a byte-order mark: first make sure the first three bytes sit in one block.
        if (at_ >= bytes_.size()) fillBytes();
        while (bytes_.size() - at_ < 3 && !ended_) {
            // Make sure the first three bytes are in one block.
            std::vector<uint8_t> kept(bytes_.begin() + static_cast<long>(at_), bytes_.end());
            const bool more = fillBytes();
            // fillBytes has just counted the kept bytes as consumed, but they go back to the
            // front. With a first read of 2 bytes, offset_ goes from 0 to 2 and back to 0. They
            // are put back at the end of the file too, so a text shorter than three bytes is not
            // lost.
            offset_ -= kept.size();
            bytes_.insert(bytes_.begin(), kept.begin(), kept.end());
            at_ = 0;
            if (!more) break;
        }
        if (bytes_.size() - at_ >= 3 && bytes_[at_] == 0xEF && bytes_[at_ + 1] == 0xBB && bytes_[at_ + 2] == 0xBF)
            at_ += 3;
    }
    // Taken before the first byte is read, so an error names the start of the bad sequence, not
    // the byte that broke it.
    const uint64_t start = offset_ + at_;
    auto invalid = [start]() -> uint32_t {
        throw Exception(ascii_to_wide("invalid UTF-8 text at byte " + std::to_string(start)));
    };
    int b = nextByte();
    if (b < 0) return end_of_text;
    if (b < 0x80) return static_cast<uint32_t>(b);
    int extra;
    uint32_t c;
    uint32_t minimum;
    if ((b & 0xE0) == 0xC0) {
        extra = 1, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, c = b & 0x07, minimum = 0x10000;
    } else {
        return invalid();
    }
    for (int k = 0; k < extra; ++k) {
        int cont = nextByte();
        if (cont < 0 || (cont & 0xC0) != 0x80) return invalid();
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (static_cast<uint32_t>(cont) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return invalid();
    return c;
}

size_t UTF8_InputFileStream::read(char16_t* buffer, size_t capacity) {
    size_t n = 0;
    // Zero can stand for "nothing waiting" because a low surrogate is never below 0xDC00.
    if (n < capacity && pendingLow_ != 0) {
        buffer[n++] = pendingLow_;
        pendingLow_ = 0;
    }
    while (n < capacity) {
        uint32_t c = decodeOne();
        if (c == end_of_text) break;
        if (c < 0x10000) {
            buffer[n++] = static_cast<char16_t>(c);
            continue;
        }
        // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
        c -= 0x10000;
        buffer[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
        const char16_t low = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        if (n < capacity) {
            buffer[n++] = low;
        } else {
            pendingLow_ = low;  // handed out first by the next call
        }
    }
    return n;
}

int UTF8_InputFileStream::get() {
    char16_t c;
    return read(&c, 1) == 1 ? c : -1;
}

}  // namespace core
