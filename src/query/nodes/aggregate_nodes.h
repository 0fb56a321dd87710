// The aggregates SUM, COUNT, COUNT(*), COUNT(DISTINCT), MIN, MAX and AVG, and the two aggregates
// of totals only, SUM of the first and SUM of the last value: type checks, engine SQL, query text
// and the in-memory accumulation of totals.
#pragma once

#include "query/compiler/query_terms.h"
#include "query/nodes/operator_families.h"
#include "query/nodes/totals_value.h"

namespace korvane::query {

class AggregateNode : public UnaryExprNode {
public:
    bool containsAggregate() const override { return true; }
    bool isAggregate() const override { return true; }
    bool isConstant() const override { return false; }
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    // Values of ORDER BY, the select list and further value contexts only; 7 with an empty text
    // when the operand cannot be a value.
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    core::Value evaluate() override { return {}; }
    core::InterfacePtr<IQueryExpression> asValue() override;
    std::shared_ptr<TotalsAccumulator> createAccumulator() override;
    // Reads the cell's kind, and its value for the kinds the aggregate takes, then adds it as
    // accumulateValue does; a getter without a value leaves the accumulator as it was.
    void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) override;

    virtual int32_t aggregateCode() const = 0;

protected:
    explicit AggregateNode(ExprNode* operand) : UnaryExprNode(operand) {}

    // The keyword of the query text and of type errors, and the engine SQL function name (empty
    // for the aggregates of totals only).
    virtual QueryTerm keyword() const = 0;
    virtual const char16_t* sqlName() const = 0;
    // The operand types taken: codes of core::Type, and whether references are; null: not tested.
    virtual const std::unordered_set<int>* allowedTypes() const { return nullptr; }
    virtual bool allowsReferences() const { return false; }
    // The kinds whose values accumulateRow reads (bits 1 << kind).
    virtual uint32_t kindsRead() const { return 0; }
    virtual bool distinct() const { return false; }
};

class SumNode final : public AggregateNode {
public:
    explicit SumNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<SumNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::sum; }
    int32_t aggregateCode() const override { return 0; }
    core::TypeDomainPattern resultType() override;
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;
    // The cell's number straight into the running sum (the totals of every detail row read).
    void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) override;
    bool combinesPartials() const override { return true; }
    // SUM of the first or the last value of a period for fields whose traits ask for it.
    ExprNodeRef totalsAggregate() override;

protected:
    QueryTerm keyword() const override { return termSum; }
    const char16_t* sqlName() const override { return u"SUM"; }
    const std::unordered_set<int>* allowedTypes() const override;
    uint32_t kindsRead() const override;
};

class CountNode final : public AggregateNode {
public:
    // Without an operand: COUNT(*).
    explicit CountNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<CountNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::count; }
    int32_t aggregateCode() const override { return 2; }
    core::TypeDomainPattern resultType() override;
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;

protected:
    QueryTerm keyword() const override { return termCount; }
    const char16_t* sqlName() const override { return u"COUNT"; }
    const std::unordered_set<int>* allowedTypes() const override;
    bool allowsReferences() const override { return true; }
};

class CountDistinctNode final : public AggregateNode {
public:
    explicit CountDistinctNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<CountDistinctNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::count_distinct; }
    int32_t aggregateCode() const override { return 1; }
    core::TypeDomainPattern resultType() override;
    std::shared_ptr<TotalsAccumulator> createAccumulator() override;
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;

protected:
    QueryTerm keyword() const override { return termCount; }
    const char16_t* sqlName() const override { return u"COUNT"; }
    const std::unordered_set<int>* allowedTypes() const override;
    bool allowsReferences() const override { return true; }
    uint32_t kindsRead() const override;
    bool distinct() const override { return true; }
};

class MaxNode final : public AggregateNode {
public:
    explicit MaxNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<MaxNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::max; }
    int32_t aggregateCode() const override { return 3; }
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;
    bool combinesPartials() const override { return true; }

protected:
    QueryTerm keyword() const override { return termMax; }
    const char16_t* sqlName() const override { return u"MAX"; }
    const std::unordered_set<int>* allowedTypes() const override;
    bool allowsReferences() const override { return true; }
    uint32_t kindsRead() const override;
};

class MinNode final : public AggregateNode {
public:
    explicit MinNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<MinNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::min; }
    int32_t aggregateCode() const override { return 4; }
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;
    bool combinesPartials() const override { return true; }

protected:
    QueryTerm keyword() const override { return termMin; }
    const char16_t* sqlName() const override { return u"MIN"; }
    const std::unordered_set<int>* allowedTypes() const override;
    bool allowsReferences() const override { return true; }
    uint32_t kindsRead() const override;
};

class AvgNode final : public AggregateNode {
public:
    explicit AvgNode(ExprNode* operand) : AggregateNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<AvgNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::avg; }
    int32_t aggregateCode() const override { return 5; }
    core::TypeDomainPattern resultType() override;
    std::shared_ptr<TotalsAccumulator> createAccumulator() override;
    // Every number cell counts; one whose number the reader does not give adds nothing.
    void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) override;
    void accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) override;
    void accumulatorResult(TotalsAccumulator* accumulator, TotalsValue& out) override;

protected:
    QueryTerm keyword() const override { return termAvg; }
    const char16_t* sqlName() const override { return u"AVG"; }
    const std::unordered_set<int>* allowedTypes() const override;
    uint32_t kindsRead() const override;
};

// The common part of SUM-first and SUM-last: printed as SUM, no engine SQL, no type test; only
// rows are accumulated.
class PeriodSumNode : public AggregateNode {
public:
    int32_t aggregateCode() const override { return 0; }
    void accumulateValue(const TotalsValue&, TotalsAccumulator*) override {}

protected:
    explicit PeriodSumNode(ExprNode* operand) : AggregateNode(operand) {}
    QueryTerm keyword() const override { return termSum; }
    const char16_t* sqlName() const override { return u""; }
    uint32_t kindsRead() const override;
};

class SumFirstNode final : public PeriodSumNode {
public:
    explicit SumFirstNode(ExprNode* operand) : PeriodSumNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<SumFirstNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::sum_first; }
    std::shared_ptr<TotalsAccumulator> createAccumulator() override;
    // The first row decides: a NULL or undefined first value leaves no value for good.
    void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) override;
};

class SumLastNode final : public PeriodSumNode {
public:
    explicit SumLastNode(ExprNode* operand) : PeriodSumNode(operand) {}
    ExprNodeRef clone() const override { return clone_unary<SumLastNode>(*this); }
    const core::GUID& kindId() const override { return node_kind::sum_last; }
    void accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) override;
};

// The order of two totals values of one kind that MIN and MAX use: negative, zero or positive.
int compare_totals_values(const TotalsValue& a, const TotalsValue& b);

}  // namespace korvane::query
