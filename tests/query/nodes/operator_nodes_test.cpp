// The arithmetic and logical nodes: printing, engine SQL, type checks, usage and folding.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "platform/core/numeric.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/logical_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Gives each operator test its own translator and the three types from which its leaves are built.
// The tests take small trees through print, emitSql, check, checkUsage and folding, and read
// refusals through select_error as a code and a message. A code of -1 there means that nothing was
// raised.
class OperatorNodesTest : public ::testing::Test {
protected:
    // The language is shared by the whole process, so it is put back to 0 after each test, even a
    // failed one. Otherwise the Russian keywords set by one test would show up in the messages of
    // the next.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    const core::TypeDomainPattern number_{core::type_id_number};
    const core::TypeDomainPattern date_{core::type_id_date};
    const core::TypeDomainPattern boolean_{core::type_id_boolean};
};

TEST_F(OperatorNodesTest, PrintingKeepsTheMeaning) {
    ExprNodeRef a = parameter(u"a"), b = parameter(u"b"), c = parameter(u"c");
    struct Case {
        ExprNodeRef node;
        core::wstring english;
        core::wstring russian;
    };
    // Brackets appear only where dropping them would change the tree. A right operand of equal
    // rank keeps them: with 9, 4 and 3, 9 - (4 - 3) is 8 but 9 - 4 - 3 is 2. AND binds tighter
    // than OR, so only an OR below an AND is bracketed. Negation and NOT bracket their operand
    // even when it is a single parameter.
    const Case cases[] = {
        {binary<AddNode>(constant(2), binary<MultiplyNode>(constant(3), constant(4))), u"2 + 3 * 4", u"2 + 3 * 4"},
        {binary<MultiplyNode>(binary<AddNode>(constant(2), constant(3)), constant(4)), u"(2 + 3) * 4", u"(2 + 3) * 4"},
        {binary<SubtractNode>(a, binary<SubtractNode>(b, c)), u"&a - (&b - &c)", u"&a - (&b - &c)"},
        {binary<SubtractNode>(binary<SubtractNode>(a, b), c), u"&a - &b - &c", u"&a - &b - &c"},
        {binary<DivideNode>(a, binary<MultiplyNode>(b, c)), u"&a / (&b * &c)", u"&a / (&b * &c)"},
        {binary<AddNode>(binary<MultiplyNode>(a, b), c), u"&a * &b + &c", u"&a * &b + &c"},
        {unary<NegateNode>(a), u"-(&a)", u"-(&a)"},
        {unary<NegateNode>(binary<AddNode>(a, b)), u"-(&a + &b)", u"-(&a + &b)"},
        {binary<OrNode>(binary<AndNode>(a, b), c), u"&a AND &b OR &c", u"&a И &b ИЛИ &c"},
        {binary<AndNode>(a, binary<OrNode>(b, c)), u"&a AND (&b OR &c)", u"&a И (&b ИЛИ &c)"},
        {unary<NotNode>(a), u"NOT(&a)", u"НЕ(&a)"},
        {unary<NotNode>(binary<AndNode>(a, b)), u"NOT(&a AND &b)", u"НЕ(&a И &b)"},
        {binary<AndNode>(unary<NotNode>(a), b), u"NOT(&a) AND &b", u"НЕ(&a) И &b"},
    };
    // Inside the loop c is the table row and hides the parameter c declared above.
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->print(0, 0), c.english);
        EXPECT_EQ(c.node->print(1, 0), c.russian);
    }
}

TEST_F(OperatorNodesTest, EngineSql) {
    ExprNodeRef f = leaf(u"F", number_);
    ExprNodeRef g = leaf(u"G", boolean_);
    EXPECT_EQ(unary<NegateNode>(f)->emitSql(usageSelect, nullptr, false, 0), u"-(T.F)");
    // Unlike print, the SQL brackets each binary operation, the outermost included, so its meaning
    // does not rest on the engine's operator ranks.
    EXPECT_EQ(binary<SubtractNode>(f, binary<DivideNode>(f, constant(2)))->emitSql(usageSelect, nullptr, false, 0),
              u"(T.F - (T.F / 2))");
    EXPECT_EQ(binary<AndNode>(g, unary<NotNode>(g))->emitSql(usageCondition, nullptr, false, 0), u"(T.G AND NOT(T.G))");
    EXPECT_EQ(binary<OrNode>(g, g)->emitSql(usageCondition, nullptr, false, 0), u"(T.G OR T.G)");
}

TEST_F(OperatorNodesTest, Folding) {
    struct Case {
        ExprNodeRef node;
        core::Value value;
    };
    // Seven divided by two must stay 3.5 and not be cut to a whole number, and -(2 - 5) must give
    // 3. Addition of two strings joins them.
    const Case cases[] = {
        {binary<AddNode>(constant(2), binary<MultiplyNode>(constant(3), constant(4))), core::Value(14)},
        {binary<DivideNode>(constant(7), constant(2)), core::Value(core::Numeric::fromString(u"3.5"))},
        {unary<NegateNode>(binary<SubtractNode>(constant(2), constant(5))), core::Value(3)},
        {binary<AddNode>(constant(u"ab"), constant(u"cd")), core::Value(u"abcd")},
        {binary<AndNode>(constant(true), constant(false)), core::Value(false)},
        {unary<NotNode>(constant(true)), core::Value(false)},
        {binary<OrNode>(constant(false), constant(true)), core::Value(true)},
    };
    for (const Case& c : cases) {
        // Folding changes the tree in place before the root is evaluated. A failure message for
        // the first row would therefore show 2 + 12, not the tree as it was built.
        ExprNodeRef folded = fold(c.node);
        ASSERT_EQ(folded->kindId(), node_kind::constant);
        EXPECT_EQ(folded->evaluate(), c.value) << core::to_utf8(c.node->print(0, 0));
    }
}

TEST_F(OperatorNodesTest, FoldingReplacesConstantOperandsOnly) {
    ExprNodeRef f = leaf(u"F", number_);
    ExprNodeRef sum = binary<AddNode>(constant(2), constant(3));
    // The sum can be worked out, but the product cannot because F is a field. So fold hands back
    // the same root with its first operand replaced by the constant 5, and the field's node stays
    // the very object passed in.
    ExprNodeRef product = binary<MultiplyNode>(sum, f);
    ExprNodeRef folded = fold(product);
    EXPECT_EQ(folded.get(), product.get());
    EXPECT_EQ(product->operand(0)->kindId(), node_kind::constant);
    EXPECT_EQ(product->operand(1), f.get());
    EXPECT_EQ(product->print(0, 0), u"5 * F");
}

TEST_F(OperatorNodesTest, ResultTypeOfAJoinedString) {
    ExprNodeRef sum = binary<AddNode>(constant(u"ab"), constant(u"cd"));
    sum->check(*query_, nullptr, 0);
    // The lengths add up, 2 + 2 = 4, and the folded constant "abcd" must report the same length as
    // the unfolded sum.
    EXPECT_EQ(sum->resultType().stringQualifiers().length, 4u);
    EXPECT_EQ(fold(sum)->resultType().stringQualifiers().length, 4u);
    // An open length, written as 0, wins over any sum: 0 and 1 give 0, not 1. The node is not
    // checked here because check refuses an open string as an operand of addition.
    ExprNodeRef open = binary<AddNode>(leaf(u"S", string_type(0)), constant(u"x"));
    EXPECT_EQ(open->resultType().stringQualifiers().length, 0u);
}

TEST_F(OperatorNodesTest, TypeChecksRefuseWithTheOperator) {
    ExprNodeRef text = leaf(u"S", string_type(0));
    ExprNodeRef date = leaf(u"D", date_);
    ExprNodeRef number = leaf(u"N", number_);
    struct Case {
        ExprNodeRef node;
        core::wstring text;
    };
    // Each row has at least one operand the operator cannot take, on the left, the right or both
    // sides. The message must name the operator itself. The first row fails only because its
    // string has an open length; the two fixed strings further down are not involved in it.
    const Case cases[] = {
        {binary<AddNode>(text, constant(u"x")), u"M4975 \"+\""},
        {binary<AddNode>(date, constant(1)), u"M4975 \"+\""},
        {binary<AddNode>(number, constant(u"x")), u"M4975 \"+\""},
        {binary<SubtractNode>(date, date), u"M4975 \"-\""},
        {binary<MultiplyNode>(number, date), u"M4975 \"*\""},
        {binary<DivideNode>(text, number), u"M4975 \"/\""},
        {unary<NegateNode>(date), u"M4975 \"-\""},
        {unary<NotNode>(number), u"M4975 \"NOT\""},
        {binary<AndNode>(leaf(u"B", boolean_), number), u"M4975 \"AND\""},
        {binary<OrNode>(number, leaf(u"B", boolean_)), u"M4975 \"OR\""},
    };
    for (const Case& c : cases) {
        // Code 7 is common to all these refusals, so the text is what shows which operator raised
        // the error.
        EXPECT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }), std::make_pair(7, c.text))
            << core::to_utf8(c.node->print(0, 0));
    }
    EXPECT_EQ(select_error([&] { binary<AddNode>(number, number)->check(*query_, nullptr, 0); }).first, -1);
    // The counterpart of the first row above: with a length of 5 instead of an open one, the same
    // addition is accepted.
    EXPECT_EQ(select_error([&] {
                  binary<AddNode>(leaf(u"S", string_type(5)), constant(u"x"))->check(*query_, nullptr, 0);
              }).first,
              -1);
}

TEST_F(OperatorNodesTest, KeywordsOfErrorsFollowTheProcessLanguage) {
    // Must come before the checks, since the keyword in a message follows the language in force.
    // Language 1 turns NOT into НЕ and OR into ИЛИ.
    core::set_current_language(1);
    ExprNodeRef number = leaf(u"N", number_);
    EXPECT_EQ(select_error([&] { unary<NotNode>(number)->check(*query_, nullptr, 0); }),
              std::make_pair(7, core::wstring(u"M4975 \"НЕ\"")));
    // checkUsage refuses numeric operands with the same error as check, even when check was never
    // called.
    EXPECT_EQ(select_error([&] { binary<OrNode>(number, number)->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"ИЛИ\"")));
    // evaluate names the English keyword whatever the language.
    EXPECT_EQ(select_error([&] { unary<NotNode>(constant(1))->evaluate(); }),
              std::make_pair(7, core::wstring(u"M4975 \"NOT\"")));
}

TEST_F(OperatorNodesTest, EvaluateRefusesWrongValues) {
    // The error comes out of fold because all operands are constants: the root counts as constant
    // too and is evaluated at once.
    EXPECT_EQ(select_error([&] { fold(unary<NegateNode>(constant(u"x"))); }).second, u"M4975 \"-\"");
    EXPECT_EQ(select_error([&] { fold(binary<AddNode>(constant(1), constant(u"x"))); }).second, u"M4975 \"+\"");
    EXPECT_EQ(select_error([&] { fold(binary<AndNode>(constant(true), constant(1))); }).second, u"M4975 \"AND\"");
    // Division by zero is not reported as a select error with a code; it leaves as
    // core::NumericException, which callers of folding have to expect separately.
    EXPECT_THROW(fold(binary<DivideNode>(constant(1), constant(0))), core::NumericException);
}

TEST_F(OperatorNodesTest, Usage) {
    ExprNodeRef f = leaf(u"F", number_);
    ExprNodeRef b = leaf(u"B", boolean_);
    ExprNodeRef sum = binary<AddNode>(f, f);
    // A sum is a number, so it may be selected or ordered by but cannot serve as a condition. Here
    // the refusal is a plain false.
    EXPECT_FALSE(sum->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(sum->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(sum->checkUsage(usageOrder, *query_));
    EXPECT_FALSE(unary<NegateNode>(f)->checkUsage(usageHaving, *query_));
    EXPECT_TRUE(binary<AndNode>(b, b)->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(unary<NotNode>(b)->checkUsage(usageSelect, *query_));
    // A wrong operand type is treated differently from a wrong place: it raises error 7 instead of
    // returning false.
    EXPECT_EQ(select_error([&] { binary<AndNode>(b, f)->checkUsage(usageCondition, *query_); }).first, 7);
}

TEST_F(OperatorNodesTest, CloneReplaceAndEquality) {
    ExprNodeRef f = leaf(u"F", number_);
    ExprNodeRef g = leaf(u"G", number_);
    ExprNodeRef h = leaf(u"H", number_);
    ExprNodeRef sum = binary<AddNode>(f, g);
    sum->setAlias(0, u"x");
    ExprNodeRef copy = sum->clone();
    // The clone has operands of its own and leaves the alias behind, yet counts as equal to the
    // source, so equality looks at neither object identity nor aliases.
    EXPECT_TRUE(copy->aliases().empty());
    EXPECT_NE(copy->operand(0), f.get());
    EXPECT_TRUE(ExprNode::isEqual(copy.get(), sum.get(), nullptr, nullptr));
    // The last two arguments name a pair of nodes to be taken as equal. With g matched to h, F + G
    // equals F + H; without the pair the next comparison fails.
    EXPECT_TRUE(ExprNode::isEqual(sum.get(), binary<AddNode>(f, h).get(), g.get(), h.get()));
    EXPECT_FALSE(ExprNode::isEqual(sum.get(), binary<AddNode>(f, h).get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(sum.get(), binary<SubtractNode>(f, g).get(), nullptr, nullptr));

    ExprNodeRef tree = binary<MultiplyNode>(binary<AddNode>(f, constant(1)), f);
    // F occurs at two depths, and one call must reach both: (F + 1) * F becomes (G + 1) * G.
    tree->replace(f.get(), g.get());
    EXPECT_EQ(tree->print(0, 0), u"(G + 1) * G");
    // An index beyond the last operand gives the second operand of a binary node, not null.
    EXPECT_EQ(tree->operand(5), tree->operand(1));
    // The operation codes are read through the interface on the node's value, where addition is 10
    // and OR is 13. Renumbering the operations would break these two lines.
    EXPECT_EQ(binary<AddNode>(f, g)->asValue().query<IQueryBinaryExpression>()->code(), 10);
    EXPECT_EQ(binary<OrNode>(f, g)->asValue().query<IQueryBinaryExpression>()->code(), 13);
}

}  // namespace
}  // namespace korvane::query
