// The totals passes, still to be written: each leaves the model as it is. The compile driver
// calls them in their fixed places.
#include "query/compiler/query_translator.h"

namespace korvane::query {

void QueryTranslator::bindTotalsGroups() {}
void QueryTranslator::bindTotalsItems() {}
void QueryTranslator::bindStorageFields(int32_t) {}
void QueryTranslator::prepareTotals() {}
void QueryTranslator::prepareTotalsQueries() {}

}  // namespace korvane::query
