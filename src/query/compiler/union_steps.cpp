// The UNION steps of the compile driver: the parts receive the root's positions and AUTOORDER
// flag and are compiled in text order. Aligning the ordering expansions and checking the parts'
// columns leave the model as it is for now.
#include "query/compiler/query_translator.h"

namespace korvane::query {

namespace {

void hand_down(QueryTranslator& root, QueryTranslator& part) {
    part.parentOrderPositions() = root.orderPositions();
    part.parentTotalsPositions() = root.totalsPositions();
    part.autoOrder() = root.autoOrder();
}

}  // namespace

void QueryTranslator::prepareUnionParts() {
    for (const UnionPart& entry : unionParts_) {
        QueryTranslator& part = *entry.translator();
        hand_down(*this, part);
        part.runPrepasses();
    }
}

void QueryTranslator::analyzeUnionParts() {
    for (const UnionPart& entry : unionParts_) {
        QueryTranslator& part = *entry.translator();
        hand_down(*this, part);
        part.analyze(false);
    }
}

void QueryTranslator::alignUnionOrdering() {}
void QueryTranslator::checkUnionColumns() {}

}  // namespace korvane::query
