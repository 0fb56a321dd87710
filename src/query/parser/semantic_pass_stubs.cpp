// The semantic passes still to be written: each leaves the model as it is. The compile driver
// calls them in their fixed places.
#include "query/compiler/query_translator.h"

namespace korvane::query {

void QueryTranslator::instantiateQuerySources() {}

}  // namespace korvane::query
