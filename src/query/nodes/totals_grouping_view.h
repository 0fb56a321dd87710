// The TOTALS-grouping view of a compiled query's description: one TOTALS BY item and the count of
// visible select items, seen through ITotalsGroupingView.
#pragma once

#include "query/compiler/query_description.h"
#include "query/compiler/query_translator.h"

namespace korvane::query {

// A new view (one reference) of a copy of the item.
core::InterfacePtr<ITotalsGroupingView> make_totals_grouping_view(const ParsedItem& item, int32_t visibleItems);

}  // namespace korvane::query
