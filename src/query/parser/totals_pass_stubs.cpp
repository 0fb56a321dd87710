// The run of a compiled query, still to be written: it leaves the model as it is. The compile
// driver calls it at the end of the passes of a root that runs.
#include "query/compiler/query_translator.h"

namespace korvane::query {

void QueryTranslator::run() {}

}  // namespace korvane::query
