// UTF-8 ⇄ UTF-16 conversion, strict on input and total on output.
#include "platform/core/wstring.h"

#include "platform/core/exception.h"
#include "platform/core/utf8_append.h"

namespace core {

std::string to_utf8(wstring_view text) {
    std::string out;
    append_utf8(text, out);
    return out;
}

// Adds to what `out` already holds and converts in two passes: the leading ASCII run is copied in
// one go, then the loop at `ascii` takes the rest unit by unit.
void append_utf8(wstring_view text, std::string& out) {
    // A run of ASCII first, byte for byte without growing the string at every unit (most texts
    // are ASCII all through).
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    const size_t start = out.size();
    // A lower bound only: every unit yields at least one byte, but a unit from 0x800 up yields
    // three, so the push_back calls below may still grow the string.
    out.reserve(start + text.size());
    out.resize(start + ascii);
    char* to = out.data() + start;
    for (size_t i = 0; i < ascii; ++i) to[i] = static_cast<char>(text[i]);
    for (size_t i = ascii; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The units D83D DE00 give 0x3D << 10 = 0xF400, plus 0x200, plus 0x10000 = U+1F600.
            // The extra ++i then steps over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Covers a high surrogate at the end of the text or before a unit that is no low
            // surrogate. Just this one unit is replaced; the next is converted on its own.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

namespace {
[[noreturn]] void invalid_utf8(size_t offset) {
    throw Exception(ascii_to_wide("invalid UTF-8 text at byte " + std::to_string(offset)));
}
}  // namespace

// Each round decodes one character. Errors name `start`, the offset of its first byte, even when a
// later byte is the bad one.
wstring from_utf8(std::string_view text) {
    wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        uint8_t b = static_cast<uint8_t>(text[i++]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        int extra;
        uint32_t c;
        uint32_t minimum;
        if ((b & 0xE0) == 0xC0) {
            // `minimum` is the smallest code point that needs this length. It exposes overlong
            // forms: C0 80 decodes to 0, below 0x80, and is refused.
            extra = 1, c = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            // Lead bytes F5 to F7 pass here; the range check after the loop refuses them, as F5 80
            // 80 80 gives 0x140000.
            extra = 3, c = b & 0x07, minimum = 0x10000;
        } else {
            invalid_utf8(start);
        }
        for (int k = 0; k < extra; ++k) {
            if (i >= text.size()) invalid_utf8(start);
            uint8_t cont = static_cast<uint8_t>(text[i++]);
            if ((cont & 0xC0) != 0x80) invalid_utf8(start);
            c = (c << 6) | (cont & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) invalid_utf8(start);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Widens each char by itself, with no decoding or check, so the caller must pass ASCII.
wstring ascii_to_wide(std::string_view ascii) { return wstring(ascii.begin(), ascii.end()); }

}  // namespace core
