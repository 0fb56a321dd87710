// IN over a list and over a subquery: engine SQL, text, type checks and usage.
#include "query/nodes/in_nodes.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "platform/core/language.h"
#include "platform/core/value_list.h"
#include "query/compiler/query_field.h"
#include "query/field_fixtures.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Shared by all composite leaves, so they match each other in type and differ from the numeric X.
const core::GUID in_goods_type = core::make_guid("{7A2C9E10-3D4B-4F5A-8C6D-9E0F1A2B3C01}");

// A composite value written as parts NAME0, NAME1, ...
class CompositeLeaf final : public ExprNode {
public:
    // The number of parts is free, so a test can set values with 2 and 3 parts against each other.
    CompositeLeaf(core::wstring name, int32_t parts) : name_(std::move(name)), parts_(parts) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new CompositeLeaf(name_, parts_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return true; }
    // The type does not depend on the number of parts. Leaves of 2 and 3 parts therefore agree in
    // type, and only the pairing of parts can tell them apart.
    core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(in_goods_type); }
    int32_t componentCount() const override { return parts_; }
    void emitComponentSql(std::vector<core::wstring>& out) override {
        // The caller's vector is emptied first, so parts left from another value are not mixed in.
        // The name and one digit make a part, L with 2 parts giving L0 and L1, which holds for up
        // to ten parts.
        out.clear();
        for (int32_t i = 0; i < parts_; ++i) out.push_back(name_ + static_cast<char16_t>(u'0' + i));
    }
    core::wstring print(int32_t, uint32_t) override { return name_; }

private:
    core::wstring name_;
    int32_t parts_;
};

// The list operand is created by the node, so the items are appended to it after construction;
// with no items it stays empty, the case that is written as FALSE. The holder owns the node while
// this goes on.
ExprNodeRef in_list(ExprNodeRef tested, std::vector<ExprNodeRef> items) {
    auto* node = new InListNode(tested.get());
    ExprNodeRef holder(node);
    for (const ExprNodeRef& item : items) static_cast<ExprListNode*>(node->right())->append(item.get());
    return holder;
}

class InNodesTest : public ::testing::Test {
protected:
    // The current language is global state, and ListUsage switches it to 1. Resetting it here
    // keeps later tests from getting Russian operator names in their messages.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::InterfacePtr<QueryTranslator> nested_ = QueryTranslator::newTranslator();
    // A numeric leaf that is written as T.X in SQL and printed as X. Every test gets a new one,
    // since the fixture is built again for each.
    ExprNodeRef x_ = leaf(u"X", core::TypeDomainPattern(core::type_id_number));
};

TEST_F(InNodesTest, ListSqlAndText) {
    ExprNodeRef node = in_list(x_, {constant(1), constant(2)});
    EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0), u"T.X IN (1, 2)");
    EXPECT_EQ(node->print(0, 0), u"X IN (1, 2)");
    // The first argument of print selects the language: 0 gives IN and FALSE, 1 gives В and ЛОЖЬ.
    // The SQL takes no such argument.
    EXPECT_EQ(node->print(1, 0), u"X В (1, 2)");
    ExprNodeRef empty = in_list(x_, {});
    // An empty list matches nothing, so the tested value is dropped altogether. The SQL form has a
    // blank on each side of the word, the printed form has none.
    EXPECT_EQ(empty->emitSql(usageCondition, nullptr, false, 0), u" FALSE ");
    EXPECT_EQ(empty->print(0, 0), u"FALSE");
    EXPECT_EQ(empty->print(1, 0), u"ЛОЖЬ");
    EXPECT_TRUE(node->resultType().isSingle(core::type_id_boolean));
    EXPECT_FALSE(node->isConstant());
    EXPECT_EQ(node->precedence(), 4);
    // The clone is a separate tree, so equality here has to come from comparing structure and not
    // from comparing pointers.
    EXPECT_TRUE(ExprNode::isEqual(node.get(), node->clone().get(), nullptr, nullptr));
}

TEST_F(InNodesTest, ListTypeChecks) {
    // Gives the error code and text of a check; a code of -1 means that nothing was thrown.
    const auto check = [&](const ExprNodeRef& node) { return select_error([&] { node->check(*query_, nullptr, 0); }); };
    // Constants and parameters are not type-checked; other items are.
    EXPECT_EQ(check(in_list(x_, {constant(1), parameter(u"P"), leaf(u"F", string_type(10))})).first, -1);
    // This list differs from the accepted one above only in the string's length qualifier, 0 in
    // place of 10, so that qualifier alone causes the refusal.
    EXPECT_EQ(check(in_list(x_, {constant(1), parameter(u"P"), leaf(u"F", string_type(0))})),
              std::make_pair(33, core::wstring(u"M5032")));
    // The same string type is refused as the tested value too, even though the only item is a
    // constant, which is itself exempt from the type check.
    EXPECT_EQ(check(in_list(leaf(u"S", string_type(0)), {constant(1)})).first, 33);
    // A composite tested value takes constants, parameters and composite items of its type.
    ExprNodeRef ref(new CompositeLeaf(u"L", 2));
    EXPECT_EQ(check(in_list(ref, {constant(1), parameter(u"P"), ExprNodeRef(new CompositeLeaf(u"A", 2))})).first, -1);
    // The reverse mismatch: the tested value has parts, and the plain numeric item has none to
    // pair with them.
    EXPECT_EQ(check(in_list(ref, {x_})).first, 33);
    // Next to a composite item, a tested value that gives no parts is refused.
    EXPECT_EQ(check(in_list(x_, {ExprNodeRef(new CompositeLeaf(u"A", 2))})).first, 33);
}

// A composite value cannot be written as one operand of IN, so each item becomes a group of
// equalities joined by AND, and the groups are joined by OR. Part 0 meets part 0 and part 1 meets
// part 1, in the order the leaves give them.
TEST_F(InNodesTest, CompositeValuesArePairedPartByPart) {
    ExprNodeRef node = in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)),
                               {ExprNodeRef(new CompositeLeaf(u"A", 2)), ExprNodeRef(new CompositeLeaf(u"B", 2))});
    EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0), u"((L0 = A0 AND L1 = A1) OR (L0 = B0 AND L1 = B1))");
    // Parts that do not line up are never written as an empty group.
    ExprNodeRef uneven = in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)), {ExprNodeRef(new CompositeLeaf(u"A", 3))});
    // No check runs first, so the writing itself has to notice 2 parts against 3 and refuse them
    // with code 33.
    EXPECT_EQ(select_error([&] { uneven->emitSql(usageCondition, nullptr, false, 0); }).first, 33);
    // The empty list is settled before any pairing, so a composite tested value gives the same
    // FALSE as a plain one.
    EXPECT_EQ(in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)), {})->emitSql(usageCondition, nullptr, false, 0),
              u" FALSE ");
}

TEST_F(InNodesTest, AListParameterWritesItsValuesOnlyInAList) {
    auto list = core::make_value_list();
    for (int32_t value : {1, 2, 3}) list->add(core::value_list_item(core::Value(value)));
    // The parameter holds the whole list as one value, yet the single item in the IN below is
    // written as three values, 1, 2 and 3.
    query_->setParameter(u"P", core::Value(list));
    ExprNodeRef in = in_list(x_, {parameter(u"P")});
    ASSERT_EQ(select_error([&] { in->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(in->emitSql(usageCondition, nullptr, false, 0), u"T.X IN (1, 2, 3)");
    ExprNodeRef equal = binary<EqualNode>(leaf(u"X", core::TypeDomainPattern(core::type_id_number)), parameter(u"P"));
    // A list is no value to compare with: refused when checked, and when written all the same.
    EXPECT_EQ(select_error([&] { equal->check(*query_, nullptr, 0); }).first, 33);
    // The two stages refuse with different codes, 33 from the check and 7 from the writing, so a
    // caller that skips the check still gets no SQL.
    EXPECT_EQ(select_error([&] { equal->emitSql(usageCondition, nullptr, false, 0); }),
              std::make_pair(7, core::wstring(u"M4975")));
}

// Splits a number n into the parts 1 and n, as the target of a reference column does.
class KindAndValue final : public core::Implements<IPresentationTarget> {
public:
    void presentationValue(core::Value& out, const std::vector<core::Value>&) override { out = core::Value(); }
    // The order of the parts matters: for 5 the result is 1 and 5, and these are matched by
    // position with the Kind and Value columns of the test below.
    void splitValue(std::vector<core::Value>& out, const core::Value& value) override { out = {core::Value(1), value}; }
};

TEST_F(InNodesTest, AConstantIsSplitByTheReferenceColumnOfTheItems) {
    using korvane::testing::column_setup;
    using korvane::testing::make_composite_value;
    using korvane::testing::make_data_column;
    const core::TypeDomainPattern number(core::type_id_number);
    // Kind comes before Value, the same order in which splitValue gives its parts; swapped columns
    // would compare 5 with AmountKind.
    const ColumnList parts = {make_data_column(column_setup(u"Kind", u"", u"AmountKind", number)),
                              make_data_column(column_setup(u"Value", u"", u"AmountValue", number))};
    core::InterfacePtr<KindAndValue> target(new KindAndValue());
    auto table = korvane::testing::make_table_with_columns(
        u"B", u"B", {},
        {make_composite_value(column_setup(u"Amount", u"", u"Amount", number), parts, target.get()),
         make_composite_value(column_setup(u"Untargeted", u"", u"Untargeted", number), parts)});
    // The same table is added twice under different aliases, which lets the expected SQL show that
    // each item's parts are written with the alias of its own source.
    fixtures::Tables::addSource(*query_, u"B1", table, u"Q_000_T_001");
    fixtures::Tables::addSource(*query_, u"B2", table, u"Q_000_T_002");
    const auto field = [](const char16_t* name) { return ExprNodeRef(new FieldRefNode(name)); };

    // The constant is the tested value here and the columns are the items, so the constant must be
    // split by what the items are. The 5 turns into 1 and 5, and that pair is compared anew with
    // each column.
    ExprNodeRef node = in_list(constant(5), {field(u"B1.Amount"), field(u"B2.Amount")});
    ASSERT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0),
              u"((1 = Q_000_T_001.AmountKind AND 5 = Q_000_T_001.AmountValue) OR "
              u"(1 = Q_000_T_002.AmountKind AND 5 = Q_000_T_002.AmountValue))");
    // Without a target the column leaves the constant whole: one part against two is refused.
    ExprNodeRef uneven = in_list(constant(5), {field(u"B1.Untargeted")});
    // The check passes because the types agree, both being numbers; the uneven number of parts
    // shows only when the SQL is written.
    ASSERT_EQ(select_error([&] { uneven->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(select_error([&] { uneven->emitSql(usageCondition, nullptr, false, 0); }).first, 33);
    // A constant of another type than the items' is refused when checked.
    EXPECT_EQ(select_error([&] { in_list(constant(u"5"), {field(u"B1.Amount")})->check(*query_, nullptr, 0); }).first,
              33);
}

TEST_F(InNodesTest, ListUsage) {
    ExprNodeRef node = in_list(x_, {constant(1)});
    // A condition in a select list is reported by a false result, whereas an operand that cannot
    // be used here, as in the refusing list below, raises an error.
    EXPECT_FALSE(node->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(node->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(node->checkUsage(usageHaving, *query_));
    ExprNodeRef refusing = in_list(ExprNodeRef(new NoValueLeaf()), {constant(1)});
    EXPECT_EQ(select_error([&] { refusing->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"IN\"")));
    // The operator's name in the message follows the current language, so the same node now
    // reports В instead of IN.
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { refusing->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"В\"")));
}

TEST_F(InNodesTest, SubqueryColumnChecks) {
    // A reference to the nested query's own items, so each change below is seen by the node
    // already built on that query. The full check has to come before those changes, while the
    // query still has one numeric item.
    auto& items = nested_->selectItems();
    items.push_back(std::make_shared<QueryField>(leaf(u"A", core::TypeDomainPattern(core::type_id_number))));
    ExprNodeRef node(new InSubqueryNode(x_.get(), nested_.get()));
    auto* in = static_cast<InSubqueryNode*>(node.get());
    // Two separate rules are tested: checkSelectItems looks at how many items the nested query
    // gives, checkColumn at whether the type of its column fits the tested value.
    EXPECT_EQ(select_error([&] { in->subquery()->checkSelectItems(); }).first, -1);
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }).first, -1);
    EXPECT_EQ(in->subquery()->operandCount(), 1);
    // The nested query of one item compiles through the compile driver.
    EXPECT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);

    // One of the two types would fit X, but a column of more than one type is refused as such,
    // with code 60 and not the mismatch code 33 used for the string below.
    items[0]->node = leaf(u"A", core::TypeDomainPattern({core::type_id_number, core::type_id_string}));
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }), std::make_pair(60, core::wstring(u"M561")));
    items[0]->node = leaf(u"A", string_type(0));
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }).first, 33);
    items.push_back(std::make_shared<QueryField>(leaf(u"B", core::TypeDomainPattern(core::type_id_number))));
    // The second item is numeric and would fit X by itself, so code 36 is due to the number of
    // items alone.
    EXPECT_EQ(select_error([&] { in->subquery()->checkSelectItems(); }), std::make_pair(36, core::wstring(u"M5039")));
}

TEST_F(InNodesTest, SubqueryShapes) {
    ExprNodeRef node(new InSubqueryNode(x_.get(), nested_.get()));
    auto* in = static_cast<InSubqueryNode*>(node.get());
    EXPECT_FALSE(node->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(node->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(node->resultType().isSingle(core::type_id_boolean));
    EXPECT_EQ(in->subquery()->dependenceOn(nullptr), 2);
    EXPECT_TRUE(in->subquery()->asValue().query<IQuerySubqueryExpression>());
    ExprNodeRef copy = node->clone();
    auto* copied = static_cast<InSubqueryNode*>(copy.get());
    // A clone copies the tested operand but keeps pointing to the same nested translator, so a
    // change to the nested query shows in both nodes.
    EXPECT_NE(copied->operand(0), node->operand(0));
    EXPECT_EQ(copied->subquery()->nested(), nested_.get());
    EXPECT_TRUE(ExprNode::isEqual(node.get(), copy.get(), nullptr, nullptr));
    // A subquery node without a nested query writes an empty string and does not fail.
    EXPECT_EQ(SubqueryNode(nullptr).emitSql(usageCondition, nullptr, false, 0), u"");
}

}  // namespace
}  // namespace korvane::query
