// Exact decimal arithmetic on a 128-bit mantissa with a decimal scale (see sql_decimal.h).
#include "platform/engine/sql_decimal.h"

#include <algorithm>
#include <cassert>

namespace lodrix {

namespace {

using i128 = __int128;

// 10^38 - 1 is the largest mantissa of 38 digits; it fits a signed 128-bit integer (max ≈ 1.7e38).
struct Powers {
    i128 p[SqlDecimal::max_digits + 1];
    constexpr Powers() : p() {
        p[0] = 1;
        for (int i = 1; i <= SqlDecimal::max_digits; ++i) p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

// 10^n for 0 <= n <= 38, from a table: the collations and aggregates call this for every row.
inline i128 pow10(int n) {
    assert(n >= 0 && n <= SqlDecimal::max_digits);
    return kPowers.p[n];
}
const i128 kLimit = kPowers.p[SqlDecimal::max_digits];

[[noreturn]] void overflow() {
    throw SqlDecimalError("numeric value out of range (more than 38 digits)");
}

i128 checked(i128 v) {
    if (v >= kLimit || v <= -kLimit) overflow();
    return v;
}

i128 mulChecked(i128 a, i128 b) {
    if (a == 0 || b == 0) return 0;
    i128 r;
    if (__builtin_mul_overflow(a, b, &r)) overflow();
    return checked(r);
}

// Raises the mantissa to a larger scale; throws when it no longer fits.
i128 upscale(i128 m, int by) {
    return mulChecked(m, pow10(by));
}

// Divides with round half away from zero.
i128 divRound(i128 a, i128 b) {
    assert(b != 0);
    i128 q = a / b;
    i128 r = a % b;
    if (r != 0) {
        i128 twice = r < 0 ? -r * 2 : r * 2;
        i128 ab = b < 0 ? -b : b;
        if (twice >= ab) q += ((a < 0) != (b < 0)) ? -1 : 1;
    }
    return q;
}

int digitCount(i128 m) {
    if (m < 0) m = -m;
    int n = 0;
    while (m != 0) {
        m /= 10;
        ++n;
    }
    return n;
}

}  // namespace

SqlDecimalError::SqlDecimalError(const std::string& what)
    : core::Exception(core::ascii_to_wide(what)) {}

SqlDecimal SqlDecimal::fromInt(int64_t v) {
    SqlDecimal d;
    d.mantissa_ = v;
    return d;
}

std::optional<SqlDecimal> SqlDecimal::parse(std::string_view text) {
    // The usual case (a stored value: at most 38 significant digits and decimals) in one pass
    // without allocating; anything else takes the general path below.
    {
        size_t i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        i128 m = 0;
        int significant = 0, scale = 0;
        bool point = false, any = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '.' && !point) {
                point = true;
                continue;
            }
            if (c < '0' || c > '9') return std::nullopt;
            any = true;
            if (point) ++scale;
            if (significant == 0 && c == '0') continue;
            if (++significant <= max_digits) m = m * 10 + (c - '0');
        }
        if (!any) return std::nullopt;
        if (significant <= max_digits && scale <= max_digits) {
            SqlDecimal d;
            d.mantissa_ = negative ? -m : m;
            d.scale_ = scale;
            return d;
        }
    }
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string digits;
    int scale = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        any = true;
        if (point) ++scale;
        digits.push_back(c);
    }
    if (!any) return std::nullopt;
    // Leading zeros carry no digits of precision.
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    // Trailing fractional zeros beyond 38 digits would fail needlessly: drop them first.
    while (scale > 0 && digits.size() > 1 && digits.back() == '0' &&
           (int)digits.size() > max_digits) {
        digits.pop_back();
        --scale;
    }
    if ((int)digits.size() > max_digits || scale > max_digits) return std::nullopt;
    return fromParts(negative, digits, scale);
}

SqlDecimal SqlDecimal::fromParts(bool negative, std::string_view digits, int scale) {
    assert(scale >= 0 && scale <= max_digits);
    i128 m = 0;
    for (char c : digits) {
        assert(c >= '0' && c <= '9');
        m = checked(m * 10 + (c - '0'));
    }
    SqlDecimal d;
    d.mantissa_ = negative ? -m : m;
    d.scale_ = scale;
    return d;
}

std::string SqlDecimal::digits() const {
    i128 m = mantissa_ < 0 ? -mantissa_ : mantissa_;
    std::string s;
    do {
        s.push_back(char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    std::reverse(s.begin(), s.end());
    return s;
}

std::string SqlDecimal::toString() const {
    SqlDecimal n = normalized();
    std::string d = n.digits();
    if ((int)d.size() <= n.scale_) d.insert(0, n.scale_ - d.size() + 1, '0');
    if (n.scale_ > 0) d.insert(d.size() - n.scale_, 1, '.');
    if (n.mantissa_ < 0) d.insert(0, 1, '-');
    return d;
}

bool SqlDecimal::fitsInt64() const {
    i128 whole = mantissa_ / pow10(scale_);
    return whole >= INT64_MIN && whole <= INT64_MAX;
}

int64_t SqlDecimal::toInt64() const {
    assert(fitsInt64());
    return int64_t(mantissa_ / pow10(scale_));
}

SqlDecimal SqlDecimal::operator+(const SqlDecimal& o) const {
    if (scale_ == o.scale_) {
        // The common case of SUM: two values below 10^38 cannot overflow 128 bits when added.
        SqlDecimal r;
        r.scale_ = scale_;
        r.mantissa_ = checked(mantissa_ + o.mantissa_);
        return r;
    }
    int s = std::max(scale_, o.scale_);
    SqlDecimal r;
    r.scale_ = s;
    r.mantissa_ = checked(upscale(mantissa_, s - scale_) + upscale(o.mantissa_, s - o.scale_));
    return r;
}

SqlDecimal SqlDecimal::operator-() const {
    SqlDecimal r = *this;
    r.mantissa_ = -mantissa_;
    return r;
}

SqlDecimal SqlDecimal::operator-(const SqlDecimal& o) const {
    return *this + (-o);
}

SqlDecimal SqlDecimal::operator*(const SqlDecimal& o) const {
    SqlDecimal a = normalized();
    SqlDecimal b = o.normalized();
    SqlDecimal r;
    r.mantissa_ = mulChecked(a.mantissa_, b.mantissa_);
    r.scale_ = a.scale_ + b.scale_;
    // A product may carry more decimals than 38 digits allow only when it has no integral part to
    // speak of; round the excess away.
    if (r.scale_ > max_digits) {
        r.mantissa_ = divRound(r.mantissa_, pow10(r.scale_ - max_digits));
        r.scale_ = max_digits;
    }
    return r;
}

SqlDecimal SqlDecimal::operator/(const SqlDecimal& o) const {
    if (o.mantissa_ == 0) throw SqlDecimalError("division by zero");
    int target = std::max({min_quotient_scale, scale_, o.scale_});
    // a/10^sa ÷ b/10^sb = (a × 10^(target + sb - sa)) / b at scale target. Reduce the target when
    // the dividend would overflow: the result then keeps as many decimals as 38 digits allow.
    for (;;) {
        int shift = target + o.scale_ - scale_;
        if (shift < 0) {
            SqlDecimal r;
            r.scale_ = target;
            r.mantissa_ = divRound(mantissa_, o.mantissa_ * pow10(-shift));
            return r;
        }
        int room = max_digits - digitCount(mantissa_);
        if (shift <= room) {
            SqlDecimal r;
            r.scale_ = target;
            r.mantissa_ = checked(divRound(mantissa_ * pow10(shift), o.mantissa_));
            return r;
        }
        if (target == 0) overflow();
        --target;
    }
}

int SqlDecimal::compare(const SqlDecimal& o) const {
    // Compare without overflow: split into integral parts and fractions at a common scale.
    i128 ia = mantissa_ / pow10(scale_), ib = o.mantissa_ / pow10(o.scale_);
    if (ia != ib) return ia < ib ? -1 : 1;
    int s = std::max(scale_, o.scale_);
    i128 fa = (mantissa_ % pow10(scale_)) * pow10(s - scale_);
    i128 fb = (o.mantissa_ % pow10(o.scale_)) * pow10(s - o.scale_);
    if (fa != fb) return fa < fb ? -1 : 1;
    return 0;
}

SqlDecimal SqlDecimal::floor() const {
    SqlDecimal r;
    i128 p = pow10(scale_);
    i128 q = mantissa_ / p;
    if (mantissa_ % p != 0 && mantissa_ < 0) --q;
    r.mantissa_ = q;
    return r;
}

SqlDecimal SqlDecimal::rounded(int scale) const {
    assert(scale >= 0 && scale <= max_digits);
    SqlDecimal r;
    r.scale_ = scale;
    if (scale >= scale_) {
        r.mantissa_ = upscale(mantissa_, scale - scale_);
    } else {
        r.mantissa_ = divRound(mantissa_, pow10(scale_ - scale));
    }
    return r;
}

SqlDecimal SqlDecimal::fitted(int precision, int scale) const {
    // NUMERIC without a precision has no limit and keeps every decimal.
    if (precision == 0 && scale == 0) return *this;
    if (precision < 1) precision = 1;
    if (precision > max_digits) precision = max_digits;
    if (scale < 0) scale = 0;
    if (scale > precision) scale = precision;
    SqlDecimal r = rounded(scale);
    if (digitCount(r.mantissa_) > precision) {
        throw SqlDecimalError("numeric value " + toString() + " does not fit NUMERIC(" +
                              std::to_string(precision) + "," + std::to_string(scale) + ")");
    }
    return r;
}

SqlDecimal SqlDecimal::normalized() const {
    SqlDecimal r = *this;
    while (r.scale_ > 0 && r.mantissa_ % 10 == 0) {
        r.mantissa_ /= 10;
        --r.scale_;
    }
    return r;
}

}  // namespace lodrix
