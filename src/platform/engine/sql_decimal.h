// Exact decimal arithmetic used by the SQL executor's registered functions: the one seam between
// the executor and the platform's exact number, so that the arithmetic can move onto core::Numeric
// alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/exception.h"

namespace lodrix {

// A decimal value: mantissa × 10^-scale, exact, with at most 38 significant digits. Every operation
// either gives the exact (or, for division, the documented rounded) result or throws
// SqlDecimalError; nothing wraps and nothing passes through binary floating point.
class SqlDecimal {
  public:
    static constexpr int max_digits = 38;
    // Decimals kept by a quotient (and so by AVG): at least this many, and never fewer than the
    // operands have; rounded half away from zero.
    static constexpr int min_quotient_scale = 10;

    SqlDecimal() = default;
    static SqlDecimal fromInt(int64_t v);
    // Decimal text: optional sign, digits, optional point and digits. nullopt when not a number or
    // when it needs more than 38 significant digits.
    static std::optional<SqlDecimal> parse(std::string_view text);

    std::string toString() const;  // shortest exact text: no exponent, no trailing zeros
    bool isZero() const { return mantissa_ == 0; }
    bool isNegative() const { return mantissa_ < 0; }
    int scale() const { return scale_; }
    bool fitsInt64() const;
    int64_t toInt64() const;  // the integral part (towards zero); assert fitsInt64

    SqlDecimal operator+(const SqlDecimal& o) const;
    SqlDecimal operator-(const SqlDecimal& o) const;
    SqlDecimal operator*(const SqlDecimal& o) const;
    SqlDecimal operator/(const SqlDecimal& o) const;  // throws on a zero divisor
    SqlDecimal operator-() const;
    int compare(const SqlDecimal& o) const;

    SqlDecimal floor() const;
    // Rounds half away from zero to `scale` decimals.
    SqlDecimal rounded(int scale) const;
    // The value as NUMERIC(precision, scale): rounded to the scale; throws when the integral part
    // does not fit the precision.
    SqlDecimal fitted(int precision, int scale) const;
    SqlDecimal normalized() const;  // the same value without trailing fractional zeros

    // The decimal digits of |mantissa| and the scale, for encoders.
    std::string digits() const;
    static SqlDecimal fromParts(bool negative, std::string_view digits, int scale);

  private:
    __int128 mantissa_ = 0;
    int scale_ = 0;
};

// An arithmetic failure: overflow beyond 38 digits, division by zero, a bad number text.
class SqlDecimalError : public core::Exception {
  public:
    explicit SqlDecimalError(const std::string& what);
    std::unique_ptr<core::Exception> clone() const override {
        return std::make_unique<SqlDecimalError>(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace lodrix
