// The nodes that make dates: DATETIME(year, month, day[, hour, minute, second]) and the first and
// last second of the period that holds a date, BEGINOFPERIOD and ENDOFPERIOD.
#pragma once

#include "platform/core/date.h"
#include "query/compiler/period_step.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

enum PeriodKind : int32_t {
    periodSecond = 1,
    periodMinute = 2,
    periodHour = 3,
    periodDay = 4,
    periodWeek = 5,
    periodMonth = 6,
    periodQuarter = 7,
    periodYear = 8,
    periodTenDays = 9,
    periodHalfYear = 10,
};

// The last whole second of the period that holds `date` (a week ends on Sunday); a kind outside
// 1 to 10 gives the date itself. Its first moment is period_begin (query/compiler/period_step.h).
core::Date period_end(const core::Date& date, int32_t period);

// DATETIME over an argument list of three or six numbers. Its one operand is the list.
class DateTimeNode final : public UnaryExprNode {
public:
    explicit DateTimeNode(ExprNode* arguments) : UnaryExprNode(arguments) {}

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::date_time; }
    // Remembers the query, checks the arguments; 7 (DATETIME) unless there are three or six.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    // "DATETIME(" the numbers ")" when every argument is a number known now (a constant or a
    // parameter holding one); otherwise the engine's function of the same numbers, "MAKEDATE(".
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    bool isConstant() const override;
    // The date; 7 (DATETIME) for an argument that is no number or numbers that name no moment
    // (only 1, 1, 1 and 1, 1, 1, 0, 0, 0 give the empty date).
    core::Value evaluate() override;
    core::wstring print(int32_t language, uint32_t options) override;
    void replace(ExprNode*, ExprNode*) override {}

private:
    int32_t errorLanguage() const;

    LifeLink<QueryTranslator> query_;  // not counted; only picks the language of errors
};

// The common part of BEGINOFPERIOD and ENDOFPERIOD over a date operand.
class PeriodBoundaryNode : public UnaryExprNode {
public:
    int32_t period() const { return period_; }

    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    // A constant operand without a date gives the empty (undefined) value.
    core::Value evaluate() override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::wstring print(int32_t language, uint32_t options) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

protected:
    PeriodBoundaryNode(ExprNode* operand, int32_t period) : UnaryExprNode(operand), period_(period) {}
    virtual bool isEnd() const = 0;

    int32_t period_;
};

class BeginOfPeriodNode final : public PeriodBoundaryNode {
public:
    BeginOfPeriodNode(ExprNode* operand, int32_t period) : PeriodBoundaryNode(operand, period) {}
    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::begin_of_period; }
    core::TypeDomainPattern resultType() override;

protected:
    bool isEnd() const override { return false; }
};

class EndOfPeriodNode final : public PeriodBoundaryNode {
public:
    EndOfPeriodNode(ExprNode* operand, int32_t period) : PeriodBoundaryNode(operand, period) {}
    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::end_of_period; }
    core::TypeDomainPattern resultType() override;

protected:
    bool isEnd() const override { return true; }
};

}  // namespace korvane::query
