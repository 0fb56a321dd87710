// IN: SubqueryNode, the expression that stands for a nested query; InSubqueryNode, x IN (SELECT
// ...); InListNode, x IN (a, b, ...), compared part by part when composite values take part.
#pragma once

#include "query/nodes/operator_families.h"

namespace korvane::query {

class SubqueryNode final : public ExprNode {
public:
    explicit SubqueryNode(QueryTranslator* nested);

    QueryTranslator* nested() const;

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::subquery; }
    // Compiles the nested query with the outer root's flags (once per compile), then checkSelectItems.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // "(" the nested statement ")"; empty without a nested query.
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    // The nested query's select items.
    int32_t operandCount() const override;
    ExprNode* operand(int32_t index) const override;
    int32_t dependenceOn(ExprNode*) override { return 2; }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    core::InterfacePtr<IQueryExpression> asValue() override;

    // Error 36 unless the compiled nested query has exactly one select item.
    void checkSelectItems() const;

protected:
    void destroy(int32_t flags) override;

private:
    core::InterfacePtr<core::IUnknown> nested_;  // the QueryTranslator, counted
};

class InSubqueryNode : public UnaryExprNode {
public:
    InSubqueryNode(ExprNode* tested, QueryTranslator* nested);

    SubqueryNode* subquery() const { return static_cast<SubqueryNode*>(subquery_.get()); }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::in_subquery; }
    // The tested value, the subquery, then checkColumn.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override { return false; }
    core::Value evaluate() override { return {}; }
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    void attachToQuery(ExprNode* columnSet) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    int32_t precedence() const override { return 4; }
    void fieldTraits(FieldTraits& out) override { ExprNode::fieldTraits(out); }
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override {
        return ExprNode::uniqueFieldOfKind(kind, out);
    }
    core::CompositeID fieldId() const override { return {}; }

    // The subquery's column: 60 when it may have several types, 33 for a type IN cannot compare.
    void checkColumn(QueryTranslator& translator) const;

protected:
    InSubqueryNode(ExprNode* tested, ExprNodeRef subquery) : UnaryExprNode(tested), subquery_(std::move(subquery)) {}
    void destroy(int32_t flags) override;

private:
    ExprNodeRef subquery_;
};

class InListNode : public BinaryExprNode {
public:
    // An empty value list that the parser fills.
    explicit InListNode(ExprNode* tested);
    InListNode(ExprNode* tested, ExprNode* list) : BinaryExprNode(tested, list) {}

    ExprNodeRef clone() const override { return clone_binary<InListNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::in_list; }
    int32_t operatorCode() const override { return 6; }
    // 33 for types IN cannot compare, and for composite values that cannot be paired part by part.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override { return false; }
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    int32_t precedence() const override { return 4; }
    void fieldTraits(FieldTraits& out) override { ExprNode::fieldTraits(out); }
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override {
        return ExprNode::uniqueFieldOfKind(kind, out);
    }

protected:
    // The type checks of `check` against `tested`, the value the list is compared with (the
    // tested operand, or what a derived node compares in its place).
    void checkValues(QueryTranslator& translator, ExprNode& tested);

private:
    // The composite value that the others are split by: the tested value, else the first
    // composite item; null when there is none.
    ExprNode* driver(ExprNode& tested) const;
};

// The parts of an operand as a composite component sees it: a composite operand's component
// texts, a constant's literals split by the component; nothing for any other operand.
void operand_parts(core::IUnknown* component, ExprNode& operand, std::vector<core::wstring>& out);

}  // namespace korvane::query
