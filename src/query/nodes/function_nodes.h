// The built-in functions of the query language: the eleven QueryFunction descriptors (SUBSTRING and
// the ten parts of a date) and FunctionCallNode, a call of one of them over an argument list.
#pragma once

#include <vector>

#include "interfaces/query_nodes.h"
#include "platform/core/object.h"
#include "query/nodes/operator_families.h"

namespace korvane::query {

// The common part of the descriptors: the name pair, the SQL written before the arguments and the
// argument count; the kinds add the argument check and the result type.
class BuiltinFunction : public core::Implements<QueryFunction> {
public:
    core::wstring name(int32_t language) override;
    // The prefix, the arguments (value usage, literal flag 0, no options) and ")".
    void emitSql(core::wstring& out, ExprNode& arguments, SqlSources* sources) override;
    int32_t minArgs() override { return argumentCount_; }
    int32_t maxArgs() override { return argumentCount_; }
    // The name in the language, "(", the arguments and ")".
    void print(core::wstring& out, int32_t language, ExprNode& arguments, uint32_t options) override;

protected:
    BuiltinFunction(const char16_t* english, const char16_t* russian, const char16_t* sqlPrefix, int32_t arguments)
        : english_(english), russian_(russian), sqlPrefix_(sqlPrefix), argumentCount_(arguments) {}

private:
    const char16_t* english_;
    const char16_t* russian_;
    const char16_t* sqlPrefix_;
    int32_t argumentCount_;
};

// SUBSTRING(s, start, length): a string of the constant length when it is one.
class SubstringFunction final : public BuiltinFunction {
public:
    SubstringFunction() : BuiltinFunction(u"SUBSTRING", u"ПОДСТРОКА", u"SUBSTRING(", 3) {}
    void resultType(core::TypeDomainPattern& out, ExprNode& arguments) override;
    bool checkArguments(IQueryContext* context, ExprNode& arguments) override;
};

// One part of a date as a number of `digits` digits.
class DatePartFunction : public BuiltinFunction {
public:
    void resultType(core::TypeDomainPattern& out, ExprNode& arguments) override;
    // The argument may be a date (among other types).
    bool checkArguments(IQueryContext* context, ExprNode& arguments) override;

protected:
    DatePartFunction(const char16_t* english, const char16_t* russian, const char16_t* sqlPrefix, uint32_t digits)
        : BuiltinFunction(english, russian, sqlPrefix, 1), digits_(digits) {}

private:
    uint32_t digits_;
};

#define KORVANE_DATE_PART_FUNCTION(Class, english, russian, digits)                                \
    class Class final : public DatePartFunction {                                                  \
    public:                                                                                        \
        Class() : DatePartFunction(u"" english, u"" russian, u"DATEPART(" english ", ", digits) {} \
    };
KORVANE_DATE_PART_FUNCTION(YearFunction, "YEAR", "ГОД", 4)
KORVANE_DATE_PART_FUNCTION(QuarterFunction, "QUARTER", "КВАРТАЛ", 1)
KORVANE_DATE_PART_FUNCTION(MonthFunction, "MONTH", "МЕСЯЦ", 2)
KORVANE_DATE_PART_FUNCTION(DayOfYearFunction, "DAYOFYEAR", "ДЕНЬГОДА", 3)
KORVANE_DATE_PART_FUNCTION(DayFunction, "DAY", "ДЕНЬ", 2)
KORVANE_DATE_PART_FUNCTION(WeekFunction, "WEEK", "НЕДЕЛЯ", 2)
KORVANE_DATE_PART_FUNCTION(WeekdayFunction, "WEEKDAY", "ДЕНЬНЕДЕЛИ", 1)
KORVANE_DATE_PART_FUNCTION(HourFunction, "HOUR", "ЧАС", 2)
KORVANE_DATE_PART_FUNCTION(MinuteFunction, "MINUTE", "МИНУТА", 2)
KORVANE_DATE_PART_FUNCTION(SecondFunction, "SECOND", "СЕКУНДА", 2)
#undef KORVANE_DATE_PART_FUNCTION

// The eleven descriptors in their fixed order (SUBSTRING, YEAR, QUARTER, MONTH, DAYOFYEAR, DAY,
// WEEK, WEEKDAY, HOUR, MINUTE, SECOND), made anew for each parsed query.
std::vector<core::InterfacePtr<QueryFunction>> make_query_functions();

// A call of a built-in function. Its one operand is the argument list; the descriptor is not
// counted (the parsed query keeps the descriptors for as long as its nodes live).
class FunctionCallNode final : public UnaryExprNode {
public:
    FunctionCallNode(QueryFunction* function, ExprNode* arguments) : UnaryExprNode(arguments), function_(function) {}

    QueryFunction* function() const { return function_; }
    ExprNode* arguments() const { return operand_.get(); }

    ExprNodeRef clone() const override;
    const core::GUID& kindId() const override { return node_kind::function_call; }
    // The arguments' check, then the descriptor's: 7 with the function's name when it refuses.
    void check(QueryTranslator& translator, QueryScope* scope, int32_t flag) override;
    bool checkUsage(int32_t usage, QueryTranslator& translator) override;
    core::wstring emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) override;
    core::TypeDomainPattern resultType() override;
    // A call is never folded as a whole; its arguments are.
    bool isConstant() const override { return false; }
    core::wstring print(int32_t language, uint32_t options) override;
    bool equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const override;

private:
    QueryFunction* function_;
};

}  // namespace korvane::query
