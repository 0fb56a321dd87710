// The UNION steps of the query translator: what the head hands to its parts, the alignment of the
// ordering widths, the check of the parts' select lists and the components of a union column.
// Defined beside the nodes because they read node kinds and components.
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

// The preparing pass and the analyzing pass both call this just before they run a part, so the
// part works with the head's positions as they stand at that moment.
void inherit_from_head(QueryTranslator& head, QueryTranslator& part) {
    part.parentOrderPositions() = head.orderPositions();
    part.parentTotalsPositions() = head.totalsPositions();
    part.autoOrder() = head.autoOrder();
}

bool is_column_set(const ExprNode* node) { return node && node->kindId() == node_kind::column_set; }

std::vector<QueryTranslator*> part_translators(std::list<QueryTranslator::UnionPart>& parts) {
    std::vector<QueryTranslator*> out;
    for (const auto& part : parts) out.push_back(part.translator());
    return out;
}

}  // namespace

void QueryTranslator::prepareUnionParts() {
    for (QueryTranslator* part : part_translators(unionParts_)) {
        inherit_from_head(*this, *part);
        part->runPrepasses();
    }
}

// Gives an ordering position the same width throughout the union: with 1 in the head and 3 and 2
// in two parts, all three end with 3. A part with another number of positions is left out of the
// maximum.
void QueryTranslator::alignUnionOrdering() {
    if (orderItems_.size() != orderPositions_.size()) return;
    const std::vector<QueryTranslator*> parts = part_translators(unionParts_);
    for (size_t k = 0; k < orderPositions_.size(); ++k) {
        // Widths are compared unsigned, so a count of -1 would become 4294967295, win the maximum
        // and be stored again as -1.
        uint32_t width = static_cast<uint32_t>(orderPositions_[k].count);
        for (QueryTranslator* part : parts)
            if (part->orderPositions_.size() == orderPositions_.size())
                width = std::max(width, static_cast<uint32_t>(part->orderPositions_[k].count));
        orderItems_[k].expansionCount = static_cast<int32_t>(width);
        for (QueryTranslator* part : parts)
            if (part->orderItems_.size() == orderItems_.size())
                part->orderItems_[k].expansionCount = static_cast<int32_t>(width);
    }
}

void QueryTranslator::analyzeUnionParts() {
    for (QueryTranslator* part : part_translators(unionParts_)) {
        inherit_from_head(*this, *part);
        part->analyze(false);
    }
}

// Compares the parts with the head only, which is enough for them to agree with one another. Item
// numbers must match (34), a column set must stand opposite a column set (54), and both sets need
// equally many columns (55).
void QueryTranslator::checkUnionColumns() {
    for (QueryTranslator* part : part_translators(unionParts_)) {
        if (part->selectItems_.size() != selectItems_.size()) throw_select_exception(34, {});
        for (size_t i = 0; i < selectItems_.size(); ++i) {
            ExprNode* head = selectItems_[i]->node.get();
            ExprNode* other = part->selectItems_[i]->node.get();
            const bool headSet = is_column_set(head);
            if (headSet != is_column_set(other)) throw_select_exception(54, {});
            if (headSet && head->operandCount() != other->operandCount()) throw_select_exception(55, {});
        }
    }
}

// Adds to what the caller passes in: composite is only ever turned on, width only grows and
// components are inserted, so one set of variables can gather several nodes. A null node or one
// without components changes nothing.
int32_t QueryTranslator::collectFieldComponents(ExprNode* node, bool& composite, int32_t& width, TableSet& components) {
    const int32_t count = node ? node->componentCount() : 0;
    if (count == 0) return 0;
    // In the head of a union even a field with a single component counts as composite.
    if (!unionParts_.empty() || node->isComposite()) composite = true;
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<core::IUnknown> component = node->component(i);
        components.insert(component.get());
        auto parts = component.query<IRefColumn>();
        // A component that is no IRefColumn counts as 0 columns; with width 1, components of 0 and
        // 3 columns give 3.
        const uint32_t partCount = parts ? static_cast<uint32_t>(parts->presentationColumns().size()) : 0;
        width = static_cast<int32_t>(std::max(static_cast<uint32_t>(width), partCount));
    }
    return count;
}

}  // namespace korvane::query
