// The arithmetic nodes: unary minus and the binary "*", "/", "+" and "-". They work on numbers;
// "+" also joins strings of limited length. Constant operands are computed in core::Numeric.
#pragma once

#include "query/nodes/operator_families.h"

namespace korvane::query {

// Unary minus over one number. Without an operand the node gives empty texts, an empty result type
// and a refused usage, whereas evaluate throws.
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
    // The highest rank among the nodes here: 8, against 7 for "*" and "/" and 6 for "+" and "-".
    int32_t precedence() const override { return 8; }
    // Always "-(" operand ")".
    core::wstring print(int32_t language, uint32_t options) override;
};

// The common part of "*", "/" and "-": numbers only.
class NumericBinaryNode : public ChainNode {
protected:
    // Only the pointer to the operator text is kept, so the text must outlive the node; the
    // derived classes pass string literals, which last as long as the program.
    NumericBinaryNode(ExprNode* left, ExprNode* right, const char16_t* op) : ChainNode(left, right), op_(op) {}
    const char16_t* chainOperator() const override { return op_; }
    // evaluateOver calls this only after both values have proved to be numbers, so an
    // implementation needs no test for missing values.
    virtual core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const = 0;

    // The "Over" methods take the left side as a finished type, verdict or value and add only
    // right_ to it; they do not read the left node themselves.
    core::TypeDomainPattern resultOver(core::TypeDomainPattern left) override;
    void checkOver(QueryTranslator& translator, const core::TypeDomainPattern& left) override;
    bool usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) override;
    core::Value evaluateOver(const core::Value& left) override;
    core::wstring printedOperator(int32_t) const override { return op_; }

private:
    // One text serves the chain operator, the printed operator and the type error, so these cannot
    // drift apart.
    const char16_t* op_;
};

// Adds only the operator's identity and its computation; type check, usage test and result type
// come from NumericBinaryNode.
class MultiplyNode final : public NumericBinaryNode {
public:
    MultiplyNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"*") {}
    const core::GUID& kindId() const override { return node_kind::multiply; }
    int32_t precedence() const override { return 7; }
    // Operator codes are distinct for each operator, 8 to 11 here, unlike the precedence, which
    // "*" and "/" share.
    int32_t operatorCode() const override { return 8; }

protected:
    // Must build the node's own class: a caller that knows only the base would otherwise get back
    // a different operator over the same operands.
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new MultiplyNode(left, right));
    }
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

// The type check looks at types and not at values, so a constant divisor of zero passes it and is
// met only when compute runs.
class DivideNode final : public NumericBinaryNode {
public:
    DivideNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"/") {}
    const core::GUID& kindId() const override { return node_kind::divide; }
    int32_t precedence() const override { return 7; }
    int32_t operatorCode() const override { return 9; }

protected:
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new DivideNode(left, right));
    }
    // Division by zero raises core::Numeric's own error.
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

// The order of operands and the grouping matter: (10 - 4) - 3 is 3, but 10 - (4 - 3) is 9. A
// rewrite of a chain must keep both.
class SubtractNode final : public NumericBinaryNode {
public:
    SubtractNode(ExprNode* left, ExprNode* right) : NumericBinaryNode(left, right, u"-") {}
    const core::GUID& kindId() const override { return node_kind::subtract; }
    int32_t precedence() const override { return 6; }
    int32_t operatorCode() const override { return 11; }

protected:
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new SubtractNode(left, right));
    }
    core::Numeric compute(const core::Numeric& left, const core::Numeric& right) const override;
};

// Derives from ChainNode directly, because the number-only rules of NumericBinaryNode would refuse
// the strings that "+" also joins.
class AddNode final : public ChainNode {
public:
    AddNode(ExprNode* left, ExprNode* right) : ChainNode(left, right) {}
    const core::GUID& kindId() const override { return node_kind::add; }
    int32_t precedence() const override { return 6; }
    int32_t operatorCode() const override { return 10; }

protected:
    const char16_t* chainOperator() const override { return u"+"; }
    // Unlike in the number-only operators, the right operand's type matters too: for strings its
    // length goes into the result.
    core::TypeDomainPattern resultOver(core::TypeDomainPattern left) override;
    // Numbers, or strings of limited length, one type on each side and the same on both.
    void checkOver(QueryTranslator& translator, const core::TypeDomainPattern& left) override;
    bool usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) override;
    core::Value evaluateOver(const core::Value& left) override;
    core::wstring printedOperator(int32_t) const override { return u"+"; }
    ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const override {
        return ExprNodeRef(new AddNode(left, right));
    }
};

}  // namespace korvane::query
