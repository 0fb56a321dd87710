// The node base: equality, select-list columns, the operand type check and the wrappers.
#include "query/nodes/expr_node.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/object.h"
#include "query/nodes/node_test_support.h"
#include "query/nodes/totals_value.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Checks what expression nodes share whatever their kind: equality, defaults, select-list columns,
// operand types and the wrappers that present a node as a query expression. The nodes are
// constants, parameters and empty nodes built without a translator, so results come from the node
// and the arguments alone. isEqual takes a pair of nodes to be counted as equal in that order;
// when the pair is null or does not match, the nodes are compared by kind and content. asValue()
// leads from a node to its wrapper, and IExprNodeAccess leads back to the same node.
TEST(ExprNodeTest, IsEqualTreatsTheGivenPairAsEqual) {
    ExprNodeRef x = constant(1);
    ExprNodeRef y = parameter(u"p");
    ExprNodeRef one = constant(1);
    EXPECT_TRUE(ExprNode::isEqual(x.get(), y.get(), x.get(), y.get()));
    EXPECT_FALSE(ExprNode::isEqual(x.get(), y.get(), y.get(), x.get()));  // the pair is ordered
    EXPECT_TRUE(ExprNode::isEqual(x.get(), one.get(), one.get(), x.get()));
    EXPECT_TRUE(ExprNode::isEqual(x.get(), x.get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(x.get(), constant(2).get(), nullptr, nullptr));
    ExprNodeRef a(new EmptyExprNode()), b(new EmptyExprNode());
    EXPECT_TRUE(ExprNode::isEqual(a.get(), b.get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(a.get(), x.get(), nullptr, nullptr));
}

TEST(ExprNodeTest, EmptyNodeDefaults) {
    ExprNodeRef empty(new EmptyExprNode());
    empty->setAlias(0, u"a");
    EXPECT_EQ(empty->emitSql(usageSelect, nullptr, false, 0), u"");
    EXPECT_EQ(empty->print(0, 0), u"");
    EXPECT_EQ(empty->operandCount(), 0);
    // Asking for an operand the node does not have gives null and no error.
    EXPECT_EQ(empty->operand(0), nullptr);
    EXPECT_EQ(empty->dependenceOn(nullptr), 1);
    EXPECT_EQ(empty->precedence(), 9);
    EXPECT_EQ(empty->alias(1), u"");
    FieldTraits traits;
    // A starting value other than the expected 1 proves that fieldTraits writes the flag and does
    // not leave it as it was.
    traits.flag = 7;
    empty->fieldTraits(traits);
    EXPECT_EQ(traits.flag, 1);
    ExprNodeRef copy = empty->clone();
    EXPECT_EQ(copy->alias(0), u"a");  // the empty node's clone keeps its aliases
    // The copy is a new object held only by this pointer, with no reference left over from
    // cloning.
    EXPECT_EQ(copy->referenceCount(), 1);
    // The accumulated result: a copy of the accumulator's record, no value without an accumulator.
    TotalsAccumulator accumulator;
    accumulator.result.kind = totalsString;
    accumulator.result.string = u"kept";
    TotalsValue result;
    empty->accumulatorResult(&accumulator, result);
    EXPECT_EQ(result.kind, totalsString);
    EXPECT_EQ(result.string, u"kept");
    // The same result still holds the string record from the call before, so a null accumulator
    // has to reset it to totalsNull.
    empty->accumulatorResult(nullptr, result);
    EXPECT_EQ(result.kind, totalsNull);
}

// The value is padded with NULL up to count columns. It comes first, or second when component is
// set, and an alias belongs to the position of the column.
TEST(ExprNodeTest, SelectColumns) {
    struct Case {
        int32_t count;
        bool component;
        bool withAliases;
        std::map<int32_t, core::wstring> aliases;
        core::wstring text;
    };
    // Without withAliases only the value's own column is named: with component set it sits at
    // position 1, so {0: k, 1: v} gives "NULL, 5 v, NULL ". A NULL after the value carries its own
    // trailing blank, hence the two blanks in "NULL  b", while the leading one has none. A count
    // of 0 writes the same text as 1.
    const Case cases[] = {
        {1, false, false, {}, u"5"},
        {1, false, false, {{0, u"a"}}, u"5 a"},
        {3, false, false, {}, u"5, NULL , NULL "},
        {3, true, false, {}, u"NULL, 5, NULL "},
        {3, false, false, {{0, u"a"}}, u"5 a, NULL , NULL "},
        {3, false, false, {{0, u"a"}, {1, u"b"}}, u"5 a, NULL , NULL "},
        {3, false, true, {{0, u"a"}, {1, u"b"}, {2, u"c"}}, u"5 a, NULL  b, NULL  c"},
        {3, true, true, {{0, u"k"}, {1, u"v"}, {2, u"p"}}, u"NULL k, 5 v, NULL  p"},
        {3, true, false, {{0, u"k"}, {1, u"v"}}, u"NULL, 5 v, NULL "},
        {0, false, false, {}, u"5"},
    };
    for (const Case& c : cases) {
        ExprNodeRef five = constant(5);
        for (const auto& [part, alias] : c.aliases) five->setAlias(part, alias);
        EXPECT_EQ(five->emitSelectColumns(nullptr, c.count, c.component, c.withAliases), c.text)
            << c.count << c.component << c.withAliases;
    }
}

TEST(ExprNodeTest, OperandTypeCheck) {
    const std::unordered_set<int> strings{core::Type::String};
    const std::unordered_set<int> numbers{core::Type::Number};
    EXPECT_TRUE(check_operand_types(nullptr, {}, numbers, false, false));
    // A string of length 0 is refused even though String is in the set, unless the last flag
    // allows it. A string of length 10 passes without that flag.
    EXPECT_FALSE(check_operand_types(nullptr, string_type(0), strings, false, false));
    EXPECT_TRUE(check_operand_types(nullptr, string_type(0), strings, false, true));
    EXPECT_TRUE(check_operand_types(nullptr, string_type(10), strings, false, false));
    EXPECT_FALSE(check_operand_types(nullptr, core::TypeDomainPattern(core::type_id_date), numbers, false, false));
    // References allowed, but no context: no table names the type.
    EXPECT_FALSE(check_operand_types(nullptr, core::TypeDomainPattern(core::type_id_date), numbers, true, false));
}

// An expression that implements nothing but IQueryExpression. A wrapper cannot get a node out of
// it through IExprNodeAccess, so equals must answer false.
class NoNodeObject final : public core::Implements<IQueryExpression> {
public:
    int32_t operandCount() override { return 0; }
    core::InterfacePtr<IQueryExpression> operand(int32_t) override { return nullptr; }
    core::wstring text(int32_t, uint32_t) override { return {}; }
    core::TypeDomainPattern resultType() override { return {}; }
    bool containsAggregate() override { return false; }
    bool equals(core::IUnknown*) override { return false; }
};

TEST(ExprNodeTest, WrappersShowTheirNodes) {
    ExprNodeRef a = constant(u"x");
    ExprNodeRef b = constant(u"x");
    auto wa = a->asValue();
    auto wb = b->asValue();
    ASSERT_TRUE(wa && wb);
    // Two separate nodes with the same constant: wrappers compare the content of their nodes, not
    // the identity.
    EXPECT_TRUE(wa->equals(wb.get()));
    EXPECT_FALSE(wa->equals(constant(u"y")->asValue().get()));
    auto other = core::make_object<NoNodeObject, IQueryExpression>();
    EXPECT_FALSE(wa->equals(other.get()));
    EXPECT_EQ(wa->text(0, 0), u"\"x\"");
    EXPECT_EQ(wa->operandCount(), 0);
    EXPECT_EQ(wa->operand(0), nullptr);
    // The wrapper gives back the very node it was made from, not a clone.
    EXPECT_EQ(wa.query<IExprNodeAccess>()->node(), a.get());
    auto value = wa.query<IQueryConstantExpression>();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->value().getString(), u"x");
    EXPECT_EQ(parameter(u"Period")->asValue().query<IQueryParameterExpression>()->name(), u"Period");
    // The interfaces on offer follow the kind of the node: a constant answers as a constant, a
    // parameter as a parameter, and a constant asked for a binary expression gives null.
    EXPECT_FALSE(wa.query<IQueryBinaryExpression>());
}

}  // namespace
}  // namespace korvane::query
