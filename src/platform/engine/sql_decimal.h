// Exact decimal arithmetic used by the SQL executor's registered functions: the platform's exact
// number (core::Numeric) with the executor's own errors, so that a statement computes exactly as
// the rest of the system does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/exception.h"
#include "platform/core/numeric.h"

namespace lodrix {

// A decimal value with at most 38 significant digits (a core::Numeric). Every operation either
// gives the exact result (for division: the platform's quotient, rounded half away from zero to
// core::Numeric::division_scale decimals) or throws SqlDecimalError; nothing wraps and nothing
// passes through binary floating point.
class SqlDecimal {
public:
    static constexpr int max_digits = core::Numeric::max_digits;
    // Decimals of a quotient (and so of AVG): the platform's rule.
    static constexpr int min_quotient_scale = core::Numeric::division_scale;

    SqlDecimal() = default;
    explicit SqlDecimal(const core::Numeric& value) : value_(value) {}
    static SqlDecimal fromInt(int64_t v);
    // Decimal text: optional sign, digits, optional point and digits. nullopt when not a number or
    // when it needs more than 38 significant digits.
    static std::optional<SqlDecimal> parse(std::string_view text);

    const core::Numeric& numeric() const { return value_; }
    std::string toString() const;  // shortest exact text: no exponent, no trailing zeros
    bool isZero() const { return value_.isZero(); }
    bool isNegative() const { return value_.isNegative(); }
    bool isInteger() const { return value_.isInteger(); }
    int scale() const { return value_.scale(); }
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

private:
    core::Numeric value_;
};

// An arithmetic failure: overflow beyond 38 digits, division by zero, a bad number text.
class SqlDecimalError : public core::Exception {
public:
    explicit SqlDecimalError(const std::string& what);
    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<SqlDecimalError>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<SqlDecimalError, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

}  // namespace lodrix
