// The condition nodes beside the comparisons: IS NULL and IS NOT NULL, LIKE with its optional
// escape character, and BETWEEN, which hands its work to the expansion (x >= a) AND (x <= b).
#pragma once

#include "query/nodes/operator_families.h"

namespace korvane::query {

// The common part of IS NULL and IS NOT NULL.
class NullTestNode : public UnaryExprNode {
public:
    // Raises 7 (the keywords in the process language) when the operand cannot stand as a value;
    // true only in conditions.
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    // The operand in parentheses, then the keywords and a blank.
    core::wstring print(int32_t language, uint32_t options) override;
    int32_t precedence() const override { return 4; }
    void fieldTraits(FieldTraits& out) override { ExprNode::fieldTraits(out); }
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override {
        return ExprNode::uniqueFieldOfKind(kind, out);
    }
    core::CompositeID fieldId() const override { return {}; }
    core::InterfacePtr<IQueryExpression> asValue() override { return ExprNode::asValue(); }

protected:
    NullTestNode(ExprNode* operand, bool negated) : UnaryExprNode(operand), negated_(negated) {}

private:
    // "IS NULL" or "IS NOT NULL" in a language.
    core::wstring keywords(int32_t language) const;

    bool negated_;
};

class IsNullNode final : public NullTestNode {
public:
    explicit IsNullNode(ExprNode* operand) : NullTestNode(operand, false) {}
    ExprNodeRef clone() const override { return clone_unary<IsNullNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::is_null; }
};

class IsNotNullNode final : public NullTestNode {
public:
    explicit IsNotNullNode(ExprNode* operand) : NullTestNode(operand, true) {}
    ExprNodeRef clone() const override { return clone_unary<IsNotNullNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::is_not_null; }
};

class LikeNode final : public BinaryExprNode {
public:
    LikeNode(ExprNode* value, ExprNode* pattern) : BinaryExprNode(value, pattern) {}
    void setEscape(char16_t escape) { escape_ = escape; }
    char16_t escape() const { return escape_; }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::like; }
    // 7 (LIKE in the process language) for a composite operand, a value that is no string or a
    // pattern of unlimited length.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    // The escape character is written as a string literal (a quote doubled), like any string; so is
    // a pattern that a parameter gives (the database component reads a pattern as a literal).
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override { return false; }
    core::Value evaluate() override { return {}; }
    int32_t precedence() const override { return 4; }
    int32_t operatorCode() const override { return 14; }
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

private:
    QueryTranslator* query_ = nullptr;  // set by check: the statement it is written in
    char16_t escape_ = 0;
};

class BetweenNode final : public ExprNode {
public:
    BetweenNode(ExprNode* value, ExprNode* low, ExprNode* high);

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::between; }
    void collectSourceAliases(std::set<core::wstring>& aliases) const override;
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // False outside conditions, without asking the expansion; in a condition 33 when the
    // expansion may not stand there.
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    void attachToQuery(ExprNode* columnSet) override;
    core::TypeDomainPattern resultType() override;
    bool containsAggregate() const override;
    int32_t operandCount() const override { return 3; }
    // The upper bound for any index past 2.
    ExprNode* operand(int32_t index) const override;
    bool isConstant() const override;
    core::Value evaluate() override;
    int32_t precedence() const override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::InterfacePtr<IQueryExpression> asValue() override;
    int32_t dependenceOn(ExprNode* field) override;
    void replace(ExprNode* from, ExprNode* to) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

    ExprNode* expansion() const { return expansion_.get(); }

protected:
    void destroy(int32_t flags) override;

private:
    BetweenNode(const BetweenNode& other, int);

    ExprNodeRef operands_[3];
    ExprNodeRef expansion_;
};

}  // namespace korvane::query
