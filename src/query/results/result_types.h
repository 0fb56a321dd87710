// What the result objects share of the script types of query results: the default iteration of
// Choose and Unload.
#pragma once

#include "platform/core/generic_value.h"

namespace korvane::query {

// Linear of QueryResultIteration, made by the enumeration's factory; false when the process has
// no such factory.
bool iteration_default(core::GenericValue& out);

}  // namespace korvane::query
