// The logical nodes NOT, AND and OR over Boolean operands.
#pragma once

#include "query/compiler/query_terms.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

class NotNode final : public UnaryExprNode {
public:
    explicit NotNode(ExprNode* operand) : UnaryExprNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<NotNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::not_; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // Raises 7 (NOT in the process language) when the operand cannot stand there; else true.
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override;
    int32_t precedence() const override { return 3; }
    // Always the keyword, "(", the operand and ")".
    core::wstring print(int32_t language, uint32_t options) override;
};

// The common part of AND and OR.
class LogicalBinaryNode : public ChainNode {
protected:
    LogicalBinaryNode(ExprNode* left, ExprNode* right, QueryTerm keyword) : ChainNode(left, right), keyword_(keyword) {}
    virtual bool compute(bool left, bool right) const = 0;
    const char16_t* chainOperator() const override;

    core::TypeDomainPattern resultOver(core::TypeDomainPattern left) override;
    void checkOver(QueryTranslator& translator, const core::TypeDomainPattern& left) override;
    // Condition usages ask the operands as conditions, value usages as select values.
    int32_t operandUsage(int32_t usage) const override;
    // Raises 7 (the keyword in the process language) when an operand cannot stand there.
    bool usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) override;
    // Both operands are evaluated, whatever the left value.
    core::Value evaluateOver(const core::Value& left) override;
    core::wstring printedOperator(int32_t language) const override;

private:
    QueryTerm keyword_;
};

class AndNode final : public LogicalBinaryNode {
public:
    AndNode(ExprNode* left, ExprNode* right) : LogicalBinaryNode(left, right, termAnd) {}
    const core::GUID& kindId() const override { return node_kind::and_; }
    int32_t precedence() const override { return 2; }
    int32_t operatorCode() const override { return 12; }

protected:
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new AndNode(left, right));
    }
    bool compute(bool left, bool right) const override { return left && right; }
};

class OrNode final : public LogicalBinaryNode {
public:
    OrNode(ExprNode* left, ExprNode* right) : LogicalBinaryNode(left, right, termOr) {}
    const core::GUID& kindId() const override { return node_kind::or_; }
    int32_t precedence() const override { return 1; }
    int32_t operatorCode() const override { return 13; }

protected:
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new OrNode(left, right));
    }
    bool compute(bool left, bool right) const override { return left || right; }
};

}  // namespace korvane::query
