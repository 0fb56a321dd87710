// Constants, the two literal writers and parameters.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "interfaces/object_manager.h"
#include "platform/core/date.h"
#include "platform/core/object.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "query/nodes/constant_node.h"
#include "query/nodes/node_test_support.h"
#include "query/nodes/parameter_node.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Holds one record reference and hands it back unchanged, so the literal writers can be given a
// reference value with no infobase behind it. The ReferencesWriteTheirRecord test fills it before
// wrapping it in a value; until then it returns a default TableRecordRef.
class FakeRef final : public core::Implements<IStoredObjectRef> {
public:
    void setReference(const TableRecordRef& ref) override { ref_ = ref; }
    void reservedSlot4() override {}
    TableRecordRef reference() override { return ref_; }

private:
    TableRecordRef ref_;
};

// Wraps each value in a list item before adding it. As the result is itself a value, a call can
// stand among the arguments of another, which is how the nested list {{1, 2}, 3} is made below.
core::Value value_list_of(std::initializer_list<core::Value> values) {
    auto list = core::make_value_list();
    for (const core::Value& v : values) list->add(core::value_list_item(v));
    return core::Value(list);
}

TEST(ConstantNodeTest, Literals) {
    struct Case {
        core::Value value;
        core::wstring sql;
        core::wstring english;
        core::wstring russian;
    };
    // Each row pins one writing rule: -12.50 loses its trailing zero, inner quotes are doubled,
    // and a date at exactly midnight drops its time. One second past midnight brings back all
    // three time parts, so the row with 0,0,1 differs from the plain date by more than its last
    // number.
    const Case cases[] = {
        {core::Value(), u"UNDEFINED", u"UNDEFINED", u"НЕОПРЕДЕЛЕНО"},
        {core::Value::null(), u"NULL", u"NULL", u"NULL"},
        {core::Value(true), u"TRUE", u"TRUE", u"ИСТИНА"},
        {core::Value(false), u"FALSE", u"FALSE", u"ЛОЖЬ"},
        {core::Value(core::Numeric::fromString(u"-12.50")), u"-12.5", u"-12.5", u"-12.5"},
        {core::Value(u"say \"hi\""), u"\"say \"\"hi\"\"\"", u"\"say \"\"hi\"\"\"", u"\"say \"\"hi\"\"\""},
        {core::Value(u""), u"\"\"", u"\"\"", u"\"\""},
        {core::Value(core::Date(2003, 5, 17, 8, 5, 0)), u"DATETIME(2003,5,17,8,5,0)", u"DATETIME(2003,5,17,8,5,0)",
         u"ДАТАВРЕМЯ(2003,5,17,8,5,0)"},
        {core::Value(core::Date(2003, 5, 17)), u"DATETIME(2003,5,17)", u"DATETIME(2003,5,17)", u"ДАТАВРЕМЯ(2003,5,17)"},
        {core::Value(core::Date(2003, 5, 17, 0, 0, 1)), u"DATETIME(2003,5,17,0,0,1)", u"DATETIME(2003,5,17,0,0,1)",
         u"ДАТАВРЕМЯ(2003,5,17,0,0,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.sql));
        ExprNodeRef node = constant(c.value);
        // Engine SQL has one spelling, while the first argument of print picks the language: 0
        // gives English keywords and 1 Russian ones. Only the keywords differ; numbers and strings
        // come out alike.
        EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), c.sql);
        EXPECT_EQ(node->print(0, 0), c.english);
        EXPECT_EQ(node->print(1, 0), c.russian);
        EXPECT_TRUE(node->isConstant());
    }
}

TEST(ConstantNodeTest, ResultTypes) {
    EXPECT_TRUE(constant(core::Value())->resultType().isEmpty());
    EXPECT_TRUE(constant(core::Value::null())->resultType().isSingle(core::type_id_null));
    // An empty string is typed with length 1, not 0, because length 0 is how these tests describe
    // a string of open length, which the check of AddNode refuses.
    const core::TypeDomainPattern empty = constant(u"")->resultType();
    EXPECT_TRUE(empty.isSingle(core::type_id_string));
    EXPECT_EQ(empty.stringQualifiers(), core::StringQualifiers(1, true));
    EXPECT_EQ(constant(u"abc")->resultType().stringQualifiers().length, 3u);
    // A number's type has no qualifiers, whatever scale it was written with.
    const struct {
        core::Numeric number;
        uint32_t scale;
    } numbers[] = {
        {core::Numeric::fromScaled(1250, 2), 0},
        {core::Numeric(-3), 0},
        {core::Numeric::fromScaled(0, 3), 0},
    };
    // 12.50 is built here from 1250 with scale 2, yet its type is expected to carry length 0 and
    // scale 0. The same holds for a negative number and for a zero written with three decimals.
    for (const auto& n : numbers) {
        SCOPED_TRACE(core::to_utf8(n.number.toString()));
        const core::TypeDomainPattern type = constant(n.number)->resultType();
        EXPECT_TRUE(type.isSingle(core::type_id_number));
        EXPECT_EQ(type.numericQualifiers(), core::NumericQualifiers(0, n.scale, false));
    }
}

TEST(ConstantNodeTest, WhereAPlainValueMayStand) {
    auto query = QueryTranslator::newTranslator();
    struct Case {
        core::Value value;
        int32_t usage;
        bool allowed;
    };
    // A plain value passes as a condition only when it is boolean, and usageHaving refuses even a
    // boolean. The other usages listed take a number.
    const Case cases[] = {
        {core::Value(true), usageCondition, true}, {core::Value(1), usageCondition, false},
        {core::Value(true), usageHaving, false},   {core::Value(1), usageSelect, true},
        {core::Value(1), usageGroup, true},        {core::Value(1), usageOrder, true},
        {core::Value(1), usageValue, true},        {core::Value(1), usageHaving, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constant(c.value)->checkUsage(c.usage, *query), c.allowed) << c.usage;
        // The translator is shared by all rows, so each round overwrites the value of p. The new
        // parameter node has to be checked first, since check is what ties it to this query; after
        // that it must answer as the constant of the same value does.
        query->setParameter(u"p", c.value);
        ExprNodeRef p = parameter(u"p");
        p->check(*query, nullptr, 0);
        EXPECT_EQ(p->checkUsage(c.usage, *query), c.allowed) << c.usage;
    }
}

TEST(ConstantNodeTest, EmptyValueOfItsType) {
    core::TypedValue out;
    // The same out object serves both calls, so the second one must also clear the string domain
    // left by the first. The empty value of a string is "", while undefined has an empty domain.
    constant(u"ab")->emptyValue(out);
    EXPECT_TRUE(out.domain().isSingle(core::type_id_string));
    EXPECT_EQ(out.value(), core::Value(u""));
    constant(core::Value())->emptyValue(out);
    EXPECT_TRUE(out.domain().isEmpty());
}

TEST(ConstantNodeTest, ListsNeedTheLiteralFlag) {
    const core::Value flat = value_list_of({1, 2, 3});
    const core::Value nested = value_list_of({value_list_of({1, 2}), 3});
    // Nesting leaves no trace in the SQL: {{1, 2}, 3} is flattened to the same text as {1, 2, 3}.
    // Without the flag both raise error 7, and the query text printer answers with an empty string
    // instead of an error.
    for (const core::Value& value : {flat, nested}) {
        EXPECT_EQ(write_sql_literal(value, true), u"1, 2, 3");
        EXPECT_EQ(select_error([&] { write_sql_literal(value, false); }).first, 7);
        EXPECT_EQ(print_query_literal(value, 0), u"");
    }
    auto array = core::make_value_array();
    array->append(core::Value(u"a"));
    array->append(core::Value(2));
    // Elements are written by their own literal rules, so the string keeps its quotes inside the
    // joined text. An array needs the flag just as a list does.
    EXPECT_EQ(write_sql_literal(core::Value(array), true), u"\"a\", 2");
    EXPECT_EQ(select_error([&] { write_sql_literal(core::Value(array), false); }),
              std::make_pair(7, core::wstring(u"M4975")));
}

TEST(ConstantNodeTest, ReferencesWriteTheirRecord) {
    auto ref = core::make_object<FakeRef, IStoredObjectRef>();
    uint8_t id[16];
    // Sixteen different bytes, A0 to AF, make a swapped or dropped byte visible. The expected text
    // is the table number 42, a colon, then each byte as two capital hex digits in array order.
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
    ref->setReference(TableRecordRef(42, id));
    const core::Value value(ref);
    EXPECT_EQ(write_sql_literal(value, false), u"42:A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    // A reference has no spelling in query text, so the printer returns an empty string, as it
    // does for lists.
    EXPECT_EQ(print_query_literal(value, 1), u"");
}

TEST(ConstantNodeTest, EqualityAndClone) {
    ExprNodeRef a = constant(5);
    a->setAlias(0, u"x");
    EXPECT_TRUE(ExprNode::isEqual(a.get(), constant(5).get(), nullptr, nullptr));
    // Equality looks at the type as well as the value: the number 5 differs from the string "5".
    // The alias set on a plays no part in the comparison above.
    EXPECT_FALSE(ExprNode::isEqual(a.get(), constant(u"5").get(), nullptr, nullptr));
    ExprNodeRef copy = a->clone();
    // A cloned constant keeps its alias, unlike a cloned AddNode, whose aliases come out empty.
    EXPECT_EQ(copy->alias(0), u"x");
    EXPECT_EQ(copy->evaluate().getNumeric(), core::Numeric(5));
}

TEST(ParameterNodeTest, DeferredUnsetAndSet) {
    auto query = QueryTranslator::newTranslator();
    ASSERT_TRUE(query);
    // One node is taken through all its states, so the order of the steps below matters. It is
    // named Period while the values are set as PERIOD, period and Period, which shows that the
    // lookup ignores case.
    ExprNodeRef p = parameter(u"Period");
    // Before its check the node knows no query.
    EXPECT_EQ(p->emitSql(usageSelect, nullptr, false, 0), u"NULL");
    EXPECT_TRUE(p->evaluate().isUndefined());
    EXPECT_TRUE(p->resultType().isEmpty());
    // From here the node knows its query, so a missing value is no longer written as NULL but
    // raises error 37 with the parameter's name.
    p->check(*query, nullptr, 0);
    EXPECT_EQ(select_error([&] { p->emitSql(usageSelect, nullptr, false, 0); }),
              std::make_pair(37, core::wstring(u"M5040 \"Period\"")));
    // Deferral makes an unset parameter acceptable again: it writes NULL and has an empty type.
    query->setParametersDeferred(true);
    EXPECT_EQ(p->emitSql(usageSelect, nullptr, false, 0), u"NULL");
    EXPECT_TRUE(p->resultType().isEmpty());
    query->setParameter(u"PERIOD", core::Value(u"abc"));  // also ends the deferral
    // A string is written as its literal.
    EXPECT_EQ(p->emitSql(usageSelect, nullptr, false, 0), u"\"abc\"");
    EXPECT_EQ(p->resultType().stringQualifiers().length, 3u);
    query->setParameter(u"period", core::Value(u""));
    EXPECT_EQ(p->resultType().stringQualifiers().length, 1u);
    query->setParameter(u"Period", core::Value(core::Numeric::fromScaled(1250, 2)));
    EXPECT_EQ(p->resultType().numericQualifiers(), core::NumericQualifiers()) << "a number gives no qualifiers";
    EXPECT_TRUE(p->resultType().isSingle(core::type_id_number));
    // The third argument of emitSql is the list permission: with true the elements are joined by
    // commas, with false the same value raises error 7.
    query->setParameter(u"Period", value_list_of({1, 2, 3}));
    EXPECT_EQ(p->emitSql(usageSelect, nullptr, true, 0), u"1, 2, 3");
    EXPECT_EQ(select_error([&] { p->emitSql(usageSelect, nullptr, false, 0); }).first, 7);
    // Undefined is a value that was set, yet it gives the same empty type as a parameter with no
    // value.
    query->setParameter(u"Period", core::Value());
    EXPECT_TRUE(p->resultType().isEmpty());
}

TEST(ParameterNodeTest, NamesCompareWithoutCase) {
    ExprNodeRef lower = parameter(u"p");
    ExprNodeRef upper = parameter(u"P");
    EXPECT_TRUE(ExprNode::isEqual(lower.get(), upper.get(), nullptr, nullptr));
    // Case is ignored in comparison but kept in output: each node prints its own spelling after
    // the ampersand. The suggested name is that spelling without the ampersand.
    EXPECT_EQ(lower->print(0, 0), u"&p");
    EXPECT_EQ(upper->print(1, 0), u"&P");
    core::wstring name;
    EXPECT_TRUE(upper->suggestName(name, 0, false));
    EXPECT_EQ(name, u"P");
}

}  // namespace
}  // namespace korvane::query
