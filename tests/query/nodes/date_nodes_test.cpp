// DATETIME and the period boundaries: types, folding, engine SQL templates and text.
#include "query/nodes/date_nodes.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/argument_lists.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// The argument list is a temporary that goes at the end of the statement; the node has to hold its
// own reference to it.
ExprNodeRef date_time(std::vector<ExprNodeRef> items) {
    return ExprNodeRef(new DateTimeNode(arguments(std::move(items)).get()));
}

std::vector<ExprNodeRef> numbers(std::initializer_list<int> values) {
    std::vector<ExprNodeRef> items;
    for (int value : values) items.push_back(constant(value));
    return items;
}

// The period is passed on unchecked, which lets the tests use numbers outside the known periods,
// such as 0, 11 and 12.
ExprNodeRef begin_of(ExprNodeRef operand, int32_t period) {
    return ExprNodeRef(new BeginOfPeriodNode(operand.get(), period));
}
ExprNodeRef end_of(ExprNodeRef operand, int32_t period) {
    return ExprNodeRef(new EndOfPeriodNode(operand.get(), period));
}

class DateNodesTest : public ::testing::Test {
protected:
    // The error test switches the process language to Russian; without the reset, later tests
    // would get Russian keywords in their messages.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    ExprNodeRef date_ = leaf(u"D", core::TypeDomainPattern(core::type_id_date));
    ExprNodeRef number_ = leaf(u"N", core::TypeDomainPattern(core::type_id_number));
};

TEST_F(DateNodesTest, DateTimeTypesAndFolding) {
    ExprNodeRef three = date_time(numbers({2003, 5, 17}));
    EXPECT_TRUE(three->isConstant());
    // The number of arguments decides the type: three give a date without time, six give date and
    // time. The values play no part in it.
    EXPECT_EQ(three->resultType().dateQualifiers(), core::DateQualifiers(core::DateQualifiers::date));
    EXPECT_EQ(three->evaluate(), core::Value(core::Date(2003, 5, 17)));
    ExprNodeRef six = date_time(numbers({2003, 5, 17, 10, 20, 30}));
    EXPECT_EQ(six->resultType().dateQualifiers(), core::DateQualifiers(core::DateQualifiers::date_time));
    EXPECT_EQ(six->evaluate(), core::Value(core::Date(2003, 5, 17, 10, 20, 30)));
    // 1, 1, 1 is the empty date, with or without a zero time. The error table shows the other side
    // of this: one second later is an ordinary moment.
    EXPECT_EQ(date_time(numbers({1, 1, 1}))->evaluate(), core::Value(core::Date()));
    EXPECT_EQ(date_time(numbers({1, 1, 1, 0, 0, 0}))->evaluate(), core::Value(core::Date()));
    // A single argument that is not constant makes the whole node non-constant.
    EXPECT_FALSE(date_time({number_, constant(1), constant(1)})->isConstant());
}

TEST_F(DateNodesTest, DateTimeErrors) {
    struct Case {
        const char* title;
        std::function<void()> action;
        core::wstring text;
    };
    // An empty expected text means that no error may be raised. Bad values such as 30 February
    // surface on evaluation, while a wrong number of arguments is caught by check: three or six
    // are allowed, four and five are not.
    const Case cases[] = {
        {"30 February",
         [] {
             date_time(numbers({2003, 2, 30}))->evaluate();
         },
         u"M4975 \"DATETIME\""},
        {"1, 1, 1, 0, 0, 1 is a real moment",
         [] {
             // The expectation sits inside the action, so this row tests the value as well as the
             // absence of an error.
             EXPECT_EQ(date_time(numbers({1, 1, 1, 0, 0, 1}))->evaluate(), core::Value(core::Date(1, 1, 1, 0, 0, 1)));
         },
         u""},
        {"a year past any date",
         [] {
             date_time(numbers({100000, 1, 1}))->evaluate();
         },
         u"M4975 \"DATETIME\""},
        {"a string argument",
         [] {
             // The text "2003" is not converted to a number; a string argument is an error even if
             // it looks like a year.
             date_time({constant(u"2003"), constant(1), constant(1)})->evaluate();
         },
         u"M4975 \"DATETIME\""},
        {"four arguments",
         [this] {
             date_time(numbers({2003, 1, 1, 1}))->check(*query_, nullptr, 0);
         },
         u"M4975 \"DATETIME\""},
        {"five arguments",
         [this] {
             date_time(numbers({2003, 1, 1, 1, 1}))->check(*query_, nullptr, 0);
         },
         u"M4975 \"DATETIME\""},
        {"six arguments pass the check",
         [this] {
             date_time(numbers({2003, 1, 1, 1, 1, 1}))->check(*query_, nullptr, 0);
         },
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto [code, text] = select_error(c.action);
        // select_error reports -1 when nothing was raised, and each refusal in the table carries
        // code 7.
        EXPECT_EQ(code, c.text.empty() ? -1 : 7);
        EXPECT_EQ(text, c.text);
    }
    // The keyword quoted in the message follows the process language, so the same error now names
    // the Russian function.
    core::set_current_language(1);
    EXPECT_EQ(select_error([this] {
                  date_time(numbers({2003, 1, 1, 1}))->check(*query_, nullptr, 0);
              }).second,
              u"M4975 \"ДАТАВРЕМЯ\"");
}

TEST_F(DateNodesTest, DateTimeSqlAndText) {
    // With three known numbers the engine gets a DATETIME literal. One field among them switches
    // the text to MAKEDATE, since its value is not known until the statement runs. print uses the
    // query language's own name in both cases.
    EXPECT_EQ(date_time(numbers({2003, 1, 2}))->emitSql(usageSelect, nullptr, false, 0), u"DATETIME(2003, 1, 2)");
    // Over anything but numbers known now the engine's date function of the same numbers is written.
    EXPECT_EQ(date_time({number_, constant(1), constant(1)})->emitSql(usageSelect, nullptr, false, 0),
              u"MAKEDATE(T.N, 1, 1)");
    EXPECT_EQ(date_time(numbers({2003, 1, 2}))->print(0, 0), u"DATETIME(2003, 1, 2)");
    EXPECT_EQ(date_time({number_, constant(1), constant(1)})->print(1, 0), u"ДАТАВРЕМЯ(N, 1, 1)");
    // The search for aggregates goes through the arguments: MAX over the field counts, the bare
    // field does not.
    EXPECT_TRUE(date_time({unary<MaxNode>(number_), constant(1), constant(1)})->containsAggregate());
    EXPECT_FALSE(date_time({number_, constant(1), constant(1)})->containsAggregate());
    EXPECT_TRUE(date_time(numbers({1, 1, 1}))->checkUsage(usageSelect, *query_));
    EXPECT_FALSE(date_time(numbers({1, 1, 1}))->checkUsage(usageCondition, *query_));
}

TEST_F(DateNodesTest, FoldingBoundaries) {
    // The time of day is chosen so that second, minute and hour are all non-zero, which makes each
    // truncation visible in the result.
    const core::Date may = core::Date(2004, 5, 19, 13, 45, 27);  // a Wednesday
    struct Case {
        core::Date date;
        int32_t period;
        core::Date begin;
        core::Date end;
    };
    // An end is the last second inside the period, not the start of the next one. Weeks run from
    // Monday: Wednesday 19 May gives 17 to 23 May. The third ten-day span takes whatever is left
    // of the month, so it ends on 31 May, on 29 February in 2004 and on 28 February in 2003. Days
    // 10 and 21 and the turn from 30 June to 1 July test the edges. The unknown periods 0 and 11
    // hand back the date unchanged.
    const Case cases[] = {
        {may, periodSecond, may, may},
        {may, periodMinute, core::Date(2004, 5, 19, 13, 45, 0), core::Date(2004, 5, 19, 13, 45, 59)},
        {may, periodHour, core::Date(2004, 5, 19, 13, 0, 0), core::Date(2004, 5, 19, 13, 59, 59)},
        {may, periodDay, core::Date(2004, 5, 19), core::Date(2004, 5, 19, 23, 59, 59)},
        {may, periodWeek, core::Date(2004, 5, 17), core::Date(2004, 5, 23, 23, 59, 59)},
        {may, periodMonth, core::Date(2004, 5, 1), core::Date(2004, 5, 31, 23, 59, 59)},
        {may, periodQuarter, core::Date(2004, 4, 1), core::Date(2004, 6, 30, 23, 59, 59)},
        {may, periodYear, core::Date(2004, 1, 1), core::Date(2004, 12, 31, 23, 59, 59)},
        {may, periodHalfYear, core::Date(2004, 1, 1), core::Date(2004, 6, 30, 23, 59, 59)},
        {core::Date(2004, 7, 1), periodHalfYear, core::Date(2004, 7, 1), core::Date(2004, 12, 31, 23, 59, 59)},
        {core::Date(2004, 6, 30, 23, 0, 0), periodHalfYear, core::Date(2004, 1, 1),
         core::Date(2004, 6, 30, 23, 59, 59)},
        {core::Date(2004, 5, 15, 8, 0, 0), periodTenDays, core::Date(2004, 5, 11), core::Date(2004, 5, 20, 23, 59, 59)},
        {core::Date(2004, 5, 10), periodTenDays, core::Date(2004, 5, 1), core::Date(2004, 5, 10, 23, 59, 59)},
        {core::Date(2004, 5, 21), periodTenDays, core::Date(2004, 5, 21), core::Date(2004, 5, 31, 23, 59, 59)},
        {core::Date(2004, 2, 25), periodTenDays, core::Date(2004, 2, 21), core::Date(2004, 2, 29, 23, 59, 59)},
        {core::Date(2003, 2, 25), periodTenDays, core::Date(2003, 2, 21), core::Date(2003, 2, 28, 23, 59, 59)},
        {may, 0, may, may},
        {may, 11, may, may},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.date.toString()) + " " + std::to_string(c.period));
        EXPECT_EQ(begin_of(constant(c.date), c.period)->evaluate(), core::Value(c.begin));
        EXPECT_EQ(end_of(constant(c.date), c.period)->evaluate(), core::Value(c.end));
    }
    // Not a date: the empty value.
    EXPECT_TRUE(begin_of(constant(5), periodDay)->evaluate().isUndefined());
    // Folding replaces a constant operand.
    ExprNodeRef over_constant = begin_of(date_time(numbers({2003, 5, 15})), periodTenDays);
    EXPECT_TRUE(over_constant->isConstant());
    // The node is constant before folding although its operand is a DATETIME call. Folding turns
    // that operand into a plain constant and must not change the value: 15 May still gives 11 May.
    over_constant->foldConstants();
    EXPECT_EQ(over_constant->operand(0)->kindId(), node_kind::constant);
    EXPECT_EQ(over_constant->evaluate(), core::Value(core::Date(2003, 5, 11)));
}

TEST_F(DateNodesTest, ResultTypes) {
    for (int32_t period = 1; period <= 10; ++period) {
        SCOPED_TRACE(period);
        // Relies on the period numbers being ordered so that second, minute and hour come up to
        // periodHour. Those starts can carry a time; a longer period starts at midnight and needs
        // the date alone. Ends carry a time in all ten cases, because they fall on a last second.
        const uint32_t parts = period <= periodHour ? core::DateQualifiers::date_time : core::DateQualifiers::date;
        EXPECT_EQ(begin_of(date_, period)->resultType().dateQualifiers(), core::DateQualifiers(parts));
        EXPECT_TRUE(begin_of(date_, period)->resultType().isSingle(core::type_id_date));
        EXPECT_EQ(end_of(date_, period)->resultType().dateQualifiers(),
                  core::DateQualifiers(core::DateQualifiers::date_time));
    }
    // An unknown period adds no qualifiers; the result keeps the operand's own type.
    EXPECT_EQ(begin_of(date_, 0)->resultType(), core::TypeDomainPattern(core::type_id_date));
}

TEST_F(DateNodesTest, EngineSqlTemplates) {
    const core::wstring d = u"DATEPART(DAY, T.D)";
    // Shared by the start and the end of a week. It subtracts the seconds since Monday midnight:
    // for Wednesday 13:45:27, with Monday counted as day 1, that is 27 + 2700 + 46800 + 172800 =
    // 222327 seconds.
    const core::wstring week =
        u"-DATEPART(SECOND, T.D) - 60 * DATEPART(MINUTE, T.D) - 3600 * DATEPART(HOUR, T.D) - 86400 * "
        u"(DATEPART(WEEKDAY, T.D) - 1), T.D)";
    struct Case {
        int32_t period;
        core::wstring begin;
        core::wstring end;
    };
    // Short periods shift by seconds: the end of the hour for 13:45:27 adds 3599 - 27 - 2700 = 872
    // seconds and lands on 13:59:59. Where the last day varies, the end is found from the start of
    // the next period less one second. A quarter's first month is (quarter - 1) * 3 + 1, so
    // quarter 2 gives April. An unknown period writes no text at all, although folding returns the
    // date as it is.
    const Case cases[] = {
        {periodSecond, u"T.D", u"T.D"},
        {periodMinute, u" DATEADD(SECOND, -DATEPART(SECOND, T.D), T.D) ",
         u" DATEADD(SECOND, 59 - DATEPART(SECOND, T.D), T.D) "},
        {periodHour, u" DATEADD(SECOND, -DATEPART(SECOND, T.D) - 60 * DATEPART(MINUTE, T.D), T.D) ",
         u" DATEADD(SECOND, 3599 - DATEPART(SECOND, T.D) - 60 * DATEPART(MINUTE, T.D), T.D) "},
        {periodDay, u" MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), DATEPART(DAY, T.D)) ",
         u" MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), DATEPART(DAY, T.D), 23, 59, 59) "},
        {periodWeek, u" DATEADD(SECOND, " + week + u" ",
         u" DATEADD(SECOND, -1, DATEADD(WEEK, 1, DATEADD(SECOND, " + week + u")) "},
        {periodMonth, u" MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), 1) ",
         u" DATEADD(SECOND, -1, DATEADD(MONTH, 1, MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), 1))) "},
        {periodQuarter, u" MAKEDATE(DATEPART(YEAR, T.D), (DATEPART(QUARTER, T.D) - 1) * 3 + 1, 1) ",
         u" DATEADD(SECOND, -1, DATEADD(QUARTER, 1, MAKEDATE(DATEPART(YEAR, T.D), (DATEPART(QUARTER, T.D) - 1) * 3 "
         u"+ 1, 1))) "},
        {periodYear, u" MAKEDATE(DATEPART(YEAR, T.D), 1, 1) ", u" MAKEDATE(DATEPART(YEAR, T.D), 12, 31, 23, 59, 59) "},
        {periodTenDays,
         u" MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), CASE WHEN " + d + u" <= 10 THEN 1 WHEN " + d +
             u" > 10 AND " + d + u" <= 20 THEN 11 WHEN " + d + u" > 20 THEN 21 END) ",
         u" MAKEDATE(DATEPART(YEAR, T.D), DATEPART(MONTH, T.D), CASE WHEN " + d + u" <= 10 THEN 10 WHEN " + d +
             u" > 10 AND " + d + u" <= 20 THEN 20 WHEN " + d +
             u" > 20 THEN DATEPART(DAY, DATEADD(SECOND, -1, DATEADD(MONTH, 1,  MAKEDATE(DATEPART(YEAR, T.D), "
             u"DATEPART(MONTH, T.D), 1)))) END, 23, 59, 59) "},
        {periodHalfYear, u" MAKEDATE(DATEPART(YEAR, T.D), CASE WHEN DATEPART(MONTH, T.D) <= 6 THEN 1 ELSE 7 END, 1) ",
         u" MAKEDATE(DATEPART(YEAR, T.D), CASE WHEN DATEPART(MONTH, T.D) <= 6 THEN 6 ELSE 12 END, CASE WHEN "
         u"DATEPART(MONTH, T.D) <= 6 THEN 30 ELSE 31 END, 23, 59, 59) "},
        {0, u"", u""},
    };
    // Spaces count in these comparisons: the templates carry a leading and a trailing one, and
    // changing either breaks the expected texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(begin_of(date_, c.period)->emitSql(usageSelect, nullptr, false, 0), c.begin);
        EXPECT_EQ(end_of(date_, c.period)->emitSql(usageSelect, nullptr, false, 0), c.end);
    }
}

// Each DAY boundary writes its operand three times: boundaries nested in one another are written
// while their text stays within a million characters (nine levels around T.D, 688,873 of them),
// and refused as too complex (error 65) beyond, before the text grows further.
TEST_F(DateNodesTest, BoundariesNestedPastTheirTextSizeAreRefused) {
    auto nested = [&](int levels) {
        ExprNodeRef node = date_;
        // Each level triples the operand's text and adds 64 characters of its own: 3 for T.D
        // becomes 73, then 283, and so on.
        for (int i = 0; i < levels; ++i) node = begin_of(node, periodDay);
        return node;
    };
    // The ninth level still fits the limit. A tenth would need 3 * 688873 + 64 = 2066683
    // characters, which is why the refusals below start at 10.
    EXPECT_EQ(nested(9)->emitSql(usageSelect, nullptr, false, 0).size(), 688873u);
    // At 30 levels the full text would run to thousands of trillions of characters, so this row
    // can finish only if the size is judged while the text is being built.
    for (int levels : {10, 11, 30}) {
        SCOPED_TRACE(levels);
        // Built outside the checked action, so the error can come from emitSql and not from making
        // the nodes.
        ExprNodeRef node = nested(levels);
        EXPECT_EQ(select_error([&] { node->emitSql(usageSelect, nullptr, false, 0); }).first, select_too_complex);
    }
}

TEST_F(DateNodesTest, TextAndComparison) {
    EXPECT_EQ(end_of(date_, periodQuarter)->print(1, 0), u"КОНЕЦПЕРИОДА(D, КВАРТАЛ)");
    EXPECT_EQ(begin_of(date_, periodTenDays)->print(0, 0), u"BEGINOFPERIOD(D, TENDAYS)");
    EXPECT_EQ(begin_of(date_, periodHalfYear)->print(1, 0), u"НАЧАЛОПЕРИОДА(D, ПОЛУГОДИЕ)");
    // A period without a name prints as nothing, leaving the comma and the space in place.
    EXPECT_EQ(begin_of(date_, 12)->print(0, 0), u"BEGINOFPERIOD(D, )");
    EXPECT_TRUE(ExprNode::isEqual(begin_of(date_, periodDay).get(), begin_of(date_, periodDay)->clone().get(), nullptr,
                                  nullptr));
    // Equality takes in the period as well as the operand, and the start and end of the same
    // period are different kinds of node.
    EXPECT_FALSE(
        ExprNode::isEqual(begin_of(date_, periodDay).get(), begin_of(date_, periodWeek).get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(begin_of(date_, periodDay).get(), end_of(date_, periodDay).get(), nullptr, nullptr));
    // Usage follows the operand.
    EXPECT_TRUE(begin_of(date_, periodDay)->checkUsage(usageGroup, *query_));
    EXPECT_FALSE(begin_of(date_, periodDay)->checkUsage(usageCondition, *query_));
}

}  // namespace
}  // namespace korvane::query
