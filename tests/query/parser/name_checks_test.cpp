// The name and usage checks over field references of the data-access descriptors: aggregates over
// nested and plain fields, grouping, DISTINCT items, and select items over nested tables.
#include <gtest/gtest.h>

#include "query/field_fixtures.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/operand_parser_stub.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using namespace korvane::query::testing;

// The tests check field references against described tables: Doc has a plain Number field and two
// nested tables, Items and Services. They add select, group, order or condition expressions to a
// translator and run one check or pass, reading the result as an error number or as a changed
// node. Fields of a nested table are the common thread: they may not be mixed with plain ones
// under aggregates, need their own grouping, and are wrapped into column sets. The last fixture
// parses argument lists through a stub operand parser.
class NameChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        services_ = korvane::testing::make_nested_table(
            column_setup(u"Services", u"Услуги", u"Services", {}),
            {make_data_column(
                column_setup(u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number)))});
        doc_ = korvane::testing::make_table_with_columns(
            u"Doc", u"Док", {},
            {make_data_column(
                 column_setup(u"Number", u"Номер", u"Number", core::TypeDomainPattern(core::type_id_number))),
             tables_.items, services_});
        query_ = tables_.translator();
        // The source has no alias, so fields are written from the table name, as in Doc.Number.
        Tables::addSource(*query_, u"", doc_);
    }
    ExprNodeRef fieldRef(const core::wstring& name) {
        ExprNodeRef node(new FieldRefNode(name));
        // The check runs against the sources query_ has at this moment, so a source has to be
        // added before a field of it is asked for.
        node->check(*query_, nullptr, 0);
        return node;
    }
    ExprNodeRef sum(const ExprNodeRef& operand) { return ExprNodeRef(new StandInAggregate(operand.get())); }
    // The returned item is the one in the select list, so a test can see its node change when a
    // pass replaces it.
    std::shared_ptr<QueryField> select(ExprNodeRef node, core::wstring alias = {}) {
        auto item = field(std::move(node), std::move(alias));
        query_->selectItems().push_back(item);
        return item;
    }

    Tables tables_;
    core::InterfacePtr<IColumn> services_;
    core::InterfacePtr<ITableSource> doc_;
    core::InterfacePtr<QueryTranslator> query_;
};

TEST_F(NameChecksTest, AggregatesMayNotMixNestedAndPlainFields) {
    select(sum(fieldRef(u"Doc.Items.Qty")));
    select(sum(fieldRef(u"Doc.Number")));
    // One aggregate runs over lines of Items and the other over records of Doc, which cannot be
    // combined in one query: error 17.
    EXPECT_EQ(select_error([&] { query_->checkItemFlagsAgree(); }).first, 17);

    query_->selectItems().clear();
    select(sum(fieldRef(u"Doc.Items.Qty")));
    select(fieldRef(u"Doc.Number"));  // outside an aggregate: undetermined
    EXPECT_EQ(select_error([&] { query_->checkItemFlagsAgree(); }).first, -1);
    EXPECT_TRUE(query_->aggregatesNestedRows());

    // Group items are checked together with the select items: the plain aggregate here clashes
    // with the nested one already selected.
    query_->addGroupItem(field(sum(fieldRef(u"Doc.Number"))));
    EXPECT_EQ(select_error([&] { query_->checkItemFlagsAgree(); }).first, 17);

    // within one expression
    ExprNodeRef mixed = binary<AddNode>(fieldRef(u"Doc.Items.Qty"), fieldRef(u"Doc.Number"));
    bool nested = false;
    // Here the clash is inside a single aggregate, whose operand adds a nested field to a plain
    // one.
    EXPECT_EQ(select_error([&] { query_->nestedAggregateKind(sum(mixed).get(), false, nested); }).first, 17);
}

TEST_F(NameChecksTest, FieldsOutsideAggregatesMustBeGrouped) {
    query_->addGroupItem(field(fieldRef(u"Doc.Number")));
    std::vector<ExprNodeRef> accepted;
    EXPECT_EQ(select_error([&] { query_->checkGrouped(fieldRef(u"Doc.Number").get(), accepted); }).first, -1);
    // Qty is not grouped, but inside an aggregate it does not have to be.
    EXPECT_EQ(select_error([&] { query_->checkGrouped(sum(fieldRef(u"Doc.Items.Qty")).get(), accepted); }).first, -1);
    ExprNodeRef plus = binary<AddNode>(fieldRef(u"Doc.Number"), constant(1));
    // The sum is not a group item itself; it passes because its only field, Number, is grouped.
    EXPECT_EQ(select_error([&] { query_->checkGrouped(plus.get(), accepted); }).first, -1);
    // while the records themselves are grouped, a line of a nested table is one value only of a
    // group of its own line
    EXPECT_EQ(select_error([&] { query_->checkGrouped(fieldRef(u"Doc.Items.Qty").get(), accepted); }),
              std::make_pair(6, select_error_text(6, u"Doc.Items.Qty")));

    query_->addGroupItem(field(binary<AddNode>(fieldRef(u"Doc.Number"), constant(2))));
    ExprNodeRef grouped = binary<AddNode>(fieldRef(u"Doc.Number"), constant(2));
    EXPECT_EQ(select_error([&] { query_->checkGrouped(grouped.get(), accepted); }).first, -1);

    // Once Qty is a group item, the reference refused above is accepted.
    query_->addGroupItem(field(fieldRef(u"Doc.Items.Qty")));
    EXPECT_EQ(select_error([&] { query_->checkGrouped(fieldRef(u"Doc.Items.Qty").get(), accepted); }).first, -1);

    auto other = korvane::testing::make_table_with_columns(
        u"Other", u"Другая", {},
        {korvane::testing::make_data_column(korvane::testing::column_setup(
            u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number)))});
    Tables::addSource(*query_, u"O", other, u"Q_000_T_002");
    // A plain field of another source needs grouping as well, and the error quotes it as written
    // in the query, alias included.
    EXPECT_EQ(select_error([&] { query_->checkGrouped(fieldRef(u"O.Price").get(), accepted); }),
              std::make_pair(6, select_error_text(6, u"O.Price")));
}

TEST_F(NameChecksTest, DistinctItemsMustCompare) {
    // distinct() gives access to the flag itself; the check of item types depends on it, as the
    // last lines show.
    query_->distinct() = true;
    select(fieldRef(u"Doc.Number"), u"Number");
    EXPECT_EQ(select_error([&] { query_->checkSimpleTypeItems(); }).first, -1);
    select(leaf(u"Note", string_type(0)), u"Note");
    // The number in the first item passes; the text item is refused, and the error names it by its
    // alias.
    EXPECT_EQ(select_error([&] { query_->checkSimpleTypeItems(); }),
              std::make_pair(63, select_error_text(63, u"Note")));
    query_->selectItems().clear();
    select(ExprNodeRef(new ColumnSetNode(u"Doc")));
    // A whole column set has its own error number, apart from that of a single item that cannot be
    // compared.
    EXPECT_EQ(select_error([&] { query_->checkSimpleTypeItems(); }).first, 62);
    query_->distinct() = false;
    // The same column set is accepted once DISTINCT is off.
    EXPECT_EQ(select_error([&] { query_->checkSimpleTypeItems(); }).first, -1);
}

TEST_F(NameChecksTest, AUnionPartIsCheckedWhenItsHeadLacksAll) {
    auto head = tables_.translator();
    auto part = tables_.translator();
    head->addUnionPart(part.get(), false);
    // The part is not DISTINCT itself. It is checked because it is marked as a union part and its
    // head joined it without ALL, so its rows have to be compared.
    part->unionPartFlag() = true;
    part->selectItems().push_back(field(leaf(u"Note", string_type(0)), u"Note"));
    EXPECT_EQ(select_error([&] { part->checkSimpleTypeItems(); }).first, 63);
    auto allHead = tables_.translator();
    auto allPart = tables_.translator();
    // The same item joined with ALL passes, since duplicates are kept and nothing is compared.
    allHead->addUnionPart(allPart.get(), true);
    allPart->unionPartFlag() = true;
    allPart->selectItems().push_back(field(leaf(u"Note", string_type(0)), u"Note"));
    EXPECT_EQ(select_error([&] { allPart->checkSimpleTypeItems(); }).first, -1);
}

TEST_F(NameChecksTest, NestedTableItemsBecomeColumnSets) {
    auto qty = select(fieldRef(u"Doc.Items.Qty"));
    auto price = select(fieldRef(u"Doc.Items.Price"));
    auto number = select(fieldRef(u"Doc.Number"));
    // The address is kept to show that a plain field's node is not replaced at all, not even by an
    // equal one.
    ExprNode* plain = number->node.get();
    query_->resolveSelectNames();
    for (const auto& item : {qty, price}) {
        ASSERT_EQ(item->node->kindId(), node_kind::column_set);
        EXPECT_EQ(item->node->name(), u"Doc.Items");
        // Two fields of the same nested table stay two items, each with a column set of one
        // column.
        EXPECT_EQ(item->node->operandCount(), 1);
    }
    EXPECT_EQ(number->node.get(), plain);
}

TEST_F(NameChecksTest, OrderingItemsOfEveryListBecomeColumnSets) {
    auto grouped = field(fieldRef(u"Doc.Items.Qty"));
    auto ordered = field(fieldRef(u"Doc.Items.Price"));
    auto plain = field(fieldRef(u"Doc.Number"));
    ExprNode* plainNode = plain->node.get();
    query_->orderItems() = {order_entry(ordered)};
    // The lists of ordering items for groupings are kept by number and are converted along with
    // the main ordering.
    query_->groupingOrderItems()[1] = {order_entry(grouped, true), order_entry(plain)};
    query_->resolveSelectNames();
    for (const auto& item : {grouped, ordered}) {
        ASSERT_EQ(item->node->kindId(), node_kind::column_set);
        EXPECT_EQ(item->node->name(), u"Doc.Items");
        EXPECT_EQ(item->node->operandCount(), 1);
    }
    EXPECT_EQ(plain->node.get(), plainNode);
    // A second run leaves the column sets as they are.
    ExprNode* set = grouped->node.get();
    // Resolving again must not wrap a column set in another one; a new wrapper would show as a
    // different address.
    query_->resolveSelectNames();
    EXPECT_EQ(grouped->node.get(), set);

    // Ordering items follow the same rule as select items: one expression may not draw on two
    // nested tables.
    query_->groupingOrderItems()[2] = {
        order_entry(field(binary<MultiplyNode>(fieldRef(u"Doc.Items.Price"), fieldRef(u"Doc.Services.Price"))))};
    EXPECT_EQ(select_error([&] { query_->resolveSelectNames(); }).first, 16);
}

TEST_F(NameChecksTest, EveryColumnOfANestedTableIsNamedAtItsOwnIndex) {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    const core::TypeDomainPattern number(core::type_id_number);
    // Four kinds of column: a plain one, a composite whose only part is unnamed, a composite with
    // a named part, and a plain one whose second name is empty.
    auto lines = korvane::testing::make_nested_table(
        column_setup(u"Lines", u"Строки", u"Lines", {}),
        {make_data_column(column_setup(u"Qty", u"Количество", u"Qty", number)),
         korvane::testing::make_composite_value(column_setup(u"Kind", u"Вид", u"Kind", number),
                                                {make_data_column(column_setup(u"", u"", u"KindPart", number))}),
         korvane::testing::make_composite_value(
             column_setup(u"Sum", u"Сумма", u"Sum", number),
             {make_data_column(column_setup(u"", u"", u"SumKind", number)),
              make_data_column(column_setup(u"Value", u"Значение", u"SumValue", number))}),
         make_data_column(column_setup(u"Price", u"", u"Price", number))});
    // The interface reference is a temporary, so this raw pointer stays usable only because lines
    // holds the object until the end of the test.
    auto* nested = static_cast<ICompositeColumn*>(core::query_interface<ICompositeColumn>(lines.get()).get());
    struct Case {
        bool allColumns;
        std::vector<core::wstring> names;
    };
    const Case cases[] = {
        // a composite field with a named part is left out; one whose parts are all unnamed stays
        {false, {u"Qty", u"Kind", u"Price"}},
        {true, {u"Qty", u"Kind", u"Sum", u"Price"}},
    };
    for (const Case& c : cases) {
        ColumnSetNode set(0, nested);
        query_->addNestedTableColumns(set, nested, c.allColumns);
        std::vector<core::wstring> names;
        // Names are asked for by position within the set. With Sum left out, position 2 has to
        // give Price, although Price is the fourth column of the table.
        for (int32_t i = 0; i < set.operandCount(); ++i) names.push_back(set.columnName(i));
        EXPECT_EQ(names, c.names) << c.allColumns;
    }
}

TEST_F(NameChecksTest, OneExpressionOverTwoNestedTables) {
    select(binary<MultiplyNode>(fieldRef(u"Doc.Items.Price"), fieldRef(u"Doc.Services.Price")));
    // Items and Services are separate lists of lines under one record, so a product of their
    // fields has no single nested table to be wrapped into: error 16.
    EXPECT_EQ(select_error([&] { query_->resolveSelectNames(); }).first, 16);
}

TEST_F(NameChecksTest, ASourceNameEndingInANestedTableBindsItsTable) {
    auto query = tables_.translator();
    query->reset();
    auto source = std::make_shared<QuerySource>(u"T.Items", u"I", true);
    query->sources().push_back(source);
    // The name T.Items is split: the source is bound to table T, with Items noted as its nested
    // table.
    query->bindSourceTables();
    EXPECT_EQ(source->table.get(), tables_.t.get());
    ASSERT_TRUE(source->nestedTable);
    EXPECT_EQ(source->sqlText, u"TT.Items");  // the engine SQL names of the table and its nested table
    EXPECT_EQ(source->sqlAlias, u"Q_000_T_001");
    // FOR UPDATE OF may not name a nested table
    query->lockedSources().push_back(std::make_shared<QuerySource>(u"T.Items", u"", false));
    EXPECT_EQ(select_error([&] { query->bindSourceTables(); }).first, 52);
}

TEST_F(NameChecksTest, AStandaloneConditionOverANestedTableBecomesItsColumnSet) {
    // compileCondition reads its text through the operand parser, so the stub has to be in place
    // first.
    query_->setOperandParser(std::make_shared<OperandParserStub>());
    core::Value plain = query_->compileCondition(u"x > 1", true, 2);
    EXPECT_EQ(plain.getObject<IQueryExpression>()->text(0, 0), u"x > 1");
    // With the flag true, a condition on a nested field is wrapped into that table's column set
    // and printed as Doc.Items.( ... ). The plain condition above has nothing to wrap, and with
    // false below the same text stays bare.
    core::Value wrapped = query_->compileCondition(u"Doc.Items.Qty > 1", true, 2);
    EXPECT_EQ(wrapped.getObject<IQueryExpression>()->text(0, 0), u"Doc.Items.(Doc.Items.Qty > 1)");
    core::Value unwrapped = query_->compileCondition(u"Doc.Items.Qty > 1", false, 2);
    EXPECT_EQ(unwrapped.getObject<IQueryExpression>()->text(0, 0), u"Doc.Items.Qty > 1");
    EXPECT_EQ(select_error([&] { query_->compileCondition(u"Doc.Items.Qty > Doc.Services.Price", true, 2); }).first,
              16);
}

// Argument lists are parsed from text and compared by shape, a compact notation that makes empty
// arguments and nesting visible.
class ArgumentListTest : public ::testing::Test {
protected:
    void SetUp() override { query_->setOperandParser(std::make_shared<OperandParserStub>()); }
    std::string list(core::wstring text, bool allowEmpty, bool nested = false) {
        // The lexer is given a pointer into the text, so the text is kept in a member that
        // outlasts the parse.
        text_ = std::move(text);
        query_->lexer().reset(text_.c_str());
        query_->readToken(keywordDictionary);  // the "(" the list follows
        ExprNodeRef node = query_->parseArgumentList(true, keywordDictionary, allowEmpty, nested);
        // The list ends with the closing bracket as the current token; moving past it is left to
        // the caller.
        EXPECT_EQ(query_->currentToken().id, u')');
        return shape(node.get());
    }
    static std::string shape(ExprNode* node) {
        // An empty argument prints as an underscore, a list as its items in square brackets,
        // recursively, and other nodes as their own text.
        if (node->kindId() == node_kind::empty) return "_";
        if (node->kindId() != node_kind::expr_list) return core::to_utf8(node->print(0, 0));
        std::string text = "[";
        for (int32_t i = 0; i < node->operandCount(); ++i) text += (i ? ", " : "") + shape(node->operand(i));
        return text + "]";
    }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::wstring text_;
};

TEST_F(ArgumentListTest, Arguments) {
    // Empty brackets give a list without arguments, not one empty argument, and so are accepted
    // even where empty arguments are not.
    EXPECT_EQ(list(u"()", false), "[]");
    EXPECT_EQ(list(u"(a, b > 1)", false), "[a, b > 1]");
    EXPECT_EQ(list(u"(,x)", true), "[_, x]");
    // A comma always promises another argument: where empty ones are allowed, one after the last
    // comma adds an empty argument at the end.
    EXPECT_EQ(list(u"(x,)", true), "[x, _]");
    EXPECT_EQ(list(u"(x,,y)", true), "[x, _, y]");
    // With nested set, a bracketed group of arguments becomes a list inside the list.
    EXPECT_EQ(list(u"((a, b), c)", false, true), "[[a, b], c]");
    EXPECT_EQ(select_error([&] { list(u"(,x)", false); }), std::make_pair(2, select_error_text(2, u",")));
    EXPECT_EQ(select_error([&] { list(u"(x,)", false); }), std::make_pair(2, select_error_text(2, u",")));
    // The error quotes the closing bracket that was expected after x, not the y that was found;
    // for a refused empty argument it quotes the comma.
    EXPECT_EQ(select_error([&] { list(u"(x y)", false); }), std::make_pair(2, select_error_text(2, u")")));
}

}  // namespace
}  // namespace korvane::query
