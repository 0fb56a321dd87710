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
class LogicalBinaryNode : public BinaryExprNode {
  public:
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    // Both operands are evaluated, whatever the left value.
    core::Value evaluate() override;

  protected:
    LogicalBinaryNode(ExprNode* left, ExprNode* right, QueryTerm keyword)
        : BinaryExprNode(left, right), keyword_(keyword) {}
    virtual bool compute(bool left, bool right) const = 0;
    const char16_t* chainOperator() const override;

  private:
    QueryTerm keyword_;
};

class AndNode final : public LogicalBinaryNode {
  public:
    AndNode(ExprNode* left, ExprNode* right) : LogicalBinaryNode(left, right, termAnd) {}
    ExprNodeRef clone() const override { return clone_binary<AndNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::and_; }
    int32_t precedence() const override { return 2; }
    int32_t operatorCode() const override { return 12; }

  protected:
    bool compute(bool left, bool right) const override { return left && right; }
};

class OrNode final : public LogicalBinaryNode {
  public:
    OrNode(ExprNode* left, ExprNode* right) : LogicalBinaryNode(left, right, termOr) {}
    ExprNodeRef clone() const override { return clone_binary<OrNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::or_; }
    int32_t precedence() const override { return 1; }
    int32_t operatorCode() const override { return 13; }

  protected:
    bool compute(bool left, bool right) const override { return left || right; }
};

}  // namespace korvane::query
