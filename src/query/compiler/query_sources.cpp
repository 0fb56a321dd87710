// The operations on FROM sources and the translator's small operations around them: referenced
// fields, the nested text of sources that are queries, the numbering of tables, the column maps,
// the attaching of child rows of a hierarchy, brace-section numbers and the comment stripping of
// clause texts.
#include <algorithm>

#include "listsettings/list_settings_functions.h"
#include "platform/core/case_fold.h"
#include "query/compiler/field_substitution.h"
#include "query/compiler/query_text_helpers.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {

namespace {

constexpr char16_t pilcrow = u'\u00B6';

}  // namespace

void QuerySource::addReferencedField(IColumn* field) {
    core::IUnknown* key = object_identity(field);
    if (!key || referencedFields.count(key)) return;
    referencedFields.emplace(key, core::InterfacePtr<IColumn>(field));
}

core::InterfacePtr<IQuerySource> QuerySource::queryTable() const {
    // A table view may stand over a wrapper of the query; a few levels are all that exist.
    core::InterfacePtr<ITableSource> current = table;
    for (int depth = 0; current && depth < 4; ++depth) {
        if (auto query = current.query<IQuerySource>()) return query;
        auto wrapper = current.query<ITableWrapper>();
        if (!wrapper) return nullptr;
        current = wrapper->table();
    }
    return nullptr;
}

ITableSource* QuerySource::storageTable() const {
    if (!table || subquery || table.query<IQuery>() || queryTable()) return nullptr;
    return table.get();
}

void QuerySource::writeNestedText(QueryTranslator& translator) {
    if (!table) return;
    const core::InterfacePtr<IQuerySource> query = queryTable();
    if (!query) return;
    // A subquery is written by the same build; a query-defined table is written by its own.
    if (!subquery) translator.noteRunDependentText();
    std::vector<core::GenericValue> values;
    translator.bindVirtualTableParameters(query.get(), parameters.get(), values);
    parameterValues = values;
    ColumnList fields;
    fields.reserve(referencedFields.size());
    for (const auto& entry : referencedFields) fields.push_back(entry.second);
    const bool wantAllRows = allRows || translator.nestedAllRows();
    core::wstring text;
    std::vector<core::CompositeID> ids;
    with_view_select_error(name,
                           [&] { query->sqlText(text, values, fields, translator.infobase(), ids, wantAllRows); });
    sqlText = u"(" + text + u")";
    if (subquery) static_cast<QueryTranslator*>(subquery.get())->releaseStatementText();
    if (nestedTable) {
        core::wstring nestedName;
        nestedTable->physicalName(nestedName, translator.sqlLanguage().get());
        sqlText += u"." + nestedName;
    }
}

core::InterfacePtr<IObjectNumbers> QueryTranslator::sqlLanguage() const {
    return infobase_ ? infobase_->objectNumbers() : nullptr;
}

core::InterfacePtr<ITableSource> QueryTranslator::sourceTable(const QuerySource& source) const {
    if (alternateTables_ && source.table) {
        if (auto wrapper = source.table.query<ITableWrapper>()) return wrapper->table();
    }
    return source.table;
}

int32_t QueryTranslator::tableNumber(core::IUnknown* table) {
    if (parent_) return parent_->tableNumber(table);
    core::IUnknown* key = object_identity(table);
    if (!key) return -1;
    const auto found = tableNumbers_.find(key);
    if (found != tableNumbers_.end()) return found->second.number;
    const auto number = static_cast<int32_t>(tableNumbers_.size());
    tableNumbers_.emplace(key, NumberedTable{core::InterfacePtr<core::IUnknown>(table), number});
    return number;
}

void QueryTranslator::writeNestedSourceTexts() {
    for (const std::shared_ptr<QuerySource>& source : sources_) source->writeNestedText(*this);
}

int32_t QueryTranslator::resultColumn(int32_t column) const {
    const std::vector<int32_t>& map = columnMaps_[0];
    return column >= 0 && static_cast<size_t>(column) < map.size() ? map[column] : column;
}

int32_t QueryTranslator::partColumn(int32_t part, int32_t column) const {
    if (part < 0 || static_cast<size_t>(part) >= partColumnMaps_.size()) return column;
    const std::vector<int32_t>& map = partColumnMaps_[part];
    return column >= 0 && static_cast<size_t>(column) < map.size() ? map[column] : column;
}

bool read_row_reference(IRecordReader* reader, int32_t row, int32_t column, TableRecordRef& out) {
    return reader && reader->seek(row) && reader->getReference(column, out);
}

bool parent_reference_less(const ResultRowNode& candidate, const TableRecordRef& reference,
                           const OrderColumnSpec& spec) {
    TableRecordRef parent;
    const bool known = read_row_reference(spec.parentReader.get(), candidate.row, spec.parentColumn, parent);
    if (!spec.descending()) return !known || parent < reference;
    return known && reference < parent;
}

namespace {

// Attaches the candidates below each root in turn, depth first, in the order a call per level
// would take them, with a stack of its own: a hierarchy is as deep as its data make it. A
// candidate taken is marked and stays in place, so that the list stays ordered for the search;
// the taken ones are cut out once, at the end, not one erase per node.
void attach_rows(const std::vector<ResultRowNode*>& roots, std::vector<std::shared_ptr<ResultRowNode>>& candidates,
                 const OrderColumnSpec& spec, bool stop) {
    std::vector<bool> taken(candidates.size(), false);
    size_t remaining = candidates.size();
    std::vector<ResultRowNode*> pending;
    for (ResultRowNode* root : roots) {
        if (remaining == 0) break;
        pending.assign(1, root);
        while (!pending.empty() && remaining > 0) {
            ResultRowNode& at = *pending.back();
            pending.pop_back();
            TableRecordRef own;
            if (!read_row_reference(spec.ownReader.get(), at.row, spec.ownColumn, own)) continue;
            auto it =
                std::lower_bound(candidates.begin(), candidates.end(), own,
                                 [&spec](const std::shared_ptr<ResultRowNode>& candidate, const TableRecordRef& ref) {
                                     return parent_reference_less(*candidate, ref, spec);
                                 });
            size_t added = 0;
            for (; it != candidates.end(); ++it) {
                TableRecordRef parent;
                if (!read_row_reference(spec.parentReader.get(), (*it)->row, spec.parentColumn, parent) ||
                    !(parent == own))
                    break;
                const size_t index = static_cast<size_t>(it - candidates.begin());
                if (taken[index]) continue;
                taken[index] = true;
                --remaining;
                if (!at.children) at.children = std::make_unique<std::vector<std::shared_ptr<ResultRowNode>>>();
                at.children->push_back(*it);
                ++added;
            }
            if (added == 0 || stop) continue;
            // The new children, the first on top.
            const size_t count = at.children->size();
            for (size_t i = count; i-- > count - added;) pending.push_back((*at.children)[i].get());
        }
    }
    if (remaining == candidates.size()) return;
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (taken[i]) continue;
        if (kept != i) candidates[kept] = std::move(candidates[i]);
        ++kept;
    }
    candidates.resize(kept);
}

}  // namespace

void QueryTranslator::attachChildRows(ResultRowNode& node, std::vector<std::shared_ptr<ResultRowNode>>& candidates,
                                      const OrderColumnSpec& spec, bool stop) {
    attach_rows({&node}, candidates, spec, stop);
}

void QueryTranslator::attachChildRowsAll(std::vector<std::shared_ptr<ResultRowNode>>& rows,
                                         std::vector<std::shared_ptr<ResultRowNode>>& candidates,
                                         const OrderColumnSpec& spec, bool stop) {
    std::vector<ResultRowNode*> roots;
    roots.reserve(rows.size());
    for (const std::shared_ptr<ResultRowNode>& row : rows) roots.push_back(row.get());
    attach_rows(roots, candidates, spec, stop);
}

ResultRowNode::~ResultRowNode() {
    // The rows below are let go in a loop, not by the destructor of each level calling the next.
    if (!children) return;
    std::vector<std::shared_ptr<ResultRowNode>> pending = std::move(*children);
    children.reset();
    while (!pending.empty()) {
        std::shared_ptr<ResultRowNode> last = std::move(pending.back());
        pending.pop_back();
        if (!last || last.use_count() != 1 || !last->children) continue;
        for (std::shared_ptr<ResultRowNode>& child : *last->children) pending.push_back(std::move(child));
        last->children.reset();
    }
}

int32_t QueryTranslator::braceSectionNumber(int32_t key) {
    const auto found = braceSections_.find(key);
    if (found != braceSections_.end()) return found->second;
    QueryTranslator* counterOwner = parent_ ? parent_ : this;
    const int32_t number = counterOwner->braceSectionCounter_++;
    braceSections_.emplace(key, number);
    return number;
}

core::wstring strip_query_comments(core::wstring_view text) {
    core::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            while (i < text.size() && text[i] != u'\n' && text[i] != pilcrow) ++i;
            continue;  // the line feed or pilcrow that ends the comment goes too
        }
        out.push_back(text[i]);
    }
    return trim_whitespace(out);
}

core::wstring apply_name_map(const core::wstring& text, const std::vector<NameMapEntry>& map) {
    core::wstring prefix;
    for (const NameMapEntry& entry : map) {
        if (entry.from.empty()) {
            prefix = entry.to;
            continue;
        }
        if (core::equals_nocase(entry.from, text)) return entry.to;
    }
    return prefix.empty() ? text : prefix + u"." + text;
}

}  // namespace korvane::query
