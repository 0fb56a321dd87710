// The comparison nodes =, <>, <, >, <= and >=: type checks, folding, printing, and the engine SQL
// that compares composite values part by part and negated Boolean columns on their raw values.
#pragma once

#include <vector>

#include "query/nodes/operator_families.h"

namespace korvane::query {

class ComparisonNode : public BinaryExprNode {
public:
    // 33 for operand types that cannot be compared.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // 33 when an operand cannot stand as a value; true only in conditions (WHERE, ON, HAVING).
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::TypeDomainPattern resultType() override;
    // Never folded when a constant operand is NULL: the comparison then reaches the statement.
    bool isConstant() const override;
    int32_t precedence() const override { return 5; }
    void fieldTraits(FieldTraits& out) override { ExprNode::fieldTraits(out); }
    int32_t uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) override {
        return ExprNode::uniqueFieldOfKind(kind, out);
    }
    core::wstring print(int32_t language, uint32_t options) override;

    // The operator as query text ("=", "<>", ...).
    virtual const char16_t* queryOperator() const = 0;

protected:
    ComparisonNode(ExprNode* left, ExprNode* right) : BinaryExprNode(left, right) {}
};

class EqualNode final : public ComparisonNode {
public:
    EqualNode(ExprNode* left, ExprNode* right) : ComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<EqualNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::equal; }
    int32_t operatorCode() const override { return 0; }
    const char16_t* queryOperator() const override { return u"="; }
    core::Value evaluate() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
};

class NotEqualNode final : public ComparisonNode {
public:
    NotEqualNode(ExprNode* left, ExprNode* right) : ComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<NotEqualNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::not_equal; }
    int32_t operatorCode() const override { return 5; }
    const char16_t* queryOperator() const override { return u"<>"; }
    core::Value evaluate() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
};

// The four ordering comparisons share their evaluation and their engine SQL.
class OrderingComparisonNode : public ComparisonNode {
public:
    // Error 7 with the operator when the two values are not both numbers, strings, Booleans or dates.
    core::Value evaluate() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;

protected:
    OrderingComparisonNode(ExprNode* left, ExprNode* right) : ComparisonNode(left, right) {}
    // The answer for the order of the two values (negative, 0, positive).
    virtual bool holds(int order) const = 0;
    // The first, inner and last operators of the part-by-part comparison.
    virtual void partOperators(const char16_t*& first, const char16_t*& inner, const char16_t*& last) const = 0;
};

class LessNode final : public OrderingComparisonNode {
public:
    LessNode(ExprNode* left, ExprNode* right) : OrderingComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<LessNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::less; }
    int32_t operatorCode() const override { return 1; }
    const char16_t* queryOperator() const override { return u"<"; }

protected:
    bool holds(int order) const override { return order < 0; }
    void partOperators(const char16_t*& first, const char16_t*& inner, const char16_t*& last) const override {
        first = u"<=", inner = u"<", last = u"<";
    }
};

class GreaterNode final : public OrderingComparisonNode {
public:
    GreaterNode(ExprNode* left, ExprNode* right) : OrderingComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<GreaterNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::greater; }
    int32_t operatorCode() const override { return 2; }
    const char16_t* queryOperator() const override { return u">"; }

protected:
    bool holds(int order) const override { return order > 0; }
    void partOperators(const char16_t*& first, const char16_t*& inner, const char16_t*& last) const override {
        first = u">=", inner = u">", last = u">";
    }
};

class LessOrEqualNode final : public OrderingComparisonNode {
public:
    LessOrEqualNode(ExprNode* left, ExprNode* right) : OrderingComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<LessOrEqualNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::less_or_equal; }
    int32_t operatorCode() const override { return 3; }
    const char16_t* queryOperator() const override { return u"<="; }

protected:
    bool holds(int order) const override { return order <= 0; }
    void partOperators(const char16_t*& first, const char16_t*& inner, const char16_t*& last) const override {
        first = u"<=", inner = u"<", last = u"<=";
    }
};

class GreaterOrEqualNode final : public OrderingComparisonNode {
public:
    GreaterOrEqualNode(ExprNode* left, ExprNode* right) : OrderingComparisonNode(left, right) {}
    ExprNodeRef clone() const override { return clone_binary<GreaterOrEqualNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::greater_or_equal; }
    int32_t operatorCode() const override { return 4; }
    const char16_t* queryOperator() const override { return u">="; }

protected:
    bool holds(int order) const override { return order >= 0; }
    void partOperators(const char16_t*& first, const char16_t*& inner, const char16_t*& last) const override {
        first = u">=", inner = u">", last = u">=";
    }
};

// The part texts of both operands of a comparison of composite values, lined up part by part;
// false when neither side is composite or the plain side is no constant. Error 33 when the two
// lists cannot be lined up (several UNDEFINED parts, or one before the last).
bool split_comparison_operands(BinaryExprNode& node, std::vector<core::wstring>& left,
                               std::vector<core::wstring>& right);
// "(" L op R ")" where negated Boolean columns are compared on their raw values.
core::wstring write_negation_aware_comparison(BinaryExprNode& node, int32_t usage, SqlSources* sources,
                                              uint32_t options, const char16_t* op, const char16_t* oneSideOp);
// The lexicographic comparison of two part lists of equal length.
core::wstring write_composite_order_comparison(const std::vector<core::wstring>& left,
                                               const std::vector<core::wstring>& right, const char16_t* first,
                                               const char16_t* inner, const char16_t* last);
// The Boolean negation of a raw column as an engine SQL CASE.
core::wstring negate_boolean_sql(const core::wstring& text);

// The parts of a constant split into the part columns of a composite value (the value alone when
// the component cannot split it).
std::vector<core::Value> split_composite_value(core::IUnknown* component, const core::Value& value);

}  // namespace korvane::query
