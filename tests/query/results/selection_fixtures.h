// What the tests of selections add to the hand-filled results: the selection choice of results.
#pragma once

#include "query/results/query_result_data.h"
#include "query/results/result_fixtures.h"
#include "query/results/result_selection.h"

namespace korvane::testing {

// Choose on a result makes the selections of result_selection.h (other tests put fakes there).
inline void install_selection_choice() { query::QueryResultData::setSelectionFactory(&query::choose_selection); }

}  // namespace korvane::testing
