// GUID text forms. Every form is fixed here once, because stored entry names depend on them.
#include "platform/core/guid_text.h"

#include <cstring>

#include "platform/core/char_class.h"

namespace core {

namespace {

// Converts GUIDs to text and back in two digit orders that must not be mixed. The forms made by
// `dashed` print each field as a number, high digit first, while the storage form prints the bytes
// as guid_to_bytes lays them out, so its first three fields appear with their bytes reversed. Both
// parsers check the length before read_hex indexes the text, and return nothing for malformed
// input. Output is in upper case.
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Starts at the highest digit: 0x1A with 4 digits is shifted by 12, 8, 4 and 0 and gives "001A".
// Bits above the requested digits are dropped.
void put_hex(wstring& out, uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

// Reads `digits` hex digits at `text[pos]`; false when any is not a hex digit.
bool read_hex(wstring_view text, size_t pos, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        // There is no bounds check here; the callers have already fixed the length of the text.
        const int v = xdigit(text[pos + i]);
        if (v < 0) return false;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

wstring dashed(const GUID& g, bool braces, bool dashes) {
    wstring out;
    // 32 digits, 4 dashes and 2 braces.
    out.reserve(38);
    if (braces) out.push_back(u'{');
    put_hex(out, g.Data1, 8);
    if (dashes) out.push_back(u'-');
    put_hex(out, g.Data2, 4);
    if (dashes) out.push_back(u'-');
    put_hex(out, g.Data3, 4);
    if (dashes) out.push_back(u'-');
    put_hex(out, g.Data4[0], 2);
    put_hex(out, g.Data4[1], 2);
    if (dashes) out.push_back(u'-');
    for (int i = 2; i < 8; ++i) put_hex(out, g.Data4[i], 2);
    if (braces) out.push_back(u'}');
    return out;
}

}  // namespace

wstring to_string(const GUID& g) { return dashed(g, true, true); }

wstring to_string_unbraced(const GUID& g) { return dashed(g, false, true); }

// from_string does not accept this form. from_storage_hex does accept its length, but would read
// the digits in the other byte order.
wstring to_compact_string(const GUID& g) { return dashed(g, false, false); }

// A Data1 of 0x01020304 begins the text with "04030201".
wstring to_storage_hex(const GUID& g) {
    uint8_t bytes[16];
    guid_to_bytes(g, bytes);
    wstring out;
    out.reserve(32);
    for (uint8_t b : bytes) put_hex(out, b, 2);
    return out;
}

std::optional<GUID> from_string(wstring_view text) {
    if (text.size() == 38) {
        if (text.front() != u'{' || text.back() != u'}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-') return std::nullopt;
    uint64_t d1, d2, d3, d4a, d4b;
    if (!read_hex(text, 0, 8, d1) || !read_hex(text, 9, 4, d2) || !read_hex(text, 14, 4, d3) ||
        !read_hex(text, 19, 4, d4a) || !read_hex(text, 24, 12, d4b))
        return std::nullopt;
    GUID g;
    g.Data1 = static_cast<uint32_t>(d1);
    g.Data2 = static_cast<uint16_t>(d2);
    g.Data3 = static_cast<uint16_t>(d3);
    // The fourth group holds two bytes, high one first: AB12 gives 0xAB and 0x12.
    g.Data4[0] = static_cast<uint8_t>(d4a >> 8);
    g.Data4[1] = static_cast<uint8_t>(d4a);
    // The shift runs from 40 down to 0, so the leftmost pair of digits becomes Data4[2].
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(d4b >> (40 - 8 * i));
    return g;
}

std::optional<GUID> from_storage_hex(wstring_view text) {
    if (text.size() != 32) return std::nullopt;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        uint64_t v;
        if (!read_hex(text, 2 * static_cast<size_t>(i), 2, v)) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(v);
    }
    return guid_from_bytes(bytes);
}

// Explicit shifts give little-endian fields whatever the byte order of the machine.
void guid_to_bytes(const GUID& g, uint8_t out[16]) {
    out[0] = static_cast<uint8_t>(g.Data1);
    out[1] = static_cast<uint8_t>(g.Data1 >> 8);
    out[2] = static_cast<uint8_t>(g.Data1 >> 16);
    out[3] = static_cast<uint8_t>(g.Data1 >> 24);
    out[4] = static_cast<uint8_t>(g.Data2);
    out[5] = static_cast<uint8_t>(g.Data2 >> 8);
    out[6] = static_cast<uint8_t>(g.Data3);
    out[7] = static_cast<uint8_t>(g.Data3 >> 8);
    std::memcpy(out + 8, g.Data4, 8);
}

GUID guid_from_bytes(const uint8_t bytes[16]) {
    GUID g;
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    g.Data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    g.Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    g.Data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    std::memcpy(g.Data4, bytes + 8, 8);
    return g;
}

// Orders by stored bytes, unlike operator<: a Data1 of 0x100 starts with byte 00 and sorts before
// a Data1 of 1, which starts with 01.
bool bytes_less(const GUID& a, const GUID& b) {
    uint8_t x[16], y[16];
    guid_to_bytes(a, x);
    guid_to_bytes(b, y);
    return std::memcmp(x, y, 16) < 0;
}

}  // namespace core
