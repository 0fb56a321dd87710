// The built-in functions: descriptors, argument checks, result types, engine SQL and text.
#include "query/nodes/function_nodes.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/argument_lists.h"
#include "query/nodes/date_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Checks the built-in query functions by wrapping them in call nodes and asking those nodes for
// SQL, printed text, result type, argument errors and folding. The function list is built anew for
// each test and addressed by position, so the tests depend on the order that the descriptor test
// pins down. Typed leaves for a date, a number and a string serve as shared arguments. Checking is
// a separate step from building a call, so some tests deliberately use calls that the check would
// refuse.
class FunctionNodesTest : public ::testing::Test {
protected:
    // The current language outlives a single test, and ArgumentChecks switches it to 1; without
    // this reset later tests would see Russian names in their messages.
    void TearDown() override { core::set_current_language(0); }

    // The items are wrapped in one list node, so the call's operand 0 is the list and the first
    // argument is operand(0)->operand(0). The temporary list reference ends with this statement,
    // so the node has to hold its own.
    ExprNodeRef call(int index, std::vector<ExprNodeRef> items) {
        return ExprNodeRef(new FunctionCallNode(functions_[index].get(), arguments(std::move(items)).get()));
    }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    std::vector<core::InterfacePtr<QueryFunction>> functions_ = make_query_functions();
    ExprNodeRef date_ = leaf(u"D", core::TypeDomainPattern(core::type_id_date));
    ExprNodeRef number_ = leaf(u"N", core::TypeDomainPattern(core::type_id_number));
    ExprNodeRef string_ = leaf(u"S", string_type(0));
};

// These are positions in functions_, so they must keep the order of make_query_functions: year is
// 1 and picks functions_[1]. A function inserted in the middle shifts all that follow it.
enum { substring, year, quarter, month, day_of_year, day, week, weekday, hour, minute, second };

TEST_F(FunctionNodesTest, DescriptorsInTheirOrder) {
    struct Row {
        const char16_t* english;
        const char16_t* russian;
        int32_t arguments;
        uint32_t digits;
    };
    // The digits column is the width of the largest result: a day of the year reaches 366 and
    // needs 3, a quarter ends at 4 and needs 1.
    const Row rows[] = {
        {u"SUBSTRING", u"ПОДСТРОКА", 3, 0}, {u"YEAR", u"ГОД", 1, 4},           {u"QUARTER", u"КВАРТАЛ", 1, 1},
        {u"MONTH", u"МЕСЯЦ", 1, 2},         {u"DAYOFYEAR", u"ДЕНЬГОДА", 1, 3}, {u"DAY", u"ДЕНЬ", 1, 2},
        {u"WEEK", u"НЕДЕЛЯ", 1, 2},         {u"WEEKDAY", u"ДЕНЬНЕДЕЛИ", 1, 1}, {u"HOUR", u"ЧАС", 1, 2},
        {u"MINUTE", u"МИНУТА", 1, 2},       {u"SECOND", u"СЕКУНДА", 1, 2},
    };
    // This must stop the test on a mismatch, because the loop indexes functions_ by the row count
    // and could run past its end.
    ASSERT_EQ(functions_.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        QueryFunction& function = *functions_[i];
        EXPECT_EQ(function.name(0), rows[i].english);
        EXPECT_EQ(function.name(1), rows[i].russian);
        EXPECT_EQ(function.minArgs(), rows[i].arguments);
        EXPECT_EQ(function.maxArgs(), rows[i].arguments);
        // SUBSTRING takes three arguments and returns a string, so the one-argument date checks
        // below do not fit it.
        if (i == substring) continue;
        ExprNodeRef node = call(static_cast<int>(i), {date_});
        // The SQL takes the English name as the date part and qualifies the field, as in
        // DATEPART(YEAR, T.D), whereas the printed text follows the requested language and shows
        // the bare field name.
        EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0),
                  u"DATEPART(" + core::wstring(rows[i].english) + u", T.D)");
        EXPECT_EQ(node->print(1, 0), core::wstring(rows[i].russian) + u"(D)");
        const core::TypeDomainPattern type = node->resultType();
        EXPECT_TRUE(type.isSingle(core::type_id_number));
        EXPECT_EQ(type.numericQualifiers(), core::NumericQualifiers(rows[i].digits, 0, true));
    }
}

TEST_F(FunctionNodesTest, SubstringSqlTextAndLength) {
    ExprNodeRef node = call(substring, {string_, constant(2), constant(5)});
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), u"SUBSTRING(T.S, 2, 5)");
    EXPECT_EQ(node->print(0, 0), u"SUBSTRING(S, 2, 5)");
    EXPECT_EQ(node->print(1, 0), u"ПОДСТРОКА(S, 2, 5)");
    struct Case {
        ExprNodeRef length;
        core::TypeDomainPattern type;
    };
    const auto sized = [](uint32_t length) {
        core::TypeDomainPattern type(core::type_id_string);
        type.setStringQualifiers(core::StringQualifiers(length, true));
        return type;
    };
    // A constant numeric length becomes the length of the result type, with -3 raised to 0. A
    // length that is a field or a string constant tells nothing in advance, so the plain string
    // type is expected. No check runs here, so resultType has to cope with the string length too.
    const Case cases[] = {
        {constant(10), sized(10)},
        {constant(0), sized(0)},
        {constant(-3), sized(0)},
        {number_, core::TypeDomainPattern(core::type_id_string)},
        {constant(u"x"), core::TypeDomainPattern(core::type_id_string)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.length->print(0, 0)));
        EXPECT_EQ(call(substring, {string_, constant(1), c.length})->resultType(), c.type);
    }
}

TEST_F(FunctionNodesTest, ArgumentChecks) {
    core::TypeDomainPattern date_or_number({core::type_id_date, core::type_id_number});
    core::TypeDomainPattern string_or_number({core::type_id_string, core::type_id_number});
    struct Case {
        const char* title;
        ExprNodeRef node;
        core::wstring error;  // empty: accepted
    };
    // The two functions treat mixed types differently: YEAR accepts an argument that may be a date
    // or a number, while SUBSTRING refuses one that may be a string or a number.
    const Case cases[] = {
        {"YEAR of a date", call(year, {date_}), u""},
        {"YEAR of a date or number", call(year, {leaf(u"X", date_or_number)}), u""},
        {"YEAR of a string", call(year, {string_}), u"M4975 \"YEAR\""},
        {"SUBSTRING of a string of any length", call(substring, {string_, constant(1), constant(2)}), u""},
        {"SUBSTRING of a number", call(substring, {number_, constant(1), constant(2)}), u"M4975 \"SUBSTRING\""},
        {"SUBSTRING of a string or number", call(substring, {leaf(u"X", string_or_number), constant(1), constant(2)}),
         u"M4975 \"SUBSTRING\""},
        {"SUBSTRING from a string position", call(substring, {string_, constant(u"a"), constant(2)}),
         u"M4975 \"SUBSTRING\""},
        {"SUBSTRING of a string length", call(substring, {string_, constant(1), string_}), u"M4975 \"SUBSTRING\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // An accepted call gives code -1 and empty text; a refused one gives code 7 and a message
        // naming the function.
        const auto [code, text] = select_error([&] { c.node->check(*query_, nullptr, 0); });
        EXPECT_EQ(code, c.error.empty() ? -1 : 7);
        EXPECT_EQ(text, c.error);
    }
    // The descriptors were created before this switch, yet the messages carry the Russian names,
    // so the name is chosen by the language current at the time of the call.
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { call(year, {string_})->check(*query_, nullptr, 0); }).second, u"M4975 \"ГОД\"");
    EXPECT_EQ(select_error([&] {
                  call(substring, {number_, constant(1), constant(2)})->check(*query_, nullptr, 0);
              }).second,
              u"M4975 \"ПОДСТРОКА\"");
}

TEST_F(FunctionNodesTest, CallsAsExpressions) {
    ExprNodeRef y = call(year, {date_});
    // Equality goes by function and arguments, not by node identity: a second YEAR over the same
    // field is equal, MONTH over it is not.
    EXPECT_TRUE(ExprNode::isEqual(y.get(), call(year, {date_}).get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(y.get(), call(month, {date_}).get(), nullptr, nullptr));
    EXPECT_TRUE(ExprNode::isEqual(y.get(), y->clone().get(), nullptr, nullptr));
    EXPECT_FALSE(y->isConstant());
    EXPECT_TRUE(y->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(y->checkUsage(usageGroup, *query_));
    EXPECT_FALSE(y->checkUsage(usageCondition, *query_));
    EXPECT_FALSE(y->checkUsage(usageHaving, *query_));
    // An aggregate in an argument counts, so a nested aggregate is seen and the item is grouped.
    EXPECT_FALSE(y->containsAggregate());
    // YEAR over a sum would not suit a type check, but only the search for aggregates matters
    // here, and it has to look through the argument list.
    ExprNodeRef over_sum = call(year, {unary<SumNode>(number_)});
    EXPECT_TRUE(over_sum->containsAggregate());
    EXPECT_TRUE(unary<SumNode>(over_sum)->operand(0)->containsAggregate());
}

TEST_F(FunctionNodesTest, CallsAreNeverFoldedButTheirArgumentsAre) {
    ExprNodeRef node =
        call(year, {ExprNodeRef(new DateTimeNode(arguments({constant(2003), constant(1), constant(1)}).get()))});
    // Folding works on the tree below the call: the date built from 2003, 1, 1 turns into a single
    // constant, while the call node stays.
    node->foldConstants();
    EXPECT_FALSE(node->isConstant());
    EXPECT_EQ(node->kindId(), node_kind::function_call);
    // Fetched only after folding, since folding puts a new node in the argument's place and an
    // earlier pointer would refer to the old one.
    ExprNode* argument = node->operand(0)->operand(0);
    ASSERT_EQ(argument->kindId(), node_kind::constant);
    EXPECT_EQ(argument->evaluate(), core::Value(core::Date(2003, 1, 1)));
}

}  // namespace
}  // namespace korvane::query
