// UnaryExprNode and BinaryExprNode: the families of the operator nodes, which share how they hold,
// copy, visit, fold and compare their operands; and the family printer.
#pragma once

#include "query/nodes/expr_node.h"

namespace korvane::query {

class UnaryExprNode : public ExprNode {
public:
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    void attachToQuery(ExprNode* columnSet) override;
    bool containsAggregate() const override { return operand_ && operand_->containsAggregate(); }
    int32_t operandCount() const override { return operand_ ? 1 : 0; }
    ExprNode* operand(int32_t) const override { return operand_.get(); }
    bool isConstant() const override { return !operand_ || operand_->isConstant(); }
    void foldConstants() override;
    void fieldTraits(FieldTraits& out) override;
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override;
    core::CompositeID fieldId() const override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

protected:
    explicit UnaryExprNode(ExprNode* operand) : operand_(operand) {}
    void destroy(int32_t flags) override;

    ExprNodeRef operand_;  // null only for COUNT(*)
};

class BinaryExprNode : public ExprNode {
public:
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    void attachToQuery(ExprNode* columnSet) override;
    bool containsAggregate() const override;
    int32_t operandCount() const override { return left_ ? (right_ ? 2 : 1) : 0; }
    ExprNode* operand(int32_t index) const override { return index == 0 && left_ ? left_.get() : right_.get(); }
    bool isConstant() const override;
    void foldConstants() override;
    void fieldTraits(FieldTraits& out) override;
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    core::InterfacePtr<IQueryExpression> asValue() override;
    // 45.
    virtual int32_t operatorCode() const = 0;

    ExprNode* left() const { return left_.get(); }
    ExprNode* right() const { return right_.get(); }

protected:
    BinaryExprNode(ExprNode* left, ExprNode* right) : left_(left), right_(right) {}
    void destroy(int32_t flags) override;

    // The engine SQL operator of a node written by emitOperator (nullptr for the others).
    virtual const char16_t* chainOperator() const { return nullptr; }
    // "(" L " op " R ")", each operand with the node's usage and options and the literal flag 0. A
    // chain of operators of one level on the left is one run in one bracket: "(a + b - c)"; without
    // the bracket when `bracketed` is false (the node stands alone: a select item, a condition).
    core::wstring emitOperator(int32_t usage, SqlSources* sources, uint32_t options, bool bracketed = true);
    friend core::wstring emit_run_term(ExprNode& node, int32_t usage, int32_t runPrecedence);
    // L op R with the fewest parentheses that keep the meaning: L is bracketed when it binds less
    // tightly than this node, R also when it binds equally (a - (b - c) stays as written).
    core::wstring printOperator(const core::wstring& op, int32_t language, uint32_t options);

    ExprNodeRef left_;
    ExprNodeRef right_;
};

// A node of a chain operator: "+", "-", "*", "/", AND, OR. A chain reads from the left, so that its
// first operands nest as deep as the chain is long ("a + b + c" is (a + b) + c): every pass walks
// the links of a chain in a loop, and each link adds only its own step (the `...Over` operations)
// to what the pass gave for its left operand, so that a chain of a thousand terms costs every pass
// work linear in its length and no stack per term.
class ChainNode : public BinaryExprNode {
public:
    ChainNode* asChain() override { return this; }
    ExprNodeRef clone() const override;
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    void attachToQuery(ExprNode* columnSet) override;
    core::TypeDomainPattern resultType() override;
    bool containsAggregate() const override;
    bool isConstant() const override;
    core::Value evaluate() override;
    void foldConstants() override;
    void fieldTraits(FieldTraits& out) override;
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;
    // L op R with the fewest parentheses that keep the meaning (as printOperator).
    core::wstring print(int32_t language, uint32_t options) override;

protected:
    ChainNode(ExprNode* left, ExprNode* right) : BinaryExprNode(left, right) {}

    // The link's own steps. The result type given the left operand's.
    virtual core::TypeDomainPattern resultOver(core::TypeDomainPattern left) = 0;
    // The operand types (the left operand's given), once both operands are checked; raises the
    // operator's error.
    virtual void checkOver(QueryTranslator& translator, const core::TypeDomainPattern& left) = 0;
    // The usage asked of the operands where the link stands in `usage`.
    virtual int32_t operandUsage(int32_t usage) const { return usage; }
    // checkUsage given whether the left operand may stand in operandUsage(usage).
    virtual bool usageOver(bool leftAccepted, int32_t usage, QueryTranslator& translator) = 0;
    // The value given the left operand's.
    virtual core::Value evaluateOver(const core::Value& left) = 0;
    // The operator as query text in a language.
    virtual core::wstring printedOperator(int32_t language) const = 0;
    // A new node of the link's kind over these operands.
    virtual ExprNodeRef withOperands(ExprNode* left, ExprNode* right) const = 0;

private:
    class Links;
};

// A clone of the node of `Node`'s kind over clones of its operands (aliases are not copied).
template <class Node>
ExprNodeRef clone_unary(const UnaryExprNode& node) {
    ExprNodeRef operand = node.operand(0) ? node.operand(0)->clone() : nullptr;
    return ExprNodeRef(new Node(operand.get()));
}
// An emitSql option for a comparison that is a term of a chain of AND or OR: its plain form "a = b"
// needs no bracket of its own there (it binds more tightly), and a bracket would cost the engine
// SQL a level of nesting at every term. The comparison does not hand it on to its operands.
constexpr uint32_t emit_chain_term = 1u << 30;

// The engine SQL of an expression written as a term of a run of AND (runPrecedence 2, as the
// conditions of WHERE are joined) or standing alone (0: a whole select item or condition): a
// chain of operators or a comparison without the bracket around it where the run does not need
// it, since each bracket costs the engine SQL a level of nesting.
core::wstring emit_run_term(ExprNode& node, int32_t usage, int32_t runPrecedence);

template <class Node>
ExprNodeRef clone_binary(const BinaryExprNode& node) {
    ExprNodeRef left = node.left()->clone();
    ExprNodeRef right = node.right()->clone();
    return ExprNodeRef(new Node(left.get(), right.get()));
}

// Replaces a constant operand by a ConstantNode of its value (after folding inside it).
void fold_operand(ExprNodeRef& operand);

}  // namespace korvane::query
