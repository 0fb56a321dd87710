// Exact decimal arithmetic of the SQL executor on core::Numeric (see sql_decimal.h).
#include "platform/engine/sql_decimal.h"

#include <array>
#include <cassert>

namespace lodrix {

namespace {

// Runs a core::Numeric operation, giving its failure the executor's error.
template <typename F>
SqlDecimal guarded_numeric(F f) {
    // The operation comes as a callable so that it runs inside this try; a finished value passed
    // as an argument would have thrown before it.
    try {
        return SqlDecimal(f());
    } catch (const core::NumericException& e) {
        if (e.code() == core::NumericException::division_by_zero) {
            throw SqlDecimalError("division by zero");
        }
        throw SqlDecimalError("numeric value out of range (more than 38 digits): " + core::to_utf8(e.text()));
    }
}

// 10^k for k = 0..37: the bounds of NUMERIC(p, s) for p - s < 38.
const core::Numeric& power_of_ten(int k) {
    static const auto table = [] {
        std::array<core::Numeric, SqlDecimal::max_digits> t;
        std::string text = "1";
        // Each pass appends a zero after storing: i = 0 stores 1, i = 2 stores 100, and the last,
        // i = 37, stores a 38-digit number.
        for (int i = 0; i < SqlDecimal::max_digits; ++i, text += '0') {
            t[size_t(i)] = core::Numeric::fromAscii(text);
        }
        return t;
    }();
    assert(k >= 0 && k < SqlDecimal::max_digits);
    return table[size_t(k)];
}

}  // namespace

SqlDecimalError::SqlDecimalError(const std::string& what) : core::Exception(core::ascii_to_wide(what)) {}

SqlDecimal SqlDecimal::fromInt(int64_t v) { return SqlDecimal(core::Numeric(v)); }

std::optional<SqlDecimal> SqlDecimal::parse(std::string_view text) {
    try {
        return SqlDecimal(core::Numeric::fromAscii(text));
    } catch (const core::NumericException&) {
        // Malformed text and text with too many digits end alike here, so the caller cannot tell
        // them apart.
        return std::nullopt;
    }
}

std::string SqlDecimal::toString() const { return value_.toAscii(); }

bool SqlDecimal::fitsInt64() const { return value_.tryToInt64().has_value(); }

int64_t SqlDecimal::toInt64() const {
    // Callers must test fitsInt64 first, since the dereference below needs a value to be there.
    assert(fitsInt64());
    return *value_.tryToInt64();
}

SqlDecimal SqlDecimal::operator+(const SqlDecimal& o) const {
    return guarded_numeric([&] { return value_ + o.value_; });
}

SqlDecimal SqlDecimal::operator-(const SqlDecimal& o) const {
    return guarded_numeric([&] { return value_ - o.value_; });
}

SqlDecimal SqlDecimal::operator*(const SqlDecimal& o) const {
    return guarded_numeric([&] { return value_ * o.value_; });
}

SqlDecimal SqlDecimal::operator/(const SqlDecimal& o) const {
    return guarded_numeric([&] { return value_ / o.value_; });
}

SqlDecimal SqlDecimal::operator-() const { return SqlDecimal(-value_); }

int SqlDecimal::compare(const SqlDecimal& o) const { return core::Numeric::compare(value_, o.value_); }

SqlDecimal SqlDecimal::floor() const {
    return guarded_numeric([&] {
        core::Numeric whole = value_.truncate(0);
        // Truncation goes towards zero, so a negative value with a fraction needs one more step
        // down: -2.5 becomes -2, then -3, while -2 and 2.5 give -2 and 2.
        if (value_.isNegative() && whole != value_) whole -= core::Numeric(1);
        return whole;
    });
}

SqlDecimal SqlDecimal::rounded(int scale) const {
    assert(scale >= 0 && scale <= max_digits);
    return guarded_numeric([&] { return value_.round(scale); });
}

SqlDecimal SqlDecimal::fitted(int precision, int scale) const {
    // NUMERIC without a precision has no limit and keeps every decimal.
    if (precision == 0 && scale == 0) return *this;
    // Precision is clamped before scale because it bounds the scale: (0, 2) becomes (1, 1), and
    // (50, 40) becomes (38, 38).
    if (precision < 1) precision = 1;
    if (precision > max_digits) precision = max_digits;
    if (scale < 0) scale = 0;
    if (scale > precision) scale = precision;
    // Rounding comes before the range check because it can carry into a new digit: for NUMERIC(4,
    // 2), 99.994 becomes 99.99 and fits, but 99.996 becomes 100 and reaches the bound 10^2.
    SqlDecimal r = rounded(scale);
    int whole = precision - scale;
    // With 38 whole digits there is no bound to look up, as 10^38 itself needs 39 digits. With
    // none, the bound is 1, so NUMERIC(2, 2) takes 0.99 and refuses 1.
    if (whole < max_digits && r.value_.abs() >= power_of_ten(whole)) {
        throw SqlDecimalError("numeric value " + toString() + " does not fit NUMERIC(" + std::to_string(precision) +
                              "," + std::to_string(scale) + ")");
    }
    return r;
}

}  // namespace lodrix
