// core::Numeric: the platform's exact decimal number (38 significant digits, no binary floating point).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/exception.h"
#include "platform/core/wstring.h"

namespace core {

// An arithmetic error of core::Numeric, with its code:
//   1 division by zero, 2 overflow (more than 38 digits before the point), 3 text that is not a
//   number, 4 a value out of the range of the integer it is converted to, 5 a bad argument.
class NumericException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{3F0C8A51-62D4-4E0B-9B77-5C1E2A9D4F06}");

    enum Code : int {
        division_by_zero = 1,
        overflow = 2,
        bad_text = 3,
        out_of_range = 4,
        bad_argument = 5,
    };

    NumericException(int code, wstring text);

    int code() const { return code_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<NumericException>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<NumericException, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    int code_;
};

// A decimal value coefficient × 10^-scale, with |coefficient| < 10^38 and 0 <= scale <= 38.
//
// Addition, subtraction, multiplication and comparison are exact whenever the exact result has at
// most 38 significant digits. When a result has more, the digits after the decimal point are rounded
// half away from zero until it fits; when the digits before the point alone exceed 38, the operation
// raises NumericException (overflow) instead of wrapping. Division gives the quotient rounded half
// away from zero to `division_scale` decimals (fewer when the integer part leaves less room).
//
// Equal values compare equal whatever their scale (1.5 == 1.50); the text form is canonical (no
// trailing zeros after the point, no "-0"), so equal values always print the same text.
//
// Stable forms for storage (they will not change, since stored files depend on them):
//   - the text form: toString()/toAscii(), read by fromString()/fromAscii();
//   - the sort key: toSortKey()/fromSortKey(), a byte string whose bytewise (memcmp) order is the
//     numeric order, so it can serve as a BLOB index key.
class Numeric {
public:
    static constexpr int max_digits = 38;
    static constexpr int max_scale = 38;
    static constexpr int division_scale = 20;

    constexpr Numeric() = default;

    // Every built-in integer converts exactly (bool excepted, to keep `Numeric(flag)` an error).
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr Numeric(T value) : Numeric(static_cast<__int128>(value), 0) {}

    // units × 10^-scale, e.g. fromScaled(12345, 2) == 123.45. scale must be 0..38.
    static Numeric fromScaled(int64_t units, int scale);

    // Text: an optional sign, digits with at most one ".", at least one digit ("1.", ".5", "-0.25").
    // No blanks, exponents, grouping or locale commas. Raises NumericException (bad_text) otherwise,
    // and (overflow) for more than 38 significant digits.
    static Numeric fromString(wstring_view text);
    static Numeric fromAscii(std::string_view text);
    static Numeric fromText(wstring_view text) { return fromString(text); }
    // The canonical text: "-" only for negative values, "." only when there is a fraction.
    wstring toString() const;
    std::string toAscii() const;
    wstring toText() const { return toString(); }

    std::string toSortKey() const;
    static Numeric fromSortKey(std::string_view key);  // raises NumericException (bad_text)

    // Sums of two values at one scale whose coefficients fit 64 bits (nearly every amount) are
    // taken inline: one compare of the forms (`match_`) and one 64-bit add with an overflow test,
    // since totals are hot loops. Anything else goes to the exact slow path with copies of its
    // operands (a running total never has its address taken, so it stays in registers). The results
    // are the slow path's.
    friend Numeric operator+(const Numeric& a, const Numeric& b) {
        int64_t sum;
        if (a.form_ == b.match_ && !__builtin_add_overflow(a.low_, b.low_, &sum))
            // a is narrow, so a.high_ is 0; passing it leaves a running total's high word as it is.
            return Numeric(Narrow{}, sum, a.high_, a.form_);
        return addSlow(Numeric(a), Numeric(b));
    }
    friend Numeric operator-(const Numeric& a, const Numeric& b) { return a + (-b); }
    friend Numeric operator*(const Numeric& a, const Numeric& b);
    friend Numeric operator/(const Numeric& a, const Numeric& b) { return divide(a, b, division_scale); }
    Numeric operator-() const {
        if (form_ < wide_form && low_ != INT64_MIN) return Numeric(Narrow{}, -low_, 0, form_);
        return Numeric(-coefficient(), scale());
    }
    // In place: the sum is written over the total (a total kept in a register is added to where it
    // is) and taken back when it overflowed, for the slow path.
    Numeric& operator+=(const Numeric& b) {
        const int64_t addend = b.low_;  // read first: b may be *this
        if (form_ == b.match_ && !__builtin_add_overflow(low_, addend, &low_)) [[likely]]
            return *this;
        if (form_ == b.match_) low_ = static_cast<int64_t>(static_cast<uint64_t>(low_) - static_cast<uint64_t>(addend));
        return *this = addSlow(Numeric(*this), Numeric(b));
    }
    Numeric& operator-=(const Numeric& b) { return *this = *this - b; }
    Numeric& operator*=(const Numeric& b) { return *this = *this * b; }
    Numeric& operator/=(const Numeric& b) { return *this = *this / b; }

    // a / b rounded half away from zero to `scale` decimals (0..38); division by zero raises.
    static Numeric divide(const Numeric& a, const Numeric& b, int scale);

    // -1, 0 or +1.
    static int compare(const Numeric& a, const Numeric& b);
    friend bool operator==(const Numeric& a, const Numeric& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Numeric& a, const Numeric& b) { return compare(a, b) <=> 0; }

    // Rounded half away from zero (round) or cut toward zero (truncate) to `decimals` places;
    // a negative count rounds to tens, hundreds, ….
    Numeric round(int decimals) const;
    Numeric truncate(int decimals) const;
    Numeric abs() const { return isNegative() ? -*this : *this; }

    bool isZero() const { return (low_ | high_) == 0; }
    bool isNegative() const { return (form_ < wide_form ? low_ : high_) < 0; }
    int sign() const { return isNegative() ? -1 : (isZero() ? 0 : 1); }
    bool isInteger() const;  // no non-zero digit after the point

    // The integer part (cut toward zero) when it fits, else nothing.
    std::optional<int64_t> tryToInt64() const {
        if (form_ == 0) return low_;  // a narrow integer: no division
        return scaledToInt64();
    }
    std::optional<int32_t> tryToInt32() const;
    // The same, raising NumericException (out_of_range) when it does not fit.
    int64_t toInt64() const;
    int32_t toInt32() const;

    int scale() const { return form_ & (wide_form - 1); }
    size_t hash() const;

private:
    std::optional<int64_t> scaledToInt64() const;

    // `form_` is the scale, plus `wide_form` when the coefficient needs more than 64 bits.
    static constexpr uint8_t wide_form = 0x40;
    // `match_` is the scale of a narrow value and `wide_match` plus the scale of a wide one, so that
    // `a.form_ == b.match_` holds exactly when both are narrow at one scale: a wide a's form is
    // never a match, and a wide b's match is never a form.
    static constexpr uint8_t wide_match = 0x80;
    static constexpr uint8_t matchOf(uint8_t form) {
        return form < wide_form ? form : static_cast<uint8_t>((form & (wide_form - 1)) | wide_match);
    }

    static constexpr bool fitsNarrow(__int128 c) { return c >= INT64_MIN && c <= INT64_MAX; }

    static Numeric addSlow(const Numeric& a, const Numeric& b);

    // Any coefficient (|c| < 10^38): the narrow form when it fits 64 bits, else the wide one.
    constexpr Numeric(__int128 c, int scale)
        : low_(static_cast<int64_t>(c)),
          high_(fitsNarrow(c) ? 0 : static_cast<int64_t>(c >> 64)),
          form_(static_cast<uint8_t>(fitsNarrow(c) ? scale : scale | wide_form)),
          match_(matchOf(form_)) {}
    // The narrow form as it is: `form` is the scale alone, `zero` the high word (0).
    struct Narrow {};
    constexpr Numeric(Narrow, int64_t units, int64_t zero, uint8_t form)
        : low_(units), high_(zero), form_(form), match_(form) {}

    __int128 coefficient() const {
        if (form_ < wide_form) return low_;
        return static_cast<__int128>((static_cast<unsigned __int128>(static_cast<uint64_t>(high_)) << 64) |
                                     static_cast<uint64_t>(low_));
    }

    friend class NumericCodec;

    // Two forms of the coefficient, one per value: narrow (a coefficient that fits 64 bits, the
    // common case) keeps it in `low_` with `high_` 0, so its arithmetic needs one word; wide keeps
    // the 128-bit coefficient as `high_`:`low_`.
    int64_t low_ = 0;
    int64_t high_ = 0;
    uint8_t form_ = 0;
    uint8_t match_ = 0;
};

}  // namespace core

template <>
struct std::hash<core::Numeric> {
    size_t operator()(const core::Numeric& n) const noexcept { return n.hash(); }
};
