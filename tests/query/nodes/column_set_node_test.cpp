// Expression lists and column sets: their texts, their answers combined over the items, the
// empty table, the binding to nested tables, and their empty values.
#include "query/nodes/column_set_node.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/value_table_interfaces.h"
#include "query/field_fixtures.h"
#include "query/nodes/argument_lists.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"
#include "query/nodes/totals_grouping_view.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using korvane::query::testing::arguments;
using korvane::query::testing::leaf;

// A node whose uniqueFieldOfKind answer is fixed.
class KindAnswer final : public ExprNode {
public:
    explicit KindAnswer(int32_t answer) : answer_(answer) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new KindAnswer(answer_)); }
    const core::GUID& kindId() const override { return node_kind::empty; }
    // Ignores the kind asked for and leaves the out node as it was, so a list built of these shows
    // nothing but how it combines the numbers.
    int32_t uniqueFieldOfKind(int32_t, ExprNodeRef&) override { return answer_; }

private:
    int32_t answer_;
};

// The middle item has no text. The engine SQL drops it together with its separator, giving "T.a,
// T.c", while print keeps its place, giving "a, , c", so positions can still be counted in the
// printed form.
TEST(ExprListNodeTest, TextsLeaveOutEmptyItemsButPrintsKeepThem) {
    const core::TypeDomainPattern number(core::type_id_number);
    ExprNodeRef list = arguments({leaf(u"a", number), ExprNodeRef(new EmptyExprNode()), leaf(u"c", number)});
    EXPECT_EQ(list->emitSql(usageSelect, nullptr, false, 0), u"T.a, T.c");
    EXPECT_EQ(list->print(0, 0), u"a, , c");
    try {
        // The list holds three items, so index 5 must throw; reaching the next statement means it
        // did not.
        list->operand(5);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        // The message is compared exactly, so an implementation that throws the same exception
        // type with another wording fails here.
        EXPECT_STREQ(e.what(), "vector");
    }
    EXPECT_EQ(list->resultType(), core::TypeDomainPattern(core::type_id_value_table));
    ExprNodeRef copy = list->clone();
    // The clone is deep: its items are other objects than the originals, yet the two lists still
    // compare as equal.
    EXPECT_NE(copy->operand(0), list->operand(0));
    EXPECT_TRUE(ExprNode::isEqual(list.get(), copy.get(), nullptr, nullptr));
    // The shorter list shares its first item with the longer one, so a comparison that stopped at
    // the end of the shorter list would wrongly pass.
    EXPECT_FALSE(ExprNode::isEqual(list.get(), arguments({leaf(u"a", number)}).get(), nullptr, nullptr));
}

TEST(ExprListNodeTest, UniqueFieldAnswersCombine) {
    struct Case {
        std::vector<int32_t> answers;
        int32_t expected;
    };
    // A single 1 gives 1 wherever it stands among zeros, two items answering 1 give 2, a 2 from
    // one item carries through, and a list without items answers 0.
    const Case cases[] = {{{0, 1, 0}, 1}, {{1, 1}, 2}, {{0, 2}, 2}, {{}, 0}, {{1, 0}, 1}};
    for (const Case& c : cases) {
        auto* list = new ExprListNode();
        // Holds the list for this pass of the loop; the raw pointer stays in use because append is
        // called on the concrete class.
        ExprNodeRef held(list);
        for (int32_t answer : c.answers) list->append(new KindAnswer(answer));
        ExprNodeRef out;
        EXPECT_EQ(list->uniqueFieldOfKind(0, out), c.expected) << c.answers.size();
    }
}

TEST(ExprListNodeTest, TheEmptyValueIsATableWithAnUnnamedColumnPerItem) {
    ExprNodeRef list =
        arguments({leaf(u"a", core::TypeDomainPattern(core::type_id_number)), leaf(u"b", fixtures::string_type(10))});
    core::TypedValue value;
    list->emptyValue(value);
    auto table = core::query_interface<core::IValueTableBase>(value.value().object().get());
    // Stops the test before a null table is dereferenced, just as the column count is asserted
    // before column 1 is read.
    ASSERT_TRUE(table);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->columnAt(0)->name(0), u"");
    // The column takes its width from the item's type: string_type(10) gives 10.
    EXPECT_EQ(table->columnAt(1)->width(), 10);
}

class ColumnSetTest : public ::testing::Test {
protected:
    // Builds a two-column empty table whose items are undefined constants. Each column gets both a
    // name and an alias, because the tests need to see which of the two a given text uses: the
    // select SQL writes the aliases, printItem writes the names.
    ExprNodeRef emptyTable() {
        auto* set = new ColumnSetNode(ColumnSetNode::EmptyTable{});
        ExprNodeRef held(set);
        set->append(new ConstantNode(core::Value()));
        set->append(new ConstantNode(core::Value()));
        set->setColumnName(0, u"a", true);
        set->setColumnName(1, u"b", true);
        set->setColumnAlias(0, u"Q_000_F_000_N000");
        set->setColumnAlias(1, u"Q_000_F_000_N001");
        return held;
    }
    // The cast is unchecked, so pass only nodes that were created as a ColumnSetNode.
    ColumnSetNode& set(const ExprNodeRef& node) { return static_cast<ColumnSetNode&>(*node); }

    Tables tables_;
};

TEST_F(ColumnSetTest, TheEmptyTable) {
    ExprNodeRef empty = emptyTable();
    // In a select the columns appear by alias. In a condition the items write their own text,
    // which is empty for an undefined constant, so nothing but the separator remains.
    EXPECT_EQ(empty->emitSql(usageSelect, nullptr, false, 0), u"CONSTTABLE.(Q_000_F_000_N000, Q_000_F_000_N001)");
    EXPECT_EQ(empty->emitSql(usageCondition, nullptr, false, 0), u"CONSTTABLE.(, )");
    // The two lists hold one entry per column. With the first flag set, a "NULL, " is written
    // ahead of the table; the calls below clear it.
    EXPECT_EQ(set(empty).emitSelectItem(nullptr, {1, 1}, {0, 0}, true, true),
              u"NULL, CONSTTABLE.(Q_000_F_000_N000, Q_000_F_000_N001)");
    // A first entry of 3 gives the first column three places, all empty and without its alias,
    // while the second column, with entry 1, keeps its alias. That makes four places: three empty
    // ones and Q_000_F_000_N001.
    EXPECT_EQ(set(empty).emitSelectItem(nullptr, {3, 1}, {0, 0}, false, true), u"CONSTTABLE.(, , , Q_000_F_000_N001)");
    // One entry for two columns must throw instead of reading past the end of the list.
    EXPECT_THROW(set(empty).emitSelectItem(nullptr, {1}, {0}, false, true), std::out_of_range);
    EXPECT_EQ(empty->print(0, 0), u"EMPTYTABLE.(, )");
    EXPECT_EQ(empty->print(1, 0), u"ПУСТАЯТАБЛИЦА.(, )");
    EXPECT_EQ(set(empty).printItem(0, 0), u"EMPTYTABLE.(a, b)");
    core::TypedValue value;
    empty->emptyValue(value);
    auto table = core::query_interface<core::IValueTableBase>(value.value().object().get());
    ASSERT_TRUE(table);
    // Names given with setColumnName reach the empty value, unlike the columns of a plain
    // expression list, which stay unnamed.
    EXPECT_EQ(table->columnAt(1)->name(0), u"b");
}

TEST_F(ColumnSetTest, ANestedTableOfASource) {
    auto query = tables_.translator();
    Tables::addSource(*query, u"T", tables_.t);
    ExprNodeRef columns(new ColumnSetNode(u"T.Items"));
    // The set starts with nothing but its path; check resolves T to the source and fills in the
    // columns. The operand count and the alias set later depend on this having run.
    columns->check(*query, nullptr, 0);
    ASSERT_EQ(columns->operandCount(), 2) << "the nested table's columns";
    EXPECT_EQ(columns->emitSql(usageGroup, nullptr, false, 0),
              u"Q_000_T_001.Items.(Q_000_T_001.Items.Qty, Q_000_T_001.Items.Price)");
    set(columns).setColumnAlias(0, u"C0");
    // The alias follows the one column that has it; Price, which has none, is written as a bare
    // path.
    EXPECT_EQ(set(columns).emitSelectItem(query.get(), {1, 1}, {0, 0}, false, true),
              u"Q_000_T_001.Items.(Q_000_T_001.Items.Qty C0, Q_000_T_001.Items.Price)");
    EXPECT_EQ(columns->print(0, 0), u"T.Items.(T.Items.Qty, T.Items.Price)");
    EXPECT_FALSE(columns->checkUsage(usageCondition, *query));
    EXPECT_TRUE(columns->checkUsage(usageSelect, *query));

    // A nested table without columns.
    auto bare = korvane::testing::make_nested_table(korvane::testing::column_setup(u"Bare", u"", u"Bare", {}), {});
    // The holder has no columns of its own and one nested table that is empty too, so check finds
    // nothing to list and both texts fall back to a star.
    auto holder = korvane::testing::make_table_with_columns(u"H", u"H", {}, {bare});
    Tables::addSource(*query, u"H", holder, u"Q_000_T_002");
    ExprNodeRef star(new ColumnSetNode(u"H.Bare"));
    star->check(*query, nullptr, 0);
    EXPECT_EQ(star->emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_002.Bare.*");
    EXPECT_EQ(star->print(0, 0), u"H.Bare.*");
}

TEST_F(ColumnSetTest, CloneSharesTheBaseAndTheHeaderCopyClonesIt) {
    ExprNodeRef base(new FieldRefNode(u"T.Ref"));
    // The typed null picks the constructor overload; a bare nullptr would not say which one is
    // meant.
    ExprNodeRef columns(new ColumnSetNode(base.get(), static_cast<ICompositeColumn*>(nullptr), nullptr));
    set(columns).append(new FieldRefNode(u"Qty"));
    ExprNodeRef copy = columns->clone();
    // The clone points at the very same base node, so a change made inside that node would show in
    // both sets. A header copy gets an equal base of its own and leaves the columns behind.
    EXPECT_EQ(set(copy).baseExpr().get(), base.get());
    EXPECT_EQ(copy->operandCount(), 1);
    ExprNodeRef header = set(columns).headerCopy();
    EXPECT_NE(set(header).baseExpr().get(), base.get());
    EXPECT_TRUE(ExprNode::isEqual(set(header).baseExpr().get(), base.get(), nullptr, nullptr));
    EXPECT_EQ(header->operandCount(), 0);
    // The copy's column belongs to the copy.
    EXPECT_EQ(static_cast<FieldRefNode*>(copy->operand(0))->columnSet(), &set(copy));
}

TEST_F(ColumnSetTest, ACloneIsCheckedAgainAfterTheSetItWasCopiedFromIsGone) {
    auto query = tables_.translator();
    Tables::addSource(*query, u"T", tables_.t);
    ExprNodeRef columns(new ColumnSetNode(u"T.Items"));
    set(columns).append(new FieldRefNode(u"Qty"));
    columns->check(*query, nullptr, 0);
    // The clone is taken after check, so it is made from columns already bound within the first
    // set. That set is then released before the copy is checked, so the second check must not lean
    // on anything the first set owned.
    ExprNodeRef copy = columns->clone();
    columns = ExprNodeRef();  // the set copied from goes; its columns let go of it
    copy->check(*query, nullptr, 0);
    // Just Qty is written: a set that was given a column explicitly is not filled up with the rest
    // of the nested table.
    EXPECT_EQ(copy->emitSql(usageGroup, nullptr, false, 0), u"Q_000_T_001.Items.(Q_000_T_001.Items.Qty)");
}

TEST(TotalsGroupingViewTest, ReportsTheItem) {
    ParsedItem item;
    item.name = u"Goods";
    item.aliasGiven = true;
    item.hierarchy = true;
    item.elementTotals = true;
    item.boundIndex = 1;
    item.expression = leaf(u"g", core::TypeDomainPattern(core::type_id_number));
    item.periodKind() = 6;
    item.periodsEnd = leaf(u"e", core::TypeDomainPattern(core::type_id_date));
    // The second argument is the number of visible items. Index 1 lies within two of them and is
    // reported as it is; with one visible item the same index falls outside, and the answer is -1.
    auto view = make_totals_grouping_view(item, 2);
    EXPECT_EQ(view->selectIndex(), 1);
    EXPECT_EQ(make_totals_grouping_view(item, 1)->selectIndex(), -1) << "not a visible item";
    EXPECT_EQ(view->reserved(), -1);
    core::InterfacePtr<IQueryExpression> expression;
    IQueryExpression* answered = view->expression(expression);
    // The expression is handed back twice, as the return value and through the out pointer, and
    // both must be the same object.
    EXPECT_EQ(answered, expression.get());
    EXPECT_EQ(expression->text(0, 0), u"g");
    EXPECT_TRUE(view->groupsByValues());
    EXPECT_TRUE(view->hierarchy());
    EXPECT_FALSE(view->overall());
    ITotalsGroupingView::Periods periods;
    ASSERT_TRUE(view->periods(periods));
    // The item was given an end but no start, so the start stays null although periods() succeeds.
    EXPECT_FALSE(periods.begin);
    EXPECT_EQ(periods.end->text(0, 0), u"e");
    EXPECT_EQ(periods.period, 6);
    core::wstring name;
    EXPECT_TRUE(view->name(name));
    EXPECT_EQ(name, u"Goods");
    EXPECT_TRUE(view.query<ITotalsGroupingView>());
    core::InterfacePtr<core::IUnknown> second;
    EXPECT_GE(view->queryInterface(ITotalsGroupingView::second_iid, second.putVoid()), 0);
    // Kind 0 turns the periods off even though the end expression is still set; the kind decides,
    // not the presence of the bounds.
    item.periodKind() = 0;
    EXPECT_FALSE(make_totals_grouping_view(item, 2)->periods(periods));
}

}  // namespace
}  // namespace korvane::query
