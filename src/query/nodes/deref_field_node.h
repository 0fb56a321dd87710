// DerefFieldNode: a field taken through a reference value, CAST(x AS Goods).Owner.Name, resolved
// in every table that the value's types denote and written as a reference path.
#pragma once

#include "query/compiler/query_field.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

class DerefFieldNode final : public UnaryExprNode {
public:
    DerefFieldNode(ExprNode* operand, core::wstring name) : UnaryExprNode(operand), name_(std::move(name)) {}

    const core::wstring& fieldName() const { return name_; }
    const FieldPath& path() const { return path_; }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::deref_field; }
    // Resolves the name in each table of the operand's types: 15 (first part) when a table lacks
    // it, 15 (whole name) when a later part fails, 64 for a nested table below alternatives, 41
    // and 42 for tables and fields the user may not read.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    // A composite value writes all its part columns (joined by ", "), not part 0 alone.
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring emitSelectColumns(QueryTranslator* translator, int32_t columnCount, bool withComponentColumn,
                                    bool withAliases) override;
    void emitComponentSql(std::vector<core::wstring>& out) override;
    core::wstring emitComponentColumn(QueryTranslator* translator) override;
    core::TypeDomainPattern resultType() override;
    int32_t componentCount() const override;
    core::InterfacePtr<core::IUnknown> component(int32_t index) override;
    bool checkStorageField() const override { return false; }
    // A clone whose path is cut at the nested table the path leads into (T.Ref.Items).
    bool collectCompositeTypes(ExprNodeRef& node, core::InterfacePtr<core::IUnknown>& tablePart,
                               core::InterfacePtr<core::IUnknown>& table) override;
    bool refersToSameField(ExprNode* other, core::IUnknown* table) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    core::wstring print(int32_t language, uint32_t options) override;

protected:
    void destroy(int32_t flags) override;

private:
    core::wstring partSql(int32_t part, const core::wstring& base, bool raw) const;

    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    core::wstring name_;
    FieldPath path_;
    core::TypeDomainPattern resultPattern_;
    bool typeKnown_ = false;
};

}  // namespace korvane::query
