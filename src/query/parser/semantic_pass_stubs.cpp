// The semantic prepasses and passes still to be written: each leaves the model as it is (the star
// expansion inserts nothing). The compile driver calls them in their fixed places.
#include "query/compiler/query_translator.h"

namespace korvane::query {

void QueryTranslator::bindSources(int32_t) {}
void QueryTranslator::instantiateQuerySources() {}
void QueryTranslator::nameSelectColumns() {}
void QueryTranslator::applyUnionPositions() {}
void QueryTranslator::computeUnionPositions() {}
void QueryTranslator::checkExpressionTypes() {}
void QueryTranslator::keepWrittenOrder() {}
void QueryTranslator::buildQueryFields() {}
void QueryTranslator::bindTotalsAggregates() {}
void QueryTranslator::expandTotalsColumns() {}
void QueryTranslator::distributeOrderItems() {}
void QueryTranslator::collectGroupedFields() {}
void QueryTranslator::computeResultColumns() {}
void QueryTranslator::matchUnionFields() {}
int32_t QueryTranslator::expandStar(const core::wstring&, std::vector<std::shared_ptr<QueryField>>&, size_t&) {
    return 0;
}
void QueryTranslator::addAutoOrderItems() {}

}  // namespace korvane::query
