// RefsNode: x REFS Table, true when the reference x points to a row of that table.
#pragma once

#include "query/nodes/cast_nodes.h"

namespace korvane::query {

class RefsNode final : public UnaryExprNode {
public:
    RefsNode(ExprNode* operand, core::wstring tableName) : UnaryExprNode(operand), tableName_(std::move(tableName)) {}

    const core::wstring& tableName() const { return tableName_; }
    ITableNames* table() const { return named_.table.get(); }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::refs; }
    // 9 when the name denotes no table that references point to; 19 (REFS) for a composite value
    // or one that cannot be a reference to that table.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // Only in conditions, over a value (7, REFS, otherwise).
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    int32_t precedence() const override { return 4; }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

protected:
    void destroy(int32_t flags) override;

private:
    core::wstring tableName_;
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    NamedTable named_;
};

}  // namespace korvane::query
