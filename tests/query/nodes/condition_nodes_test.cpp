// The comparisons, IS [NOT] NULL, LIKE and BETWEEN: folding, type and usage checks, engine SQL of
// plain, composite and negated operands, and printing.
#include "query/nodes/condition_nodes.h"

#include <gtest/gtest.h>

#include "dataaccess/ref_column.h"
#include "fakes/test_table_source_provider.h"
#include "platform/core/date.h"
#include "platform/core/language.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/logical_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

inline constexpr core::GUID stand_in_kind = core::make_guid("{0B6F6B7E-2B36-4E0C-9B0D-8E1C5A5E7F21}");

// A field as the comparisons see it: a composite value of given part texts, or a Boolean column
// that holds its negation (raw with option bit 0, restored otherwise).
class StandInField final : public ExprNode {
public:
    StandInField(core::wstring name, std::vector<core::wstring> parts, bool negated)
        : name_(std::move(name)), parts_(std::move(parts)), negated_(negated) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new StandInField(name_, parts_, negated_)); }
    const core::GUID& kindId() const override { return stand_in_kind; }
    // Accepts each usage, so a refusal in a test comes from the condition node and not from its
    // operand.
    bool checkUsage(int32_t, QueryTranslator&) override { return true; }
    core::wstring emitSql(int32_t, SqlSources*, bool, uint32_t options) override {
        // For a negated F this gives "NOT(F)" with options 0 and "F" with bit 0 set. The expected
        // texts of the raw-value test rest on this difference.
        return negated_ && !(options & 1) ? u"NOT(" + name_ + u")" : name_;
    }
    core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(core::type_id_boolean); }
    // Zero parts makes this a plain value; a count above zero makes the comparisons work part by
    // part.
    int32_t componentCount() const override { return static_cast<int32_t>(parts_.size()); }
    void emitComponentSql(std::vector<core::wstring>& out) override { out = parts_; }
    bool checkStorageField() const override { return negated_; }
    core::wstring print(int32_t, uint32_t) override { return name_; }
    // The name alone decides; parts and negation are not compared. The cast relies on the caller
    // having matched the kinds first.
    bool equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const override {
        return name_ == static_cast<const StandInField&>(other).name_;
    }

private:
    core::wstring name_;
    std::vector<core::wstring> parts_;
    bool negated_;
};

// What a composite value's component splits every constant into.
class FixedSplit final : public core::Implements<IPresentationTarget> {
public:
    explicit FixedSplit(std::vector<core::Value> parts) : parts_(std::move(parts)) {}
    void presentationValue(core::Value& out, const std::vector<core::Value>&) override { out = {}; }
    // The constant is ignored, so a test row controls the split entirely through the parts it
    // passes in, including lists that are too short or have gaps.
    void splitValue(std::vector<core::Value>& out, const core::Value&) override { out = parts_; }

private:
    std::vector<core::Value> parts_;
};

// A composite field whose component splits every constant into the given parts.
class SplitField final : public ExprNode {
public:
    SplitField(std::vector<core::wstring> parts, core::InterfacePtr<RefColumn> component, core::TypeDomainPattern type)
        : parts_(std::move(parts)), component_(std::move(component)), type_(std::move(type)) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new SplitField(parts_, component_, type_)); }
    const core::GUID& kindId() const override { return stand_in_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return true; }
    core::TypeDomainPattern resultType() override { return type_; }
    int32_t componentCount() const override { return static_cast<int32_t>(parts_.size()); }
    // The index is ignored: all parts of the field share one component, which is where a
    // comparison gets both the split and the decision whether a constant is accepted.
    core::InterfacePtr<core::IUnknown> component(int32_t) override {
        return core::InterfacePtr<core::IUnknown>(static_cast<IRefColumn*>(component_.get()));
    }
    void emitComponentSql(std::vector<core::wstring>& out) override { out = parts_; }

private:
    std::vector<core::wstring> parts_;
    core::InterfacePtr<RefColumn> component_;
    core::TypeDomainPattern type_;
};

// Builds a composite field whose component gives the fixed split for a constant. The accepts flag
// is passed on to the component, and the type is given to the component and the field alike.
ExprNodeRef split_field(std::vector<core::wstring> parts, bool accepts, std::vector<core::Value> split,
                        core::TypeDomainPattern type = core::TypeDomainPattern(core::type_id_number)) {
    core::InterfacePtr<FixedSplit> target(new FixedSplit(std::move(split)));
    core::InterfacePtr<RefColumn> component(new RefColumn());
    // Reads the type before the last statement moves it into the field; in the other order the
    // component would be set up from a moved-from type.
    component->setup(korvane::testing::column_setup(u"C", u"", u"C", type), {}, target.get(), false, accepts);
    return ExprNodeRef(new SplitField(std::move(parts), component, std::move(type)));
}

// Not negated and with parts, so comparisons take the part-by-part path.
ExprNodeRef composite(core::wstring name, std::vector<core::wstring> parts) {
    return ExprNodeRef(new StandInField(std::move(name), std::move(parts), false));
}
// Has no parts, so it counts as a plain value and takes the raw-value path of Boolean columns.
ExprNodeRef negated(core::wstring name) { return ExprNodeRef(new StandInField(std::move(name), {}, true)); }

// Emits with no sources and with option bit 0 clear, so a negated column is asked for its restored
// value unless the node under test sets the bit itself.
core::wstring sql(const ExprNodeRef& node) { return node->emitSql(usageCondition, nullptr, false, 0); }

class ConditionNodesTest : public ::testing::Test {
protected:
    // The language belongs to the process, not to the fixture. A test that switches to Russian
    // would otherwise change the messages expected by the tests after it.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    const core::TypeDomainPattern number_{core::type_id_number};
    const core::TypeDomainPattern boolean_{core::type_id_boolean};
};

TEST_F(ConditionNodesTest, ConstantComparisonsFold) {
    const core::Value jan1 = core::Value(core::Date(2024, 1, 1));
    const core::Value jan2 = core::Value(core::Date(2024, 1, 2));
    struct Case {
        ExprNodeRef node;
        bool value;
    };
    // String order follows character codes: "a" is 0x61 and "B" is 0x42, so "a" < "B" is false
    // although "a" < "b" is true. False orders before true, and BETWEEN includes the value 5
    // between 1 and 10. The operands are temporaries, so a node must hold its own references to
    // them by the time the loop runs.
    const Case cases[] = {
        {binary<EqualNode>(constant(1), constant(1)), true},
        {binary<NotEqualNode>(constant(1), constant(1)), false},
        {binary<LessNode>(constant(1), constant(2)), true},
        {binary<LessNode>(constant(false), constant(true)), true},
        {binary<GreaterNode>(constant(jan2), constant(jan1)), true},
        {binary<LessOrEqualNode>(constant(2), constant(2)), true},
        {binary<GreaterOrEqualNode>(constant(1), constant(2)), false},
        // two strings compare with letter case
        {binary<EqualNode>(constant(u"apple"), constant(u"APPLE")), false},
        {binary<NotEqualNode>(constant(u"apple"), constant(u"APPLE")), true},
        {binary<EqualNode>(constant(u"a"), constant(u"a")), true},
        {binary<LessNode>(constant(u"a"), constant(u"b")), true},
        {binary<LessNode>(constant(u"a"), constant(u"B")), false},
        {binary<GreaterNode>(constant(u"a"), constant(u"B")), true},
        {unary<IsNullNode>(constant(core::Value::null())), true},
        {unary<IsNotNullNode>(constant(1)), true},
        {ExprNodeRef(new BetweenNode(constant(5).get(), constant(1).get(), constant(10).get())), true},
    };
    for (const Case& c : cases) {
        ExprNodeRef folded = fold(c.node);
        // An unfolded node ends the test here, since evaluating it would say nothing about
        // folding.
        ASSERT_EQ(folded->kindId(), node_kind::constant) << core::to_utf8(c.node->print(0, 0));
        EXPECT_EQ(folded->evaluate(), core::Value(c.value)) << core::to_utf8(c.node->print(0, 0));
    }
}

TEST_F(ConditionNodesTest, ComparisonWithNullReachesTheStatement) {
    // Both operands are constants, yet the comparison does not count as one: the null is left for
    // the engine to judge, and folding must write the comparison out unchanged.
    ExprNodeRef node = binary<EqualNode>(constant(core::Value::null()), constant(1));
    EXPECT_FALSE(node->isConstant());
    EXPECT_EQ(sql(fold(node)), u"(NULL = 1)");
}

TEST_F(ConditionNodesTest, OrderingOfUnlikeConstantsRaisesWithTheOperator) {
    struct Case {
        ExprNodeRef node;
        const char16_t* text;
    };
    // Number with string, Boolean with number, string with Boolean and date with number have no
    // common order. Folding raises code 7 and quotes the operator of the node, so each of the four
    // ordering operators appears once.
    const Case cases[] = {
        {binary<LessNode>(constant(1), constant(u"a")), u"M4975 \"<\""},
        {binary<GreaterNode>(constant(true), constant(1)), u"M4975 \">\""},
        {binary<LessOrEqualNode>(constant(u"a"), constant(false)), u"M4975 \"<=\""},
        {binary<GreaterOrEqualNode>(constant(core::Value(core::Date(2024, 1, 1))), constant(1)), u"M4975 \">=\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select_error([&] { fold(c.node); }), std::make_pair(7, core::wstring(c.text)));
}

TEST_F(ConditionNodesTest, TypeChecks) {
    struct Case {
        ExprNodeRef node;
        int32_t code;
    };
    // A code of -1 means no error was raised. A string of length 0 is refused with 33 on either
    // side of the operator, while one of length 10 passes.
    const Case cases[] = {
        {binary<EqualNode>(leaf(u"S", string_type(0)), constant(u"x")), 33},
        {binary<LessNode>(constant(u"x"), leaf(u"S", string_type(0))), 33},
        {binary<EqualNode>(leaf(u"S", string_type(10)), constant(u"x")), -1},
        {binary<EqualNode>(leaf(u"N", number_), leaf(u"M", number_)), -1},
        // a composite value against a plain expression that is no constant
        {binary<EqualNode>(composite(u"C", {u"p0", u"p1"}), leaf(u"N", number_)), 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }).first, c.code)
            << core::to_utf8(c.node->print(0, 0));
}

TEST_F(ConditionNodesTest, UsageOfComparisons) {
    ExprNodeRef n = leaf(u"N", number_);
    ExprNodeRef equal = binary<EqualNode>(n, constant(1));
    EXPECT_TRUE(equal->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(equal->checkUsage(usageHaving, *query_));
    // A comparison in a place where it may not stand answers false and leaves the error to the
    // caller. A bad operand is different: it raises at once, as the last expectation shows.
    EXPECT_FALSE(equal->checkUsage(usageSelect, *query_));
    EXPECT_FALSE(equal->checkUsage(usageOrder, *query_));
    // an operand that may not stand as a value
    ExprNodeRef inner = binary<LessNode>(n, constant(2));
    EXPECT_EQ(select_error([&] { binary<EqualNode>(inner, constant(true))->checkUsage(usageCondition, *query_); }),
              std::make_pair(33, core::wstring(u"M5032")));
}

TEST_F(ConditionNodesTest, CompositeValuesCompareByParts) {
    ExprNodeRef p = composite(u"P", {u"p0", u"p1"});
    ExprNodeRef c = composite(u"C", {u"c0", u"c1"});
    struct Case {
        ExprNodeRef node;
        core::wstring text;
    };
    // Equality needs all parts to match, inequality one that differs. Orderings are lexicographic:
    // earlier parts compare strictly and the last one takes the node's own operator. For p = (1,
    // 5) and c = (1, 7), <= finds p0 <= c0 true, p0 < c0 false, then p0 = c0 with 5 <= 7, so it is
    // true. IS NULL wants all parts null; IS NOT NULL is satisfied by one that is not.
    const Case cases[] = {
        {binary<EqualNode>(p, c), u"(p0 = c0 AND p1 = c1)"},
        {binary<NotEqualNode>(p, c), u"((p0 <> c0) OR (p1 <> c1))"},
        {binary<LessOrEqualNode>(p, c), u"(p0 <= c0 AND (p0 < c0 OR (p0 = c0 AND (p1 <= c1))))"},
        {binary<GreaterNode>(p, c), u"(p0 >= c0 AND (p0 > c0 OR (p0 = c0 AND (p1 > c1))))"},
        {binary<LessNode>(composite(u"Q", {u"q0"}), composite(u"R", {u"r0"})), u"(q0 <= r0 AND (q0 < r0))"},
        {unary<IsNullNode>(p), u"((p0) IS NULL AND (p1) IS NULL)"},
        {unary<IsNotNullNode>(p), u"((p0) IS NOT NULL OR (p1) IS NOT NULL)"},
    };
    for (const Case& k : cases) EXPECT_EQ(sql(k.node), k.text);
    // Parts that do not line up never write an empty part text.
    EXPECT_EQ(select_error([&] { sql(binary<EqualNode>(p, composite(u"D", {u"d0"}))); }).first, 33);
}

TEST_F(ConditionNodesTest, ACompositeValueAgainstASplitConstant) {
    // A default-constructed value is the undefined one; the rows use it to leave gaps in a split.
    const core::Value undefined;
    struct Case {
        std::vector<core::Value> split;
        core::wstring text;  // empty: refused with 33
    };
    // One undefined value at the end shortens the comparison to the parts before it: 1, 2,
    // undefined compares p0 and p1. At the front it is written out as UNDEFINED. A gap in the
    // middle, two undefined values at the end, or fewer values than the field has parts are all
    // refused.
    const Case cases[] = {
        {{core::Value(1), core::Value(2), core::Value(3)}, u"(p0 = 1 AND p1 = 2 AND p2 = 3)"},
        {{core::Value(1), core::Value(2), undefined}, u"(p0 = 1 AND p1 = 2)"},
        {{undefined, core::Value(2), core::Value(3)}, u"(p0 = UNDEFINED AND p1 = 2 AND p2 = 3)"},
        {{core::Value(1), undefined, core::Value(3)}, u""},
        {{core::Value(1), undefined, undefined}, u""},
        {{core::Value(1)}, u""},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the split is fixed when the component is created.
        ExprNodeRef field = split_field({u"p0", u"p1", u"p2"}, true, c.split);
        ExprNodeRef node = binary<EqualNode>(field, constant(u"v"));
        // Refused rows end here; there is no text to compare, and the swapped form below would
        // raise as well.
        if (c.text.empty()) {
            EXPECT_EQ(select_error([&] { sql(node); }).first, 33);
            continue;
        }
        // Putting the constant first may swap the two sides of each part, for example "1 = p0" for
        // "p0 = 1". The length stays the same, so the check after this one compares sizes and not
        // texts.
        EXPECT_EQ(sql(node), c.text);
        // the constant may stand on either side
        EXPECT_EQ(sql(binary<EqualNode>(constant(u"v"), field)).size(), c.text.size());
    }
    // Ordering uses the split values in the same nested form as two fields. With l0 = 1 and l1 = 3
    // against the split 1, 2, the first part ties and 3 <= 2 fails, so the whole is false.
    EXPECT_EQ(sql(binary<LessOrEqualNode>(split_field({u"l0", u"l1"}, true, {core::Value(1), core::Value(2)}),
                                          constant(u"v"))),
              u"(l0 <= 1 AND (l0 < 1 OR (l0 = 1 AND (l1 <= 2))))");
}

TEST_F(ConditionNodesTest, ACompositeValueComparesWithAConstantItAccepts) {
    struct Case {
        ExprNodeRef node;
        bool deferred;
        int32_t code;
    };
    // The splits are empty because check decides without them. A component that does not accept
    // the constant is refused. A Boolean field against the number 1 is refused too, unless
    // parameters are deferred, in which case the type question is left open. Two composite fields
    // need no split at all, but their types have to agree.
    const Case cases[] = {
        {binary<EqualNode>(split_field({u"p0", u"p1"}, true, {}), constant(1)), false, -1},
        {binary<EqualNode>(split_field({u"p0", u"p1"}, false, {}), constant(1)), false, 33},
        {binary<EqualNode>(split_field({u"p0", u"p1"}, true, {}, boolean_), constant(1)), false, 33},
        {binary<EqualNode>(split_field({u"p0", u"p1"}, true, {}, boolean_), constant(1)), true, -1},
        {binary<EqualNode>(split_field({u"p0", u"p1"}, true, {}), split_field({u"c0", u"c1"}, true, {})), false, -1},
        {binary<EqualNode>(split_field({u"p0", u"p1"}, true, {}), split_field({u"c0", u"c1"}, true, {}, boolean_)),
         false, 33},
    };
    for (const Case& c : cases) {
        // Set on each pass because the rows share one translator; the deferred row would otherwise
        // loosen the check for the rows after it.
        query_->setParametersDeferred(c.deferred);
        EXPECT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }).first, c.code);
    }
}

TEST_F(ConditionNodesTest, NegatedBooleanColumnsCompareOnRawValues) {
    ExprNodeRef f = negated(u"F");
    ExprNodeRef g = negated(u"G");
    ExprNodeRef h = leaf(u"H", boolean_);
    struct Case {
        ExprNodeRef node;
        core::wstring text;
    };
    // A negated column F holds the opposite of its value, so F = TRUE becomes a test for FALSE on
    // the raw column. Between two negated columns the negations cancel. An ordering is spelled
    // out: f > g needs f true and g false, which on raw values is F = FALSE AND G = TRUE. Against
    // a plain H one side alone is flipped. The >= and <= forms restore the value with a CASE
    // instead, and with no negated side the operator is written plainly.
    const Case cases[] = {
        {binary<EqualNode>(f, constant(true)), u"(F = FALSE)"},
        {binary<NotEqualNode>(f, constant(true)), u"(F <> FALSE)"},
        {binary<EqualNode>(constant(false), f), u"(F = TRUE)"},
        {binary<EqualNode>(f, g), u"(F = G)"},
        {binary<EqualNode>(f, h), u"(NOT(F) = T.H)"},
        {binary<EqualNode>(f, constant(1)), u"(F <> 1)"},
        {binary<GreaterNode>(f, g), u"(F = FALSE AND G = TRUE)"},
        {binary<GreaterNode>(f, h), u"(F = FALSE AND T.H = FALSE)"},
        {binary<GreaterNode>(h, g), u"(T.H = TRUE AND G = TRUE)"},
        {binary<LessNode>(f, g), u"(F = TRUE AND G = FALSE)"},
        {binary<LessNode>(f, h), u"(F = TRUE AND T.H = TRUE)"},
        {binary<LessNode>(h, g), u"(T.H = FALSE AND G = FALSE)"},
        {binary<GreaterOrEqualNode>(f, h), u"(" + negate_boolean_sql(u"F") + u" >= T.H)"},
        {binary<LessOrEqualNode>(h, g), u"(T.H <= " + negate_boolean_sql(u"G") + u")"},
        {binary<GreaterNode>(h, h), u"(T.H > T.H)"},
    };
    for (const Case& c : cases) EXPECT_EQ(sql(c.node), c.text);
    // There is no ELSE branch, so a value that is neither TRUE nor FALSE comes out as NULL and
    // stays unknown, as SQL defines CASE.
    EXPECT_EQ(negate_boolean_sql(u"t"), u" CASE WHEN t = TRUE THEN FALSE  WHEN t = FALSE THEN TRUE END ");
}

TEST_F(ConditionNodesTest, Printing) {
    ExprNodeRef a = parameter(u"a"), b = parameter(u"b");
    ExprNodeRef f = leaf(u"T.F", string_type(10));
    ExprNodeRef like(new LikeNode(f.get(), constant(u"x%").get()));
    ExprNodeRef escaped(new LikeNode(f.get(), constant(u"x%").get()));
    // setEscape belongs to LikeNode, so the reference has to be cast; the plain pattern node built
    // before it must not be affected.
    static_cast<LikeNode&>(*escaped).setEscape(u'!');
    ExprNodeRef between(new BetweenNode(f.get(), constant(1).get(), constant(10).get()));
    struct Case {
        ExprNodeRef node;
        core::wstring english;
        core::wstring russian;
    };
    // Printed comparisons carry no outer parentheses, unlike their engine SQL. The null tests wrap
    // the operand and end in a space, which becomes visible when one is nested in another: "((T.F)
    // IS NULL ) IS NULL ". BETWEEN prints in its own form although its SQL is written as two
    // comparisons.
    const Case cases[] = {
        {binary<EqualNode>(a, binary<AddNode>(b, constant(1))), u"&a = &b + 1", u"&a = &b + 1"},
        {binary<NotEqualNode>(a, b), u"&a <> &b", u"&a <> &b"},
        {unary<IsNullNode>(f), u"(T.F) IS NULL ", u"(T.F) ЕСТЬ NULL "},
        {unary<IsNotNullNode>(f), u"(T.F) IS NOT NULL ", u"(T.F) ЕСТЬ НЕ NULL "},
        {unary<IsNullNode>(unary<IsNullNode>(f)), u"((T.F) IS NULL ) IS NULL ", u"((T.F) ЕСТЬ NULL ) ЕСТЬ NULL "},
        {like, u"T.F LIKE \"x%\"", u"T.F ПОДОБНО \"x%\""},
        {escaped, u"T.F LIKE \"x%\" ESCAPE \"!\"", u"T.F ПОДОБНО \"x%\" СПЕЦСИМВОЛ \"!\""},
        {between, u"T.F BETWEEN 1 AND 10", u"T.F МЕЖДУ 1 И 10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->print(0, 0), c.english);
        // print takes the language as an argument, 1 being Russian here, so this test does not
        // need to touch the process language.
        EXPECT_EQ(c.node->print(1, 0), c.russian);
    }
}

TEST_F(ConditionNodesTest, NullTestsStandInConditionsOnly) {
    ExprNodeRef f = leaf(u"F", number_);
    EXPECT_TRUE(unary<IsNullNode>(f)->checkUsage(usageCondition, *query_));
    EXPECT_FALSE(unary<IsNullNode>(f)->checkUsage(usageSelect, *query_));
    // A plain operand is written without parentheses; the parts of a composite operand get them.
    EXPECT_EQ(sql(unary<IsNullNode>(f)), u"T.F IS NULL");
    EXPECT_EQ(sql(unary<IsNotNullNode>(f)), u"T.F IS NOT NULL");
    // The refusal takes its keyword from the process language and not from a call argument, so the
    // switch must come before the check that raises.
    core::set_current_language(1);
    // A comparison is itself a condition and not a value, so a null test over it is refused with
    // an error instead of a false answer.
    ExprNodeRef condition = binary<LessNode>(f, constant(1));
    EXPECT_EQ(select_error([&] { unary<IsNotNullNode>(condition)->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"ЕСТЬ НЕ NULL\"")));
}

TEST_F(ConditionNodesTest, Like) {
    // A string of length 0 is accepted as the left side of LIKE, although the equality and
    // ordering checks refuse it with 33.
    ExprNodeRef f = leaf(u"F", string_type(0));
    ExprNodeRef p = constant(u"a%");
    ExprNodeRef like(new LikeNode(f.get(), p.get()));
    EXPECT_EQ(sql(like), u"(T.F LIKE \"a%\")");
    // Makes a new node on each call, since setEscape changes the node and the plain LIKE above has
    // to stay without an escape character.
    auto withEscape = [&](char16_t c) {
        ExprNodeRef node(new LikeNode(f.get(), p.get()));
        static_cast<LikeNode&>(*node).setEscape(c);
        return node;
    };
    EXPECT_EQ(sql(withEscape(u'!')), u"(T.F LIKE \"a%\" ESCAPE \"!\")");
    // A quote as escape character stays inside its literal.
    EXPECT_EQ(sql(withEscape(u'"')), u"(T.F LIKE \"a%\" ESCAPE \"\"\"\")");
    // The printed form doubles the quote just as the SQL does: four quotes in a row are the
    // opening one, a doubled one for the character itself, and the closing one.
    EXPECT_EQ(withEscape(u'"')->print(0, 0), u"F LIKE \"a%\" ESCAPE \"\"\"\"");
    EXPECT_EQ(select_error([&] { like->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_TRUE(like->checkUsage(usageCondition, *query_));
    EXPECT_FALSE(like->checkUsage(usageSelect, *query_));
    // equality counts the escape character
    EXPECT_TRUE(ExprNode::isEqual(withEscape(u'!').get(), withEscape(u'!').get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(withEscape(u'!').get(), withEscape(u'#').get(), nullptr, nullptr));
    // Having no escape character is different from having one, even when field and pattern are the
    // same.
    EXPECT_FALSE(ExprNode::isEqual(withEscape(u'!').get(), like.get(), nullptr, nullptr));
    EXPECT_EQ(static_cast<LikeNode&>(*withEscape(u'!')->clone()).escape(), u'!');
    // refusals quote LIKE in the process language
    core::set_current_language(1);
    struct Case {
        ExprNodeRef node;
    };
    // Three operands LIKE refuses: a composite value, a field that is a number, and a pattern
    // taken from a field instead of a constant.
    const Case refused[] = {
        {ExprNodeRef(new LikeNode(composite(u"R", {u"r0", u"r1"}).get(), p.get()))},
        {ExprNodeRef(new LikeNode(leaf(u"N", number_).get(), p.get()))},
        {ExprNodeRef(new LikeNode(f.get(), leaf(u"P", string_type(0)).get()))},
    };
    for (const Case& c : refused)
        EXPECT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }),
                  std::make_pair(7, core::wstring(u"M4975 \"ПОДОБНО\"")));
}

TEST_F(ConditionNodesTest, Between) {
    ExprNodeRef f = leaf(u"F", number_);
    ExprNodeRef g = leaf(u"G", number_);
    ExprNodeRef low = constant(1), high = constant(10);
    ExprNodeRef between(new BetweenNode(f.get(), low.get(), high.get()));
    // BETWEEN has no engine form of its own here: it expands into two comparisons joined by AND,
    // both including their bound, with the tested operand written twice.
    EXPECT_EQ(sql(between), u"(T.F >= 1 AND T.F <= 10)");
    EXPECT_EQ(between->operandCount(), 3);
    // An index past the third operand answers the upper bound and does not throw, unlike the
    // expression list.
    EXPECT_EQ(between->operand(7), high.get());
    EXPECT_EQ(between->precedence(), 2);
    // The usage answer comes from the expanded AND. That is why a wrong place raises an error
    // naming AND, where a simple comparison would return false.
    EXPECT_TRUE(between->checkUsage(usageCondition, *query_));
    // Outside a condition the expansion's AND refuses, with its keyword.
    EXPECT_EQ(select_error([&] { between->checkUsage(usageGroup, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"AND\"")));
    EXPECT_EQ(select_error([&] { between->checkUsage(usageSelect, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"AND\"")));
    EXPECT_EQ(select_error([&] { between->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(between->dependenceOn(f.get()), f->dependenceOn(f.get()));

    ExprNodeRef copy = between->clone();
    // The clone shares its operands with the original, so the pointers are equal. The replace
    // further down swaps the operand within one node and does not alter the shared field.
    EXPECT_EQ(copy->operand(0), f.get());
    EXPECT_TRUE(ExprNode::isEqual(copy.get(), between.get(), nullptr, nullptr));

    between->replace(f.get(), g.get());
    EXPECT_EQ(between->operand(0), g.get());
    // The statement text was already produced once before the replace. Both halves must now name
    // G, so an expansion kept from the earlier call may not survive unchanged.
    EXPECT_EQ(sql(between), u"(T.G >= 1 AND T.G <= 10)");
    EXPECT_EQ(between->print(0, 0), u"G BETWEEN 1 AND 10");
}

}  // namespace
}  // namespace korvane::query
