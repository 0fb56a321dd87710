// ParameterNode: one use of a query parameter ("&" and a name). Its engine SQL is the literal of
// the parameter's current value, or NULL while parameter values are deferred.
#pragma once

#include "query/nodes/expr_node.h"

namespace korvane::query {

class ParameterNode final : public ExprNode {
public:
    explicit ParameterNode(core::wstring name) : name_(std::move(name)) {}

    core::wstring name() const override { return name_; }
    QueryTranslator* query() const { return query_; }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::parameter; }
    // Only remembers the query: a name without a value is reported when the value is needed.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override { return true; }
    core::Value evaluate() override;
    bool suggestName(core::wstring& out, int32_t language, bool qualified) override;
    core::wstring print(int32_t, uint32_t) override { return u"&" + name_; }
    core::InterfacePtr<IQueryExpression> asValue() override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

private:
    LifeLink<QueryTranslator> query_;  // not counted; null once the query is gone
    core::wstring name_;
};

}  // namespace korvane::query
