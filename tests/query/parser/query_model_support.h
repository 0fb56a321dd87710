// Helpers of the tests of the writer, the printer and the passes: query models built by hand from
// stand-in expressions whose engine SQL and query text are given, and a query context over a
// list of tables.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/case_fold.h"
#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query::testing {

inline constexpr core::GUID text_leaf_kind = core::make_guid("{C2D7F5A1-3B64-4E0F-8A9C-6D1E2F3B4A57}");

// An expression with fixed texts: `sql` in engine SQL, `text` as query text (the same when empty),
// and, for a value of several parts, the part texts.
class TextLeaf final : public ExprNode {
public:
    TextLeaf(core::wstring sql, core::wstring text, std::vector<core::wstring> parts = {})
        : sql_(std::move(sql)), text_(text.empty() ? sql_ : std::move(text)), parts_(std::move(parts)) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new TextLeaf(sql_, text_, parts_)); }
    const core::GUID& kindId() const override { return text_leaf_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return true; }
    core::wstring emitSql(int32_t, SqlSources*, bool, uint32_t) override { return sql_; }
    core::wstring emitSelectColumns(QueryTranslator*, int32_t, bool, bool) override { return sql_; }
    core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(core::type_id_number); }
    void emitComponentSql(std::vector<core::wstring>& out) override { out = parts_; }
    core::wstring print(int32_t, uint32_t) override { return text_; }
    bool equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const override {
        return sql_ == static_cast<const TextLeaf&>(other).sql_;
    }

private:
    core::wstring sql_;
    core::wstring text_;
    std::vector<core::wstring> parts_;
};

inline ExprNodeRef text_leaf(core::wstring sql, core::wstring text = {}, std::vector<core::wstring> parts = {}) {
    return ExprNodeRef(new TextLeaf(std::move(sql), std::move(text), std::move(parts)));
}

inline std::shared_ptr<QueryField> field(ExprNodeRef node, core::wstring alias = {}, bool written = false) {
    auto item = std::make_shared<QueryField>(std::move(node));
    item->alias = std::move(alias);
    item->viewFlag = written;
    return item;
}

inline OrderItem order_entry(std::shared_ptr<QueryField> field, bool descending = false) {
    OrderItem entry;
    entry.expression = std::move(field);
    entry.direction = descending ? 1 : 0;
    return entry;
}

// The tables of a test by their full names.
class ListQueryContext final : public core::Implements<IQueryContext> {
public:
    std::vector<core::InterfacePtr<ITableSource>> tables;

    const TableSourceList& classes() override { return classes_; }
    ITableSource* findTable(core::wstring_view name) override {
        for (const auto& table : tables)
            if (core::equals_nocase(table->name(0), name)) return table.get();
        return nullptr;
    }
    void tablesOfType(const core::GUID&, std::vector<core::InterfacePtr<ITableNames>>&) override {}
    void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) override {
        out = pattern;
    }

private:
    TableSourceList classes_;
};

}  // namespace korvane::query::testing
