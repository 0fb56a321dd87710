// core::Numeric: exact decimal arithmetic on a 64-bit or 128-bit coefficient, with 384-bit
// intermediates so that no aligned sum, product or scaled dividend can overflow before the result
// is rounded to fit.
#include "platform/core/numeric.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

#include "platform/core/numeric_units.h"

namespace core {

NumericException::NumericException(int code, wstring text) : Exception(kind_id, std::move(text)), code_(code) {}

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr std::array<u128, 39> make_pow10_128() {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<u128, 39> pow10_128 = make_pow10_128();
constexpr u128 limit128 = pow10_128[38];  // every |coefficient| stays below this

constexpr std::array<int64_t, 19> make_pow10_64() {
    std::array<int64_t, 19> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<int64_t, 19> pow10_64 = make_pow10_64();  // 10^0 .. 10^18

// units × 10^k when that fits 64 bits.
bool scale_up_64(int64_t units, int k, int64_t& out) {
    if (units == 0) {
        out = 0;
        return true;
    }
    if (k >= static_cast<int>(pow10_64.size())) return false;
    return !__builtin_mul_overflow(units, pow10_64[static_cast<size_t>(k)], &out);
}

u128 magnitude(i128 v) { return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v); }

// An unsigned 384-bit integer: enough for a 38-digit coefficient scaled by 10^76 (a dividend) and
// for the product of two coefficients. Only what the decimal operations need.
struct Wide {
    static constexpr int words = 6;
    uint64_t w[words] = {};

    static Wide from(u128 v) {
        Wide r;
        r.w[0] = static_cast<uint64_t>(v);
        r.w[1] = static_cast<uint64_t>(v >> 64);
        return r;
    }
    bool fits128() const {
        for (int i = 2; i < words; ++i)
            if (w[i] != 0) return false;
        return true;
    }
    u128 low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
    bool isZero() const {
        for (uint64_t x : w)
            if (x != 0) return false;
        return true;
    }
    int highestBit() const {
        for (int i = words - 1; i >= 0; --i)
            if (w[i] != 0) return i * 64 + 63 - __builtin_clzll(w[i]);
        return -1;
    }
    bool bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
    void setBit(int i) { w[i / 64] |= uint64_t{1} << (i % 64); }
    void shiftLeft1() {
        for (int i = words - 1; i > 0; --i) w[i] = (w[i] << 1) | (w[i - 1] >> 63);
        w[0] <<= 1;
    }
};

int compare_wide(const Wide& a, const Wide& b) {
    for (int i = Wide::words - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

Wide add_wide(const Wide& a, const Wide& b) {
    Wide r;
    uint64_t carry = 0;
    for (int i = 0; i < Wide::words; ++i) {
        u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
    }
    assert(carry == 0);
    return r;
}

Wide subtract_wide(const Wide& a, const Wide& b) {  // a >= b
    assert(compare_wide(a, b) >= 0);
    Wide r;
    uint64_t borrow = 0;
    for (int i = 0; i < Wide::words; ++i) {
        u128 d = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
        r.w[i] = static_cast<uint64_t>(d);
        borrow = (d >> 64) != 0 ? 1 : 0;
    }
    return r;
}

Wide multiply_wide(const Wide& a, const Wide& b) {
    Wide r;
    for (int i = 0; i < Wide::words; ++i) {
        if (a.w[i] == 0) continue;
        uint64_t carry = 0;
        for (int j = 0; i + j < Wide::words; ++j) {
            u128 t = static_cast<u128>(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
    }
    return r;
}

// Shift-and-subtract long division; slow but simple, and only the rare slow paths come here.
void divide_wide(const Wide& n, const Wide& d, Wide& q, Wide& r) {
    assert(!d.isZero());
    q = Wide{};
    r = Wide{};
    for (int i = n.highestBit(); i >= 0; --i) {
        r.shiftLeft1();
        if (n.bit(i)) r.w[0] |= 1;
        if (compare_wide(r, d) >= 0) {
            r = subtract_wide(r, d);
            q.setBit(i);
        }
    }
}

constexpr int max_pow10_wide = 115;  // 10^115 < 2^384

const Wide& pow10_wide(int k) {
    static const std::array<Wide, max_pow10_wide + 1> table = [] {
        std::array<Wide, max_pow10_wide + 1> t{};
        t[0] = Wide::from(1);
        Wide ten = Wide::from(10);
        for (int i = 1; i <= max_pow10_wide; ++i) t[i] = multiply_wide(t[i - 1], ten);
        return t;
    }();
    assert(k >= 0 && k <= max_pow10_wide);
    return table[static_cast<size_t>(k)];
}

int digit_count(const Wide& v) {
    int k = 1;
    while (k <= max_pow10_wide && compare_wide(v, pow10_wide(k)) >= 0) ++k;
    return k;
}

// v / 10^k, rounded half away from zero (v is a magnitude).
Wide round_shift(const Wide& v, int k) {
    Wide q, r;
    const Wide& p = pow10_wide(k);
    divide_wide(v, p, q, r);
    if (compare_wide(add_wide(r, r), p) >= 0) q = add_wide(q, Wide::from(1));
    return q;
}

Wide truncate_shift(const Wide& v, int k) {
    Wide q, r;
    divide_wide(v, pow10_wide(k), q, r);
    return q;
}

Wide scaled(u128 v, int k) { return multiply_wide(Wide::from(v), pow10_wide(k)); }

[[noreturn]] void raise_numeric(int code, const char* text) { throw NumericException(code, ascii_to_wide(text)); }

[[noreturn]] void raise_overflow() {
    raise_numeric(NumericException::overflow, "numeric overflow: the value needs more than 38 digits");
}

}  // namespace

// The internals that need the private coefficient; a friend of Numeric so the header stays small.
class NumericCodec {
public:
    static Numeric make(i128 c, int scale) { return Numeric(c, scale); }
    static i128 coefficient(const Numeric& n) { return n.coefficient(); }

    // The value (negative ? -1 : 1) × magnitude × 10^-scale, with fraction digits rounded away until
    // it fits 38 digits; overflow when the integer digits alone do not fit.
    static Numeric fit(bool negative, Wide mag, int scale) {
        for (;;) {
            int k = std::max(digit_count(mag) - Numeric::max_digits, scale - Numeric::max_scale);
            if (k <= 0) break;
            if (k > scale) raise_overflow();
            mag = round_shift(mag, k);
            scale -= k;
        }
        assert(mag.fits128() && mag.low128() < limit128);
        i128 c = static_cast<i128>(mag.low128());
        return Numeric(negative ? -c : c, scale);
    }

    static Numeric stripped(i128 c, int scale) {
        // Coefficients that fit 64 bits (nearly all) are divided in 64 bits: a 128-bit division
        // is a library call per digit.
        if (c >= std::numeric_limits<int64_t>::min() && c <= std::numeric_limits<int64_t>::max()) {
            int64_t small = static_cast<int64_t>(c);
            while (scale > 0 && small % 10 == 0) {
                small /= 10;
                --scale;
            }
            return Numeric(small, scale);
        }
        while (scale > 0 && c % 10 == 0) {
            c /= 10;
            --scale;
        }
        return Numeric(c, scale);
    }

    static bool narrow(const Numeric& n) { return n.form_ < Numeric::wide_form; }
    static int64_t narrowUnits(const Numeric& n) { return n.low_; }

    static Numeric addSlow(const Numeric& a, const Numeric& b) {
        int scale = std::max(a.scale(), b.scale());
        if (narrow(a) && narrow(b)) {
            // Both fit 64 bits: aligned and added in 64 bits when that does not overflow.
            int64_t ua = 0, ub = 0, sum = 0;
            if (scale_up_64(a.low_, scale - a.scale(), ua) && scale_up_64(b.low_, scale - b.scale(), ub) &&
                !__builtin_add_overflow(ua, ub, &sum))
                return Numeric(sum, scale);
        }
        Wide ma = scaled(magnitude(a.coefficient()), scale - a.scale());
        Wide mb = scaled(magnitude(b.coefficient()), scale - b.scale());
        bool na = a.coefficient() < 0, nb = b.coefficient() < 0;
        if (na == nb) return fit(na, add_wide(ma, mb), scale);
        if (compare_wide(ma, mb) >= 0) return fit(na, subtract_wide(ma, mb), scale);
        return fit(nb, subtract_wide(mb, ma), scale);
    }

    // Canonical digits of |c| with trailing zeros stripped, and the decimal exponent E such that the
    // value is 0.d1d2… × 10^E.
    static std::string mantissa(const Numeric& n, int& exponent) {
        Numeric s = stripped(n.coefficient(), n.scale());
        u128 m = magnitude(s.coefficient());
        std::string digits = u128_digits(m);
        exponent = static_cast<int>(digits.size()) - s.scale();
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        return digits;
    }

    static std::string u128_digits(u128 m) {
        char buf[40];
        char* end = buf + sizeof buf;
        char* p = end;
        if (m <= std::numeric_limits<uint64_t>::max()) {
            uint64_t small = static_cast<uint64_t>(m);
            do {
                *--p = static_cast<char>('0' + static_cast<int>(small % 10));
                small /= 10;
            } while (small != 0);
            return std::string(p, end);
        }
        do {
            *--p = static_cast<char>('0' + static_cast<int>(m % 10));
            m /= 10;
        } while (m != 0);
        return std::string(p, end);
    }

    template <class Char>
    static Numeric parse(std::basic_string_view<Char> text);
};

namespace {

template <class Char>
[[noreturn]] void raise_bad_text(std::basic_string_view<Char> text) {
    constexpr size_t shown = 40;  // a huge bad input is not copied whole into the message
    wstring quoted;
    for (size_t i = 0; i < text.size() && i < shown; ++i) quoted.push_back(static_cast<char16_t>(text[i]));
    if (text.size() > shown) quoted += u"...";
    throw NumericException(NumericException::bad_text, u"not a number: \"" + quoted + u"\"");
}

}  // namespace

template <class Char>
Numeric NumericCodec::parse(std::basic_string_view<Char> text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    size_t intBegin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    size_t intEnd = i;
    size_t fracBegin = i, fracEnd = i;
    if (i < text.size() && text[i] == '.') {
        fracBegin = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        fracEnd = i;
    }
    if (i != text.size() || (intEnd == intBegin && fracEnd == fracBegin)) raise_bad_text(text);

    // Only the significant digits count against the 38: leading zeros and trailing fraction zeros
    // change nothing in the value.
    while (intBegin < intEnd && text[intBegin] == '0') ++intBegin;
    while (fracEnd > fracBegin && text[fracEnd - 1] == '0') --fracEnd;
    int scale = static_cast<int>(fracEnd - fracBegin);
    size_t fracFirst = fracBegin;
    if (intBegin == intEnd)
        while (fracFirst < fracEnd && text[fracFirst] == '0') ++fracFirst;
    size_t significant = (intEnd - intBegin) + (fracEnd - fracFirst);
    if (significant > Numeric::max_digits || scale > Numeric::max_scale)
        raise_numeric(NumericException::overflow, "numeric overflow: more than 38 significant digits");

    u128 m = 0;
    if (significant <= 19) {
        // Up to 19 digits the units fit 64 bits: read them without 128-bit steps.
        uint64_t small = 0;
        for (size_t k = intBegin; k < intEnd; ++k) small = small * 10 + static_cast<uint64_t>(text[k] - '0');
        for (size_t k = fracFirst; k < fracEnd; ++k) small = small * 10 + static_cast<uint64_t>(text[k] - '0');
        m = small;
    } else {
        for (size_t k = intBegin; k < intEnd; ++k) m = m * 10 + static_cast<u128>(text[k] - '0');
        for (size_t k = fracFirst; k < fracEnd; ++k) m = m * 10 + static_cast<u128>(text[k] - '0');
    }
    i128 c = static_cast<i128>(m);
    return Numeric(negative ? -c : c, scale);
}

Numeric Numeric::fromScaled(int64_t units, int scale) {
    if (scale < 0 || scale > max_scale) raise_numeric(NumericException::bad_argument, "numeric scale out of range");
    return Numeric(static_cast<i128>(units), scale);
}

namespace {
// The units of a value kept in 64 bits, without trailing zeros after the point.
void strip_units(int64_t u, int s, int64_t& units, int& scale) {
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    units = u;
    scale = s;
}

// canonical_units of a wide value: out of line, so that the common narrow one saves no registers.
[[gnu::noinline]] bool canonical_wide_units(__int128 c, int s, int64_t& units, int& scale) {
    constexpr __int128 low = std::numeric_limits<int64_t>::min();
    constexpr __int128 high = std::numeric_limits<int64_t>::max();
    // Wide units may fit once their trailing zeros are gone (the slow 128-bit division only here).
    while ((c < low || c > high) && s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    if (c < low || c > high) return false;
    strip_units(static_cast<int64_t>(c), s, units, scale);
    return true;
}
}  // namespace

bool canonical_units(const Numeric& value, int64_t& units, int& scale) {
    // Kept in 64 bits already (nearly every value): no 128-bit steps. Record sets ask this for
    // every decimal they write.
    if (NumericCodec::narrow(value)) {
        strip_units(NumericCodec::narrowUnits(value), value.scale(), units, scale);
        return true;
    }
    return canonical_wide_units(NumericCodec::coefficient(value), value.scale(), units, scale);
}

Numeric Numeric::fromString(wstring_view text) { return NumericCodec::parse(text); }
Numeric Numeric::fromAscii(std::string_view text) { return NumericCodec::parse(text); }

std::string Numeric::toAscii() const {
    if (NumericCodec::narrow(*this)) {
        // 64-bit units: stripped and written from the last digit in one buffer.
        int64_t units = low_;
        int decimals = scale();
        while (decimals > 0 && units % 10 == 0) {
            units /= 10;
            --decimals;
        }
        uint64_t m = units < 0 ? uint64_t{0} - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
        char buf[max_scale + 24];  // 38 decimals, the point, a zero, a sign; or 19 digits and a sign
        char* end = buf + sizeof buf;
        char* p = end;
        int digits = 0;
        do {
            if (digits == decimals && decimals > 0) *--p = '.';
            *--p = static_cast<char>('0' + static_cast<int>(m % 10));
            m /= 10;
            ++digits;
        } while (m != 0 || digits <= decimals);
        if (units < 0) *--p = '-';
        return std::string(p, end);
    }
    Numeric s = NumericCodec::stripped(coefficient(), scale());
    std::string digits = NumericCodec::u128_digits(magnitude(s.coefficient()));
    size_t scale = static_cast<size_t>(s.scale());
    if (scale > 0) {
        if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    if (s.coefficient() < 0) digits.insert(0, 1, '-');
    return digits;
}

wstring Numeric::toString() const { return ascii_to_wide(toAscii()); }

// Sort key layout: zero is the byte 0x80. A positive value is 0xC0, the byte E + 64, then the
// mantissa digits in pairs, each pair as (10·d1 + d2 + 1), the last pair padded with 0. A negative
// value is 0x40, then 255 - (E + 64), the complemented pair bytes, and a closing 0xFF so that a
// longer mantissa (a larger magnitude) sorts first.
std::string Numeric::toSortKey() const {
    if (isZero()) return std::string(1, '\x80');
    int exponent = 0;
    std::string digits = NumericCodec::mantissa(*this, exponent);
    bool negative = isNegative();
    assert(exponent + 64 > 0 && exponent + 64 < 128);
    std::string key;
    key.push_back(static_cast<char>(negative ? 0x40 : 0xC0));
    uint8_t e = static_cast<uint8_t>(exponent + 64);
    key.push_back(static_cast<char>(negative ? 255 - e : e));
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = digits[i] - '0';
        int lo = i + 1 < digits.size() ? digits[i + 1] - '0' : 0;
        uint8_t b = static_cast<uint8_t>(hi * 10 + lo + 1);
        key.push_back(static_cast<char>(negative ? 255 - b : b));
    }
    if (negative) key.push_back('\xFF');
    return key;
}

Numeric Numeric::fromSortKey(std::string_view key) {
    auto bad = [] { raise_numeric(NumericException::bad_text, "not a numeric sort key"); };
    if (key.size() == 1 && static_cast<uint8_t>(key[0]) == 0x80) return Numeric();
    if (key.size() < 3) bad();
    uint8_t marker = static_cast<uint8_t>(key[0]);
    bool negative = marker == 0x40;
    if (!negative && marker != 0xC0) bad();
    size_t end = key.size();
    if (negative) {
        if (static_cast<uint8_t>(key[end - 1]) != 0xFF) bad();
        --end;
    }
    auto byte = [&](size_t i) {
        uint8_t b = static_cast<uint8_t>(key[i]);
        return negative ? static_cast<uint8_t>(255 - b) : b;
    };
    int exponent = static_cast<int>(byte(1)) - 64;
    std::string digits;
    for (size_t i = 2; i < end; ++i) {
        uint8_t b = byte(i);
        if (b < 1 || b > 100) bad();
        digits.push_back(static_cast<char>('0' + (b - 1) / 10));
        digits.push_back(static_cast<char>('0' + (b - 1) % 10));
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty() || digits[0] == '0' || digits.size() > max_digits) bad();
    int scale = static_cast<int>(digits.size()) - exponent;
    if (scale > max_scale || exponent > max_digits) bad();
    u128 m = 0;
    for (char d : digits) m = m * 10 + static_cast<u128>(d - '0');
    if (scale < 0) {
        m *= pow10_128[static_cast<size_t>(-scale)];
        scale = 0;
    }
    if (m >= limit128) bad();
    i128 c = static_cast<i128>(m);
    return NumericCodec::make(negative ? -c : c, scale);
}

Numeric Numeric::addSlow(const Numeric& a, const Numeric& b) { return NumericCodec::addSlow(a, b); }

Numeric operator*(const Numeric& a, const Numeric& b) {
    int scale = a.scale() + b.scale();
    int64_t narrowProduct = 0;
    if (scale <= Numeric::max_scale && NumericCodec::narrow(a) && NumericCodec::narrow(b) &&
        !__builtin_mul_overflow(a.low_, b.low_, &narrowProduct))
        return Numeric(narrowProduct, scale);
    i128 r;
    if (scale <= Numeric::max_scale && !__builtin_mul_overflow(a.coefficient(), b.coefficient(), &r) &&
        magnitude(r) < limit128)
        return Numeric(r, scale);
    Wide product = multiply_wide(Wide::from(magnitude(a.coefficient())), Wide::from(magnitude(b.coefficient())));
    return NumericCodec::fit((a.coefficient() < 0) != (b.coefficient() < 0), product, scale);
}

Numeric Numeric::divide(const Numeric& a, const Numeric& b, int scale) {
    if (scale < 0 || scale > max_scale) raise_numeric(NumericException::bad_argument, "division scale out of range");
    if (b.isZero()) raise_numeric(NumericException::division_by_zero, "division by zero");
    if (a.isZero()) return Numeric();
    bool negative = a.isNegative() != b.isNegative();
    for (;;) {
        // |a| / |b| × 10^scale = |ca| × 10^(sb + scale - sa) / |cb|.
        int e = b.scale() + scale - a.scale();
        Wide n = scaled(magnitude(a.coefficient()), std::max(e, 0));
        Wide d = scaled(magnitude(b.coefficient()), std::max(-e, 0));
        Wide q, r;
        divide_wide(n, d, q, r);
        if (compare_wide(add_wide(r, r), d) >= 0) q = add_wide(q, Wide::from(1));
        int excess = digit_count(q) - max_digits;
        if (excess <= 0) {
            Numeric result = NumericCodec::fit(negative, q, scale);
            return NumericCodec::stripped(result.coefficient(), result.scale());
        }
        // Too many digits: recompute with fewer decimals from the exact operands (never round twice).
        if (excess > scale) raise_overflow();
        scale -= excess;
    }
}

int Numeric::compare(const Numeric& a, const Numeric& b) {
    if (NumericCodec::narrow(a) && NumericCodec::narrow(b)) {
        // Both fit 64 bits: compared in 64 bits at the larger scale when the aligned units fit.
        const int scale = std::max(a.scale(), b.scale());
        int64_t ua = 0, ub = 0;
        if (scale_up_64(a.low_, scale - a.scale(), ua) && scale_up_64(b.low_, scale - b.scale(), ub))
            return ua < ub ? -1 : (ua > ub ? 1 : 0);
    }
    if (a.scale() == b.scale()) {
        const i128 ca = a.coefficient(), cb = b.coefficient();
        return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
    int sa = a.sign(), sb = b.sign();
    if (sa != sb || sa == 0) return sa < sb ? -1 : (sa > sb ? 1 : 0);
    int scale = std::max(a.scale(), b.scale());
    int c = compare_wide(scaled(magnitude(a.coefficient()), scale - a.scale()),
                         scaled(magnitude(b.coefficient()), scale - b.scale()));
    return sa < 0 ? -c : c;
}

Numeric Numeric::round(int decimals) const {
    if (decimals >= scale()) return *this;
    if (decimals < -max_digits) return Numeric();
    Wide q = round_shift(Wide::from(magnitude(coefficient())), scale() - decimals);
    if (decimals >= 0) return NumericCodec::fit(isNegative(), q, decimals);
    return NumericCodec::fit(isNegative(), multiply_wide(q, pow10_wide(-decimals)), 0);
}

Numeric Numeric::truncate(int decimals) const {
    if (decimals >= scale()) return *this;
    if (decimals < -max_digits) return Numeric();
    Wide q = truncate_shift(Wide::from(magnitude(coefficient())), scale() - decimals);
    if (decimals >= 0) return NumericCodec::fit(isNegative(), q, decimals);
    return NumericCodec::fit(isNegative(), multiply_wide(q, pow10_wide(-decimals)), 0);
}

bool Numeric::isInteger() const {
    if (NumericCodec::narrow(*this)) {
        // |units| < 10^19, so at 19 decimals or more only zero is whole.
        if (scale() >= static_cast<int>(pow10_64.size())) return low_ == 0;
        return low_ % pow10_64[static_cast<size_t>(scale())] == 0;
    }
    return scale() == 0 || coefficient() % static_cast<i128>(pow10_128[static_cast<size_t>(scale())]) == 0;
}

std::optional<int64_t> Numeric::scaledToInt64() const {
    if (NumericCodec::narrow(*this))
        return scale() >= static_cast<int>(pow10_64.size()) ? 0 : low_ / pow10_64[static_cast<size_t>(scale())];
    i128 whole = coefficient() / static_cast<i128>(pow10_128[static_cast<size_t>(scale())]);
    if (whole < std::numeric_limits<int64_t>::min() || whole > std::numeric_limits<int64_t>::max()) return std::nullopt;
    return static_cast<int64_t>(whole);
}

std::optional<int32_t> Numeric::tryToInt32() const {
    std::optional<int64_t> v = tryToInt64();
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*v);
}

int64_t Numeric::toInt64() const {
    std::optional<int64_t> v = tryToInt64();
    if (!v) raise_numeric(NumericException::out_of_range, "number out of the range of a 64-bit integer");
    return *v;
}

int32_t Numeric::toInt32() const {
    std::optional<int32_t> v = tryToInt32();
    if (!v) raise_numeric(NumericException::out_of_range, "number out of the range of a 32-bit integer");
    return *v;
}

size_t Numeric::hash() const {
    // Equal values hash alike whatever their scale, so hash the canonical form.
    Numeric s = NumericCodec::stripped(coefficient(), scale());
    u128 bits = static_cast<u128>(s.coefficient());
    uint64_t h = static_cast<uint64_t>(bits) ^ (static_cast<uint64_t>(bits >> 64) * 0x9E3779B97F4A7C15ull);
    h ^= static_cast<uint64_t>(s.scale()) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace core
