// What the result objects share of the script types of query results: the default iteration of
// Choose and Unload.
#pragma once

#include "platform/core/enum_val_interfaces.h"
#include "platform/core/generic_value.h"

namespace korvane::query {

// Linear of QueryResultIteration, made by the enumeration's factory (`factory`, made here when null
// and kept by the caller); false when the process has no such factory.
bool iteration_default(core::GenericValue& out, core::InterfacePtr<core::IEnumValFactory>& factory);

}  // namespace korvane::query
