// GUID: the 16-byte identifier of classes, interfaces, categories and records, in the Windows memory layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace core {

// Data1, Data2 and Data3 are stored little-endian in memory; Data4 is eight bytes in order.
struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

// Field order: Data1, Data2, Data3, then Data4 bytewise. (Not the in-memory byte order; see bytes_less.)
constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    return false;
}

inline constexpr GUID null_guid{};

constexpr bool is_null(const GUID& g) { return g == null_guid; }

namespace detail {
consteval int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw "not a hexadecimal digit in a GUID literal";
}
consteval uint64_t hex_field(const char* s, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = v * 16 + static_cast<uint64_t>(hex_value(s[i]));
    return v;
}
}  // namespace detail

// Compile-time GUID from "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional).
template <size_t N>
consteval GUID make_guid(const char (&text)[N]) {
    const char* s = text;
    size_t length = N - 1;
    if (length == 38) {
        if (s[0] != '{' || s[37] != '}') throw "bad braces in a GUID literal";
        ++s;
        length = 36;
    }
    if (length != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID literal";
    GUID g;
    g.Data1 = static_cast<uint32_t>(detail::hex_field(s, 8));
    g.Data2 = static_cast<uint16_t>(detail::hex_field(s + 9, 4));
    g.Data3 = static_cast<uint16_t>(detail::hex_field(s + 14, 4));
    g.Data4[0] = static_cast<uint8_t>(detail::hex_field(s + 19, 2));
    g.Data4[1] = static_cast<uint8_t>(detail::hex_field(s + 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(detail::hex_field(s + 24 + 2 * i, 2));
    return g;
}

// The GUID hash of the platform's maps: the first 32-bit word.
inline uint32_t hash_guid(const GUID& g) { return g.Data1; }

struct GuidHash {
    size_t operator()(const GUID& g) const noexcept {
        // Data1 alone is the platform hash; mix in the rest for std containers.
        uint64_t h = g.Data1;
        h = h * 1000003u ^ g.Data2;
        h = h * 1000003u ^ g.Data3;
        for (uint8_t b : g.Data4) h = h * 1000003u ^ b;
        return static_cast<size_t>(h);
    }
};

}  // namespace core
