// The decimal functions of totals, on core::Numeric's exact arithmetic and comparison.
#include "query/results/numeric_functions.h"

namespace korvane::query {

// The sign of core::Numeric::compare decides these comparisons. The forms with an integer turn `n`
// into a core::Numeric first, so 2.5 against 2 is greater and not equal, with no rounding of the
// decimal; equal values are neither less nor greater.
bool numeric_less(const core::Numeric& a, const core::Numeric& b) { return core::Numeric::compare(a, b) < 0; }

bool numeric_greater(const core::Numeric& a, const core::Numeric& b) { return core::Numeric::compare(a, b) > 0; }

bool numeric_less_int(const core::Numeric& a, int32_t n) { return core::Numeric::compare(a, core::Numeric(n)) < 0; }

bool numeric_greater_int(const core::Numeric& a, int32_t n) { return core::Numeric::compare(a, core::Numeric(n)) > 0; }

bool numeric_not_equal_int(const core::Numeric& a, int32_t n) {
    return core::Numeric::compare(a, core::Numeric(n)) != 0;
}

}  // namespace korvane::query
