// The decimal functions that totals share: sums and differences, and comparisons of decimals with
// decimals and with 32-bit integers.
#pragma once

#include <cstdint>

#include "platform/core/numeric.h"

namespace korvane::query {

// Inline: the period totals add and subtract for every row they write.
inline core::Numeric numeric_plus(const core::Numeric& a, const core::Numeric& b) { return a + b; }
inline core::Numeric numeric_minus(const core::Numeric& a, const core::Numeric& b) { return a - b; }
bool numeric_less(const core::Numeric& a, const core::Numeric& b);
bool numeric_greater(const core::Numeric& a, const core::Numeric& b);
bool numeric_less_int(const core::Numeric& a, int32_t n);
bool numeric_greater_int(const core::Numeric& a, int32_t n);
bool numeric_not_equal_int(const core::Numeric& a, int32_t n);

}  // namespace korvane::query
