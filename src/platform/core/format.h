// The typed formatter of message texts, and the plain number-to-text helpers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/core/wstring.h"

namespace core {

// One argument of a format: a typed value, never raw memory. Strings are held by view, so an
// argument lives no longer than the call it is passed to.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Utf8, Pointer };

    FormatArg(int v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(double v) : kind_(Kind::Real), d_(v) {}
    FormatArg(const char16_t* s) : kind_(Kind::Text), text_(s ? wstring_view(s) : wstring_view()) {}
    FormatArg(wstring_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const wstring& s) : kind_(Kind::Text), text_(s) {}
    // Narrow text is taken as UTF-8 (invalid bytes print as U+FFFD).
    FormatArg(const char* s) : kind_(Kind::Utf8), utf8_(s ? std::string_view(s) : std::string_view()) {}
    FormatArg(std::string_view s) : kind_(Kind::Utf8), utf8_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Utf8), utf8_(s) {}
    FormatArg(const void* p) : kind_(Kind::Pointer), p_(p) {}
    // A bool would silently become a number or a pointer; say what is meant instead.
    FormatArg(bool) = delete;

    Kind kind() const { return kind_; }
    int64_t asSigned() const { return i_; }
    uint64_t asUnsigned() const { return u_; }
    double asReal() const { return d_; }
    wstring_view asText() const { return text_; }
    std::string_view asUtf8() const { return utf8_; }
    const void* asPointer() const { return p_; }

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
        const void* p_;
    };
    wstring_view text_;
    std::string_view utf8_;
};

// Writes `pattern` with its printf-like placeholders replaced by the arguments, in order.
// The pattern is only read, never handed to printf, and no placeholder can reach past the
// arguments given. The rules:
//   - a placeholder is % [flags -0+ #space] [width] [.precision] [length hh h l ll L q j z t I64]
//     conversion, with the conversions d i u x X o c s S p f F e E g G; "%%" writes one '%';
//   - each placeholder takes the next argument; a placeholder without one writes nothing;
//     arguments left over are ignored;
//   - an argument is written by its value whatever the conversion expects: a number under %s is
//     written in decimal, a text under %d is written as the text, a negative number under %u keeps
//     its sign. Under %x, %X and %o a negative number is written as its two's complement in 32 bits
//     (64 with ll, I64, j; 16 with h; 8 with hh), as printf-style patterns expect;
//   - %c writes the UTF-16 unit of a number (U+FFFD outside 0-0xFFFF), or the text of a text;
//   - an unknown conversion, '*' or a '%' at the end is written as it stands;
//   - width and precision are capped at 1024, so no pattern can ask for a huge output.
wstring format(wstring_view pattern, std::span<const FormatArg> args);
inline wstring format(wstring_view pattern, std::initializer_list<FormatArg> args) {
    return format(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}
inline wstring format(wstring_view pattern) { return format(pattern, std::span<const FormatArg>()); }

// Decimal text of a number ("-12", "7").
wstring decimal(int64_t value);
wstring decimal(uint64_t value);
inline wstring decimal(int value) { return decimal(static_cast<int64_t>(value)); }
inline wstring decimal(unsigned value) { return decimal(static_cast<uint64_t>(value)); }
inline wstring decimal(long long value) { return decimal(static_cast<int64_t>(value)); }
inline wstring decimal(unsigned long long value) { return decimal(static_cast<uint64_t>(value)); }
// Decimal, zero-padded to at least `digits` digits and written in full when wider ("%03u").
wstring zero_padded(uint64_t value, int digits);
// Hexadecimal, zero-padded to at least `digits` digits ("%02X" and "%02x").
wstring hex(uint64_t value, int digits = 1, bool upperCase = true);

}  // namespace core
