// The engine SQL SELECT statement of a compiled query: its clauses in their fixed order, the
// ORDER BY entries, and the statement and column ids that the query hands out as a table source.
#include <stdexcept>

#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

bool is_column_set(const ExprNode* node) { return node && node->kindId() == node_kind::column_set; }

core::wstring select_item_text(QueryTranslator& translator, QueryField& item) {
    core::wstring text;
    if (is_column_set(item.node.get()))
        text = static_cast<ColumnSetNode&>(*item.node).emitSelectItem(&translator, item.indexes, item.partFlags,
                                                                     item.itemFlag, true);
    else
        text = item.node->emitSelectColumns(&translator, item.count, item.itemFlag, true);
    if (!item.secondName.empty() && item.count == 1) text += u" " + item.secondName;
    return text;
}

core::wstring group_item_text(QueryTranslator& translator, QueryField& item) {
    ExprNode& node = *item.node;
    if (is_column_set(&node)) {
        if (checked_at(item.partFlags, 0))
            return static_cast<ColumnSetNode&>(node).emitSelectItem(&translator, item.indexes, item.partFlags,
                                                                   item.itemFlag, false);
        return node.emitSql(usageGroup, nullptr, false, 0);
    }
    if (item.itemFlag) return node.emitSelectColumns(&translator, item.count, item.itemFlag, false);
    return node.emitSql(usageGroup, nullptr, false, 0);
}

// The parts of a value ordered by: aliases of the parts after the type part, each with DESC.
void append_parts(core::wstring& out, const std::vector<core::wstring>& parts, bool descending) {
    for (const core::wstring& part : parts) {
        if (!out.empty()) out += u", ";
        out += part;
        if (descending) out += u" DESC";
    }
}

std::vector<core::wstring> part_aliases(const ExprNode& node, int32_t partCount, bool typePart) {
    std::vector<core::wstring> parts;
    for (int32_t i = typePart ? 1 : 0; i < partCount; ++i) parts.push_back(node.alias(i));
    return parts;
}

}  // namespace

void QueryTranslator::writeOrderItem(core::wstring& out, const OrderItem& entry) {
    QueryField& field = *entry.expression;
    const bool descending = entry.direction & 1;
    ExprNode& node = *field.node;
    if (is_column_set(&node)) {
        auto& set = static_cast<ColumnSetNode&>(node);
        const int32_t c = entry.columnIndex < 0 ? 0 : entry.columnIndex;
        const int32_t parts = checked_at(field.indexes, c);
        const bool typePart = checked_at(field.partFlags, c) != 0;
        if (parts == 1) {
            core::wstring alias = set.columnAlias(c);
            out += alias.empty() ? set.operand(c)->emitSql(usageOrder, nullptr, false, 0) : alias;
            if (descending) out += u" DESC";
            return;
        }
        append_parts(out, part_aliases(*set.operand(c), parts, typePart), descending);
        return;
    }
    if (field.count == 1) {
        out += field.secondName.empty() ? node.emitSql(usageOrder, nullptr, false, 0) : field.secondName;
        if (descending) out += u" DESC";
        return;
    }
    bool isItem = false;
    for (const std::shared_ptr<QueryField>& item : selectItems_) isItem = isItem || item.get() == &field;
    if (isItem) {
        append_parts(out, part_aliases(node, field.count, field.itemFlag), descending);
        return;
    }
    // Only select items carry part aliases: another field orders by its part texts.
    std::vector<core::wstring> parts;
    if (field.count > 0) node.emitComponentSql(parts);
    append_parts(out, parts, descending);
}

void QueryTranslator::buildSql() {
    if (!parent_) ++closureGeneration_;
    writeNestedSourceTexts();
    LiteralFormatter& out = engineSql();
    out.buffer().text.reset();
    out.buffer().parameters.clear();

    out.appendText(u"SELECT");
    if (distinct_) out.appendText(u" DISTINCT");
    if (top_ != -1) {
        out.appendText(u" TOP ");
        out.appendInt32(top_);
    }
    out.appendText(u"\n");
    for (size_t i = 0; i < selectItems_.size(); ++i) {
        if (i > 0) out.appendText(u",\n");
        out.appendText(select_item_text(*this, *selectItems_[i]));
    }

    if (!sources_.empty()) {
        core::wstring from = u"\nFROM\n";
        for (size_t position = 0; position < sources_.size();) {
            if (position > 0) from += u", ";
            writeFromItem(from, position);
        }
        out.appendText(from);
    }

    if (!whereConditions_.empty()) {
        out.appendText(u"\nWHERE\n");
        for (size_t i = 0; i < whereConditions_.size(); ++i) {
            if (i > 0) out.appendText(u" AND ");
            out.appendText(whereConditions_[i]->emitSql(usageCondition, nullptr, false, 0));
        }
    }

    if (!groupItems_.empty()) {
        out.appendText(u"\nGROUP BY\n");
        for (size_t i = 0; i < groupItems_.size(); ++i) {
            if (groupItemRepeats(i)) continue;
            if (i > 0) out.appendText(u",\n");
            out.appendText(group_item_text(*this, *groupItems_[i].field));
        }
    }

    if (havingCondition_) {
        out.appendText(u"\nHAVING\n");
        out.appendText(havingCondition_->emitSql(usageCondition, nullptr, false, 0));
    }

    if (forUpdate_ && lockedSources_.empty()) {
        out.appendText(u"\nFOR UPDATE\n");
    } else {
        bool first = true;
        auto language = sqlLanguage();
        for (const std::shared_ptr<QuerySource>& locked : lockedSources_) {
            if (!locked->table || locked->queryTable()) continue;
            auto table = locked->table.query<ITableNames>();
            if (!table) continue;
            out.appendText(first ? u"\nFOR UPDATE OF \n" : u", ");
            first = false;
            core::wstring name;
            table->physicalName(name, language.get());
            out.appendText(name);
        }
    }

    for (const UnionPart& part : unionParts_) {
        out.appendText(part.all ? u"\nUNION ALL\n" : u"\nUNION\n");
        out.appendText(static_cast<QueryTranslator*>(part.part.get())->statementText());
    }

    if (!parent_) {
        std::vector<core::wstring> written;
        auto write = [&](const OrderItem& entry) {
            core::wstring text;
            writeOrderItem(text, entry);
            for (const core::wstring& earlier : written)
                if (earlier == text) return;
            written.push_back(std::move(text));
        };
        for (const OrderItem& entry : orderItems_)
            if (!entry.generated) write(entry);
        for (const auto& [key, entries] : orderItemsByColumnSet_)
            for (const OrderItem& entry : entries) write(entry);
        // The clause header is written only with an entry after it.
        if (!written.empty()) {
            out.appendText(u"\nORDER BY\n");
            for (size_t i = 0; i < written.size(); ++i) {
                if (i > 0) out.appendText(u",\n");
                out.appendText(written[i]);
            }
        }
    }
    out.appendText(u"\n");
    statementText_ = out.text();
    textGeneration_ = closureGeneration();
}

const core::wstring& QueryTranslator::statementText() {
    if (statementText_.empty() || textGeneration_ != closureGeneration()) buildSql();
    return statementText_;
}

uint32_t QueryTranslator::closureGeneration() const {
    const QueryTranslator* root = this;
    while (root->parent_) root = root->parent_;
    return root->closureGeneration_;
}

namespace {

void append_column_ids(const ColumnList& columns, std::vector<core::CompositeID>& ids) {
    ids.reserve(ids.size() + columns.size());
    for (const auto& column : columns) ids.push_back(column ? column->id() : core::CompositeID());
}

}  // namespace

void QueryTranslator::sqlText(core::wstring& out, const std::vector<core::GenericValue>&, const ColumnList&,
                              core::IUnknown*, std::vector<core::CompositeID>& ids, bool) {
    buildSql();
    out = statementText_;
    append_column_ids(columnObjects_, ids);
}

void QueryTranslator::columnIds(core::IUnknown*, core::IUnknown*, std::vector<core::CompositeID>& out) {
    append_column_ids(columnObjects_, out);
}

void QueryTranslator::columnIdsFor(core::IUnknown*, core::IUnknown*, core::IUnknown*,
                                   std::vector<core::CompositeID>& out) {
    append_column_ids(columnObjects_, out);
}

}  // namespace korvane::query
