// core::compare_values: the order of values in sorted collections.
#pragma once

#include "platform/core/value.h"

namespace core {

class Locale;

// Values of different kinds order by kind: Undefined, Null, Boolean, Number, Date, String, object.
// Within a kind: false before true, numbers exactly, dates by moment, strings by the locale's
// collation (then by their units, so that only equal strings compare equal), objects by their
// presentation in the same collation. Negative, zero or positive.
int compare_values(const Value& a, const Value& b, const Locale& locale);

}  // namespace core
