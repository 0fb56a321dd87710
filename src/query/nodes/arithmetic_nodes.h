// The arithmetic nodes: unary minus and the binary "*", "/", "+" and "-". They work on numbers;
// "+" also joins strings of limited length. Constant operands are computed in core::Numeric.
#pragma once

#include "query/nodes/operator_families.h"

namespace korvane::query {

class NegateNode final : public UnaryExprNode {
  public:
    explicit NegateNode(ExprNode* operand) : UnaryExprNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<NegateNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::negate; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override;
    int32_t precedence() const override { return 8; }
    // Always "-(" operand ")".
    core::wstring print(int32_t language, uint32_t options) override;
};

// The common part of "*", "/" and "-": numbers only.
class NumericBinaryNode : public BinaryExprNode {
  public:
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override;

  protected:
    NumericBinaryNode(ExprNode* left, ExprNode* right, const char16_t* op) : BinaryExprNode(left, right), op_(op) {}
    const char16_t* chainOperator() const override { return op_; }
    virtual core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const = 0;

  private:
    const char16_t* op_;
};

class MultiplyNode final : public NumericBinaryNode {
  public:
    MultiplyNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"*") {}
    ExprNodeRef clone() const override { return clone_binary<MultiplyNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::multiply; }
    int32_t precedence() const override { return 7; }
    int32_t operatorCode() const override { return 8; }

  protected:
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

class DivideNode final : public NumericBinaryNode {
  public:
    DivideNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"/") {}
    ExprNodeRef clone() const override { return clone_binary<DivideNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::divide; }
    int32_t precedence() const override { return 7; }
    int32_t operatorCode() const override { return 9; }

  protected:
    // Division by zero raises core::Numeric's own error.
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

class SubtractNode final : public NumericBinaryNode {
  public:
    SubtractNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"-") {}
    ExprNodeRef clone() const override { return clone_binary<SubtractNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::subtract; }
    int32_t precedence() const override { return 6; }
    int32_t operatorCode() const override { return 11; }

  protected:
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

class AddNode final : public BinaryExprNode {
  public:
    AddNode(ExprNode* left, ExprNode* right) : BinaryExprNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<AddNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::add; }
    // Numbers, or strings of limited length, one type on each side and the same on both.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override;
    int32_t precedence() const override { return 6; }
    int32_t operatorCode() const override { return 10; }

  protected:
    const char16_t* chainOperator() const override { return u"+"; }
};

}  // namespace korvane::query
