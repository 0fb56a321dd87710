// A decimal as whole units at a scale, for stores that keep numbers without their text.
#pragma once

#include <cstdint>

#include "platform/core/numeric.h"

namespace core {

// The value as units × 10^-scale with the fewest decimals (the scale its canonical text reads back
// with), when the units fit 64 bits; false (and nothing written) when they do not.
bool canonical_units(const Numeric& value, int64_t& units, int& scale);

}  // namespace core
