// The cells of each select item, settled over the root query and all its UNION parts: a kind cell
// for a value with components, the cells of its largest component, per column for a column set;
// the parts take the root's layout, so item i starts at the same cell everywhere.
#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/type_ids.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/operator_families.h"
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

// The kinds a value may have, each written in a cell of its own when a UNION part without ALL
// compares the value: the engine compares only values kept in one storage column there.
enum ValueKind : size_t { kind_boolean, kind_number, kind_string, kind_date, kind_reference, kind_count };

struct ValueKinds {
    std::array<bool, kind_count> present{};
    core::TypeDomainPattern references;
    bool undefined = false;

    size_t count() const { return static_cast<size_t>(std::count(present.begin(), present.end(), true)); }
};

// The kinds of one expression's value; an empty value (NULL) has none.
ValueKinds value_kinds(IQueryContext* context, ExprNode* node) {
    ValueKinds kinds;
    if (!node) return kinds;
    const core::TypeDomainPattern type = node->resultType();
    core::TypeDomainPattern expanded = type;
    if (context) context->substituteTypes(type, expanded);
    for (const core::GUID& id : expanded.types()) {
        if (id == core::type_id_null) continue;
        if (id == core::type_id_undefined) kinds.undefined = true;
        else if (id == core::type_id_boolean) kinds.present[kind_boolean] = true;
        else if (id == core::type_id_number) kinds.present[kind_number] = true;
        else if (id == core::type_id_string) kinds.present[kind_string] = true;
        else if (id == core::type_id_date) kinds.present[kind_date] = true;
        else {
            kinds.present[kind_reference] = true;
            kinds.references.add(id);
        }
    }
    return kinds;
}

// The type of each kind cell of the values the parts give: a number wide enough for every part's
// number, the longest string, a reference to any of the tables referred to. None when a value
// may be UNDEFINED or an unlimited string: such an item is written as before.
std::vector<core::TypeDomainPattern> kind_cell_types(IQueryContext* context, const std::vector<ExprNode*>& values) {
    ValueKinds all;
    uint32_t wholeDigits = 0, fraction = 0, length = 0;
    bool anyDigits = false;
    for (ExprNode* value : values) {
        if (!value) continue;
        const ValueKinds kinds = value_kinds(context, value);
        if (kinds.undefined) return {};
        for (size_t k = 0; k < kind_count; ++k) all.present[k] = all.present[k] || kinds.present[k];
        for (const core::GUID& id : kinds.references.types()) all.references.add(id);
        const core::TypeDomainPattern type = value->resultType();
        if (kinds.present[kind_number]) {
            const core::NumericQualifiers& q = type.numericQualifiers();
            if (q.digits == 0) anyDigits = true;
            wholeDigits = std::max(wholeDigits, q.digits - std::min(q.fractionDigits, q.digits));
            fraction = std::max(fraction, q.fractionDigits);
        }
        if (kinds.present[kind_string]) {
            // An unlimited string is compared by no UNION (refused before) and has no CAST.
            const uint32_t own = type.stringQualifiers().length;
            if (own == 0) return {};
            length = std::max(length, own);
        }
    }
    std::vector<core::TypeDomainPattern> cells;
    if (all.present[kind_boolean]) cells.emplace_back(core::type_id_boolean);
    if (all.present[kind_number]) {
        core::TypeDomainPattern number(core::type_id_number);
        if (!anyDigits && wholeDigits + fraction <= 38)
            number.setNumericQualifiers(core::NumericQualifiers(wholeDigits + fraction, fraction, false));
        cells.push_back(number);
    }
    if (all.present[kind_string]) {
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(length, false));
        cells.push_back(text);
    }
    if (all.present[kind_date]) cells.emplace_back(core::type_id_date);
    if (all.present[kind_reference]) cells.push_back(all.references);
    return cells;
}

ValueKind kind_of_cell(const core::TypeDomainPattern& cell) {
    const core::GUID& id = cell.types().front();
    if (id == core::type_id_boolean) return kind_boolean;
    if (id == core::type_id_number) return kind_number;
    if (id == core::type_id_string) return kind_string;
    if (id == core::type_id_date) return kind_date;
    return kind_reference;
}

core::wstring digits_text(uint32_t value) { return core::ascii_to_wide(std::to_string(value)); }

// The engine type of a kind cell.
core::wstring cell_type_text(const core::TypeDomainPattern& cell) {
    switch (kind_of_cell(cell)) {
        case kind_boolean: return u"BOOLEAN";
        case kind_number: {
            const core::NumericQualifiers& q = cell.numericQualifiers();
            if (q.digits == 0) return u"NUMERIC";
            return u"NUMERIC(" + digits_text(q.digits) + u"," + digits_text(q.fractionDigits) + u")";
        }
        case kind_string: {
            const uint32_t length = cell.stringQualifiers().length;  // never 0 here
            // VARYING: a value keeps the characters it has (a fixed string its blanks, a varying
            // one no more).
            return u"STRING(" + digits_text(length) + u") VARYING";
        }
        case kind_date: return u"DATETIME";
        default: return u"REF(ANY)";
    }
}

// A reference to one of several tables in some part and a narrower value (a reference to one
// table, NULL) in another: the engine keeps the first in two storage columns and the others in one
// (references to single tables alone line up), so every part is written as a reference to any
// table.
bool mixesReferenceLayouts(IQueryContext* context, const std::vector<ExprNode*>& values,
                           const core::TypeDomainPattern& cell) {
    if (kind_of_cell(cell) != kind_reference) return false;
    bool wide = false, narrow = false;
    for (ExprNode* value : values) {
        if (!value) continue;
        (value_kinds(context, value).references.count() > 1 ? wide : narrow) = true;
    }
    return wide && narrow;
}

}  // namespace

core::wstring QueryTranslator::kindCellsText(QueryField& item, bool withAliases) {
    ExprNode& node = *item.node;
    const ValueKinds kinds = value_kinds(context_.get(), &node);
    core::wstring text;
    for (size_t j = 0; j < item.kindCells.size(); ++j) {
        const core::TypeDomainPattern& cell = item.kindCells[j];
        const ValueKind kind = kind_of_cell(cell);
        if (j > 0) text += u", ";
        if (!kinds.present[kind]) text += u"CAST(NULL AS " + cell_type_text(cell) + u")";
        else if (kinds.count() == 1 && kind != kind_reference) text += emit_run_term(node, usageSelect, 0);
        else text += u"CAST(" + emit_run_term(node, usageSelect, 0) + u" AS " + cell_type_text(cell) + u")";
        const core::wstring alias = node.alias(static_cast<int32_t>(j));
        if (withAliases && !alias.empty()) text += u" " + alias;
    }
    return text;
}

// The items whose values the engine would keep in other storage columns in one part than in
// another, settled over the root and its UNION parts when nothing is grouped. In the statement of
// a query whose rows the result reads (not a subquery's, whose columns another statement names)
// and with a part joined without ALL, an item whose values have more than one kind between them
// is written one cell per kind. Otherwise a part whose value lacks some of the kinds, or a
// narrower reference, is written CAST to the type that holds them all.
void QueryTranslator::settleKindCells() {
    if (unionParts_.empty()) return;
    std::vector<QueryTranslator*> all{this};
    for (const UnionPart& part : unionParts_) all.push_back(part.translator());
    for (QueryTranslator* query : all)
        if (query->grouped_ || !query->groupItems_.empty() || !query->totalsGroupings_.empty()) return;
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        QueryField& item = *selectItems_[i];
        if (is_column_set(item.node.get()) || item.count != 1 || item.itemFlag) continue;
        std::vector<ExprNode*> values;
        for (QueryTranslator* query : all)
            if (i < query->selectItems_.size()) values.push_back(query->selectItems_[i]->node.get());
        std::vector<core::TypeDomainPattern> cells = kind_cell_types(context_.get(), values);
        if (cells.empty()) continue;
        const bool split = cells.size() > 1 && partWithoutAll_ && !parent_;
        const bool references = cells.size() == 1 && mixesReferenceLayouts(context_.get(), values, cells[0]);
        core::wstring whole;
        for (const core::TypeDomainPattern& cell : cells) whole += (whole.empty() ? u"" : u", ") + cell_type_text(cell);
        if (cells.size() > 1) whole = u"(" + whole + u")";
        ValueKinds union_kinds;
        for (const core::TypeDomainPattern& cell : cells) union_kinds.present[kind_of_cell(cell)] = true;
        for (QueryTranslator* query : all) {
            if (i >= query->selectItems_.size()) continue;
            QueryField& own = *query->selectItems_[i];
            if (split) {
                own.kindCells = cells;
                own.count = static_cast<int32_t>(cells.size());
            } else if (references || (cells.size() > 1 &&
                                      value_kinds(context_.get(), own.node.get()).present != union_kinds.present)) {
                own.wholeType = whole;
            }
        }
    }
}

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
    settleKindCells();
    for (QueryTranslator* part : parts) part->buildColumnMaps();
    buildColumnMaps();
}

}  // namespace korvane::query
