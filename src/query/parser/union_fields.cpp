// The cells of each select item, settled over the root query and all its UNION parts: a kind cell
// for a value with components, the cells of its largest component, per column for a column set;
// the parts take the root's layout, so item i starts at the same cell everywhere.
#include <algorithm>

#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// Counts the components of `node` into (composite, width, components); the number of components.
int32_t collect_field_components(ExprNode* node, bool withUnionParts, uint8_t& composite, int32_t& width,
                                 TableSet& components) {
    const int32_t count = node ? node->componentCount() : 0;
    if (count == 0) return 0;
    if (withUnionParts || node->isComposite()) composite = 1;
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<core::IUnknown> component = node->component(i);
        components.insert(component.get());
        auto parts = component ? component.query<IRefColumn>() : nullptr;
        const int32_t cells = parts ? static_cast<int32_t>(parts->presentationColumns().size()) : 0;
        width = std::max(width, cells);
    }
    return count;
}

}  // namespace

void QueryTranslator::matchUnionFields() {
    std::vector<QueryTranslator*> parts;
    for (const UnionPart& part : unionParts_) parts.push_back(part.translator());
    const bool withParts = !parts.empty();
    auto itemOf = [](QueryTranslator* query, size_t i) -> QueryField* {
        return i < query->selectItems_.size() ? query->selectItems_[i].get() : nullptr;
    };
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        QueryField& item = *selectItems_[i];
        int32_t n = is_column_set(item.node.get()) ? item.node->operandCount() : 0;
        for (QueryTranslator* part : parts)
            if (QueryField* other = itemOf(part, i); other && is_column_set(other->node.get()))
                n = std::max(n, other->node->operandCount());
        if (n > 0) {
            const size_t columns = static_cast<size_t>(n);
            item.count = 1;
            item.indexes.assign(columns, 1);
            item.partFlags.assign(columns, 0);
            item.tableSets.assign(columns, TableSet{});
            auto countColumns = [&](ExprNode* set) {
                for (int32_t j = 0; j < set->operandCount() && j < n; ++j) {
                    const size_t at = static_cast<size_t>(j);
                    collect_field_components(set->operand(j), withParts, item.partFlags[at], item.indexes[at],
                                             item.tableSets[at]);
                }
            };
            if (is_column_set(item.node.get())) countColumns(item.node.get());
            for (QueryTranslator* part : parts)
                if (QueryField* other = itemOf(part, i); other && is_column_set(other->node.get()))
                    countColumns(other->node.get());
            for (size_t j = 0; j < columns; ++j)
                if (item.partFlags[j]) ++item.indexes[j];
        } else {
            uint8_t composite = 0;
            int32_t width = 0;
            collect_field_components(item.node.get(), withParts, composite, width, item.tables);
            for (QueryTranslator* part : parts)
                if (QueryField* other = itemOf(part, i))
                    collect_field_components(other->node.get(), withParts, composite, width, item.tables);
            item.itemFlag = composite != 0;
            item.count = width > 0 ? width + composite : 1;
        }
        for (QueryTranslator* part : parts)
            if (QueryField* other = itemOf(part, i)) {
                other->itemFlag = item.itemFlag;
                other->count = item.count;
                other->indexes = item.indexes;
                other->partFlags = item.partFlags;
            }
    }
    for (QueryTranslator* part : parts) part->buildColumnMaps();
    buildColumnMaps();
}

}  // namespace korvane::query
