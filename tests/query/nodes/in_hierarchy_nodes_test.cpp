// IN HIERARCHY: the closure statements run on a recording database component, the SQL written,
// the checks and the closure's life of one statement build.
#include "query/nodes/in_hierarchy_nodes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "fakes/fake_metadata.h"
#include "fakes/fake_restructure.h"
#include "fakes/fake_select_database.h"
#include "platform/core/value_array.h"
#include "query/field_fixtures.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;
using korvane::testing::column_setup;
using korvane::testing::make_data_column;

const core::GUID group_type = core::make_guid("{5B000000-0000-0000-0000-000000000001}");
const core::GUID flat_type = core::make_guid("{5B000000-0000-0000-0000-000000000002}");
const core::GUID owner_type = core::make_guid("{5B000000-0000-0000-0000-000000000003}");
const core::GUID pair_type = core::make_guid("{5B000000-0000-0000-0000-000000000004}");

// An infobase whose database component is the recording one.
using ClosureInfoBase = korvane::testing::SelectDatabaseInfoBase;

// A hierarchical table G (key K, main column M), a table F without a main column and a table
// O of objects whose Group is a G and whose Kind is an F or a G, with a nested table Lines of
// one column, a G.
class InHierarchyTest : public test_support::StartedModuleTest {
protected:
    // The base fixture starts first, because the columns and tables below are built on the started
    // module; TearDown undoes this in the opposite order. Each type is registered in the context
    // with its table, which is how a closure gets from the type of the tested column to the tables
    // it must read.
    void SetUp() override {
        StartedModuleTest::SetUp();
        auto key = make_data_column(column_setup(u"Ref", u"Ссылка", u"K", core::TypeDomainPattern(group_type)));
        auto parent = make_data_column(column_setup(u"Parent", u"Родитель", u"M", core::TypeDomainPattern(group_type)));
        groups_ = korvane::testing::make_table_with_columns(u"G", u"G", group_type, {key, parent}, key.get());
        // Passing the parent column here makes it the main column of G, the one written as M in
        // the closure SQL. F gets no such call, so its rows can only match by their own key and it
        // never takes part in a step.
        korvane::testing::set_field_list(groups_.get(), parent.get(), {key, parent});
        auto flatKey = make_data_column(column_setup(u"Ref", u"Ссылка", u"FK", core::TypeDomainPattern(flat_type)));
        flat_ = korvane::testing::make_table_with_columns(u"F", u"F", flat_type, {flatKey}, flatKey.get());
        group_ = make_data_column(column_setup(u"Group", u"Группа", u"OGroup", core::TypeDomainPattern(group_type)));
        // Two types on one column make a closure over Kind span both G and F, while Group above
        // leads to G alone.
        kind_ =
            make_data_column(column_setup(u"Kind", u"Вид", u"OKind", core::TypeDomainPattern({group_type, flat_type})));
        amount_ = make_data_column(
            column_setup(u"Amount", u"Сумма", u"OAmount", core::TypeDomainPattern(core::type_id_number)));
        auto lines = korvane::testing::make_nested_table(
            column_setup(u"Lines", u"Строки", u"Lines", {}),
            {make_data_column(column_setup(u"Group", u"Группа", u"LGroup", core::TypeDomainPattern(group_type)))});
        // The nested table Lines is passed as a column of O, so a query reaches its single column
        // through O.Lines, and that column is written as Lines.LGroup after the alias of O.
        objects_ = korvane::testing::make_table_with_columns(u"O", u"O", owner_type, {group_, kind_, amount_, lines});
        context_ = core::InterfacePtr<fixtures::FakeQueryContext>(new fixtures::FakeQueryContext());
        context_->add(group_type, groups_);
        context_->add(flat_type, flat_);
        context_->add(owner_type, objects_);

        infobase_ = core::InterfacePtr<ClosureInfoBase>(new ClosureInfoBase());
        // The lambda answers each recorded statement with a row count. It reads steps_ and
        // initial_ at the time of the call, so a test may set them after SetUp, as long as it does
        // so before the SQL is written.
        infobase_->db = core::InterfacePtr<korvane::testing::FakeSelectDatabase>(
            new korvane::testing::FakeSelectDatabase([this](const core::wstring& text) {
                if (text.starts_with(u"INSERT")) {
                    // With nothing left in steps_ an INSERT reports 0 rows, which ends the
                    // closure. A test that leaves steps_ alone therefore sees one initial
                    // statement and one INSERT, and the loop cannot run on forever.
                    const int32_t count = steps_.empty() ? 0 : steps_.front();
                    if (!steps_.empty()) steps_.pop_front();
                    return korvane::testing::nested_count_batch(count);
                }
                // Anything but an INSERT is taken for the initial SELECT ... INTO, whose batch
                // reports the fixed count in initial_.
                return korvane::testing::count_batch(initial_);
            }));
        query_ = QueryTranslator::newTranslator();
        // The translator needs both: the context resolves types to tables, and the infobase
        // supplies the database on which the closure statements run while the SQL is being
        // written.
        query_->setContext(static_cast<IQueryContext*>(context_.get()));
        query_->setInfoBase(infobase_.get());
    }
    void TearDown() override {
        // The source, the translator and the interfaces are let go before the base fixture stops
        // the module, so no object made in SetUp is still held by the fixture at that point.
        source_.reset();
        query_ = nullptr;
        infobase_ = nullptr;
        context_ = nullptr;
        groups_ = flat_ = objects_ = nullptr;
        group_ = kind_ = amount_ = nullptr;
        StartedModuleTest::TearDown();
    }

    // A field of O, named as written.
    ExprNodeRef field(IColumn* column) {
        // O is added once and then reused, so two fields in one expression share a source and both
        // are written with the alias Q_000_T_001.
        if (!source_) source_ = fixtures::Tables::addSource(*query_, u"O", objects_);
        return ExprNodeRef(new FieldRefNode(u"O." + column->name(0)));
    }
    ExprNodeRef inHierarchy(ExprNodeRef tested, std::vector<ExprNodeRef> items) {
        // The holder takes its reference to the new node before the items are appended. The raw
        // pointer is kept only to reach the right operand, which the node itself creates as an
        // expression list.
        auto* node = new InHierarchyListNode(tested.get());
        ExprNodeRef holder(node);
        for (const ExprNodeRef& item : items) static_cast<ExprListNode*>(node->right())->append(item.get());
        return holder;
    }
    // Returned by reference, so a test can clear the record between cases as well as read it.
    std::vector<core::wstring>& statements() { return infobase_->db->statements; }
    // A nested statement selecting G.Ref.
    core::InterfacePtr<QueryTranslator> groupReferences() {
        // The nested translator shares the context and the infobase of the outer one but has its
        // own sources, so G here does not mix with O in query_.
        auto nested = QueryTranslator::newTranslator();
        nested->setContext(static_cast<IQueryContext*>(context_.get()));
        nested->setInfoBase(infobase_.get());
        fixtures::Tables::addSource(*nested, u"G", groups_);
        nested->selectItems().push_back(std::make_shared<QueryField>(ExprNodeRef(new FieldRefNode(u"G.Ref"))));
        // The item is pushed by hand and not by a parser, so the number of visible items has to be
        // set to match it.
        nested->visibleItemCount() = 1;
        return nested;
    }

    core::InterfacePtr<ITableSource> groups_, flat_, objects_;
    core::InterfacePtr<IColumn> group_, kind_, amount_;
    core::InterfacePtr<fixtures::FakeQueryContext> context_;
    core::InterfacePtr<ClosureInfoBase> infobase_;
    core::InterfacePtr<QueryTranslator> query_;
    std::shared_ptr<QuerySource> source_;
    // Row count reported for the initial statement. It is above zero, so the closure goes on to
    // try at least one step.
    int32_t initial_ = 3;
    // Row counts reported for successive INSERT steps, taken from the front. For example {2, 1, 0}
    // lets two steps add rows and makes the third the last one.
    std::deque<int32_t> steps_;
};

// Cuts out the closure table name: "#T" and 32 more characters, 34 in all. It gives an empty
// string when there is no name and a shorter one when the text ends early, so callers check the
// size before they build expected text from it.
core::wstring table_of(const core::wstring& sql) {
    const size_t at = sql.find(u"#T");
    return at == core::wstring::npos ? core::wstring() : sql.substr(at, 34);
}

TEST_F(InHierarchyTest, TheClosureRunsLevelByLevelUntilAStepAddsNothing) {
    query_->setParameter(u"Group", core::Value(5));
    // The steps report 2, 1 and 0 rows. The first two ask for another step and the third stops the
    // loop, which gives the three equal INSERTs expected after the initial statement.
    steps_ = {2, 1, 0};
    ExprNodeRef node = inHierarchy(field(group_.get()), {parameter(u"Group")});
    node->check(*query_, nullptr, 0);
    // Writing the condition is what runs the closure: the statements are recorded during this
    // call, and the SQL returned only reads the finished table.
    const core::wstring sql = node->emitSql(usageCondition, nullptr, false, 0);

    const core::wstring name = table_of(sql);
    ASSERT_EQ(name.size(), 34u);
    for (char16_t c : name.substr(2)) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    EXPECT_EQ(sql, u"(Q_000_T_001.OGroup IN (SELECT REFFIELD FROM " + name + u"))");
    // A step takes the rows whose parent is already in the table and leaves out keys the table
    // holds. Only new keys are inserted, so a count of 0 means the closure is complete, and rows
    // that are each other's parents could not keep it going.
    const core::wstring step = u"INSERT INTO " + name +
                               u"\nVALUES(SELECT K\nFROM\nG\nWHERE\nM IN (SELECT REFFIELD FROM " + name +
                               u") \nAND\nK NOT  IN (SELECT REFFIELD FROM " + name + u") )";
    // The initial statement collects the direct children of the given value (M IN) together with
    // the row of the value itself (K IN), so the group belongs to its own hierarchy.
    const std::vector<core::wstring> expected = {
        u"SELECT K REFFIELD\nINTO\n" + name + u"\nFROM\nG\nWHERE\nM IN (5)\nUNION\n SELECT K\nFROM\nG\nWHERE\nK IN (5)",
        step, step, step};
    EXPECT_EQ(statements(), expected);
    // The printed text shows the parameter as written and nothing of the temporary table, even
    // after the closure has run.
    EXPECT_EQ(node->print(0, 0), u"O.Group IN HIERARCHY (&Group)");
}

// The closure reads the rows of the tested value's tables: a table the user may not read is
// refused (41) before any statement reads it, as a reference path through it would be.
TEST_F(InHierarchyTest, TheClosureReadsOnlyTablesTheUserMayRead) {
    // This table has the same type, database name and columns as groups_. What sets it apart is
    // its own name, which appears in the error, and the metadata node it is made with.
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata(new korvane::testing::FakeMDNode());
    auto key = make_data_column(column_setup(u"Ref", u"Ссылка", u"K", core::TypeDomainPattern(group_type)));
    auto parent = make_data_column(column_setup(u"Parent", u"Родитель", u"M", core::TypeDomainPattern(group_type)));
    auto guarded = korvane::testing::make_table_with_columns(u"Guarded", u"G", group_type, {key, parent}, key.get(),
                                                             metadata.get());
    korvane::testing::set_field_list(guarded.get(), parent.get(), {key, parent});
    // A fresh context maps group_type to the guarded table in place of groups_. The translator
    // must be given it before the check, since the tables are looked up through the context.
    context_ = core::InterfacePtr<fixtures::FakeQueryContext>(new fixtures::FakeQueryContext());
    context_->add(group_type, guarded);
    context_->add(owner_type, objects_);
    query_->setContext(static_cast<IQueryContext*>(context_.get()));
    query_->setParameter(u"Group", core::Value(5));
    ExprNodeRef node = inHierarchy(field(group_.get()), {parameter(u"Group")});
    // The check is expected to pass; the refusal comes only when the SQL is written, which is when
    // the closure would start to read.
    node->check(*query_, nullptr, 0);
    EXPECT_EQ(select_error([&] { node->emitSql(usageCondition, nullptr, false, 0); }),
              std::make_pair(41, core::wstring(u"M503 \"Guarded\"")));
    EXPECT_TRUE(statements().empty());
}

TEST_F(InHierarchyTest, ATypeOfTwoTablesJoinsTheirSelectsAndOnlyTheHierarchicalOneSteps) {
    query_->setParameter(u"Kind", core::Value(7));
    // A single step that reports 0 is enough here, because the point is which tables appear in
    // each statement and not how often it repeats.
    steps_ = {0};
    ExprNodeRef node = inHierarchy(field(kind_.get()), {parameter(u"Kind")});
    node->check(*query_, nullptr, 0);
    const core::wstring sql = node->emitSql(usageCondition, nullptr, false, 0);
    const core::wstring name = table_of(sql);
    // Both branches for G and the one for F are joined with UNION into one table. F contributes
    // only the row whose key is 7, and the INSERT names G alone, as F has no column leading to a
    // parent.
    const std::vector<core::wstring> expected = {
        u"SELECT K REFFIELD\nINTO\n" + name +
            u"\nFROM\nG\nWHERE\nM IN (7)\nUNION\n SELECT K\nFROM\nG\nWHERE\nK IN (7)" +
            u"\nUNION\nSELECT FK\nFROM\nF\nWHERE\nFK IN (7)",
        u"INSERT INTO " + name + u"\nVALUES(SELECT K\nFROM\nG\nWHERE\nM IN (SELECT REFFIELD FROM " + name +
            u") \nAND\nK NOT  IN (SELECT REFFIELD FROM " + name + u") )"};
    EXPECT_EQ(statements(), expected);
}

// In both cases the condition is settled without reading a table. Deferred parameters have no
// values yet, so NULL holds their place; an empty list can match no row, so the whole condition
// becomes FALSE.
TEST_F(InHierarchyTest, WhatTheListFormWritesWithoutAClosure) {
    struct Case {
        const char* name;
        core::Value value;
        bool deferred;
        core::wstring expected;
    };
    const Case cases[] = {
        {"parameters deferred", core::Value(5), true, u"(Q_000_T_001.OGroup IN (NULL) )"},
        {"a list with no values", core::Value(core::make_value_array()), false, u"FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        query_->setParameter(u"P", c.value);
        source_.reset();
        ExprNodeRef node = inHierarchy(field(group_.get()), {parameter(u"P")});
        node->check(*query_, nullptr, 0);
        // Set after the check and before the SQL is written, so the difference between the two
        // cases lies in the writing alone.
        query_->setParametersDeferred(c.deferred);
        EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0), c.expected);
        EXPECT_TRUE(statements().empty());
    }
}

// Both refusals come from the check, with code 7 and the operator's name in the message: first for
// constants as the items, then for a sum as the tested value although its item is a valid
// parameter.
TEST_F(InHierarchyTest, OnlyAFieldTestedAgainstParametersIsAccepted) {
    query_->setParameter(u"P", core::Value(5));
    const core::wstring word = u"M4975 \"IN HIERARCHY\"";
    const auto error = [&](ExprNodeRef node) { return select_error([&] { node->check(*query_, nullptr, 0); }); };
    EXPECT_EQ(error(inHierarchy(field(group_.get()), {constant(1), constant(2)})), std::make_pair(7, word));
    ExprNodeRef sum = binary<AddNode>(field(amount_.get()), constant(1));
    EXPECT_EQ(error(inHierarchy(sum, {parameter(u"P")})), std::make_pair(7, word));
}

TEST_F(InHierarchyTest, AClosureBelongsToOneBuildOfTheStatement) {
    query_->setParameter(u"Group", core::Value(5));
    ExprNodeRef node = inHierarchy(field(group_.get()), {parameter(u"Group")});
    node->check(*query_, nullptr, 0);
    // The node has to be part of the statement for buildSql to write it; the test keeps its own
    // reference so that it can write the same node again later.
    query_->whereConditions().push_back(node);
    query_->buildSql();
    const core::wstring first = table_of(query_->statementText());
    EXPECT_EQ(statements().size(), 2u);  // the initial statement and the step that adds nothing
    // Written again within the same build: the same text, nothing run.
    EXPECT_EQ(table_of(node->emitSql(usageCondition, nullptr, false, 0)), first);
    EXPECT_EQ(statements().size(), 2u);
    // A new build computes the closure again under a new name.
    query_->buildSql();
    const core::wstring second = table_of(query_->statementText());
    EXPECT_EQ(statements().size(), 4u);
    EXPECT_NE(first, second);
    // Entries 0 and 1 belong to the first build, so entry 2 is the initial statement of the second
    // build and must fill the new table, not the old one.
    EXPECT_EQ(table_of(statements()[2]), second);
}

TEST_F(InHierarchyTest, TheSubqueryFormTakesItsValuesFromTheNestedStatement) {
    steps_ = {0};
    auto nested = groupReferences();
    // The node gets the nested translator itself, not its text, so the inner SQL is produced when
    // the closure is built.
    ExprNodeRef node(new InHierarchySubqueryNode(field(group_.get()).get(), nested.get()));
    node->check(*query_, nullptr, 0);
    const core::wstring sql = node->emitSql(usageCondition, nullptr, false, 0);
    const core::wstring name = table_of(sql);
    ASSERT_EQ(name.size(), 34u);
    EXPECT_EQ(sql, u"(Q_000_T_001.OGroup IN (SELECT REFFIELD FROM " + name + u"))");
    // The nested statement stands where the list form writes its values.
    const core::wstring values =
        u" IN " +
        static_cast<InHierarchySubqueryNode*>(node.get())->subquery()->emitSql(usageSelect, nullptr, false, 0);
    ASSERT_EQ(statements().size(), 2u);
    EXPECT_EQ(statements()[0], u"SELECT K REFFIELD\nINTO\n" + name + u"\nFROM\nG\nWHERE\nM" + values +
                                   u"\nUNION\n SELECT K\nFROM\nG\nWHERE\nK" + values);
    EXPECT_TRUE(statements()[1].starts_with(u"INSERT INTO " + name));
    // Only a field (or a set of one column) may be tested.
    ExprNodeRef sum(
        new InHierarchySubqueryNode(binary<AddNode>(field(amount_.get()), constant(1)).get(), nested.get()));
    EXPECT_EQ(select_error([&] { sum->check(*query_, nullptr, 0); }),
              std::make_pair(7, core::wstring(u"M4975 \"IN HIERARCHY SELECT\"")));
}

// A set of one column stands for its column: it is checked, closed over and written as that
// column; other sets are refused.
TEST_F(InHierarchyTest, ASetOfOneColumnIsTestedAsItsColumn) {
    query_->setParameter(u"Group", core::Value(5));
    // Called for its side effect only: it registers O in query_, without which the sets named
    // O.Lines below would have no source to resolve against.
    field(group_.get());  // O as the source
    auto nested = groupReferences();
    // Makes a set of the given number of constant columns. None of them is a field, so one column
    // fails as a tested value, and two columns fail earlier on their number.
    auto emptyTable = [](int32_t columns) {
        auto* set = new ColumnSetNode(ColumnSetNode::EmptyTable{});
        ExprNodeRef holder(set);
        for (int32_t i = 0; i < columns; ++i) set->append(constant(1).get());
        return holder;
    };
    struct Case {
        const char* name;
        // A function and not a ready node, so each tree is built inside the loop, after the record
        // and the step counts have been reset for its case.
        std::function<ExprNodeRef()> node;
        std::pair<int, core::wstring> error;  // code 0: accepted
    };
    const core::wstring list = u"M4975 \"IN HIERARCHY\"";
    const Case cases[] = {
        {"the list form over a nested table of one column",
         [&] { return inHierarchy(ExprNodeRef(new ColumnSetNode(u"O.Lines")), {parameter(u"Group")}); },
         {0, {}}},
        {"the subquery form over a nested table of one column",
         [&] {
             return ExprNodeRef(
                 new InHierarchySubqueryNode(ExprNodeRef(new ColumnSetNode(u"O.Lines")).get(), nested.get()));
         },
         {0, {}}},
        {"a set of one column that is no field",
         [&] { return inHierarchy(emptyTable(1), {parameter(u"Group")}); },
         {7, list}},
        {"a set of two columns",
         [&] { return inHierarchy(emptyTable(2), {parameter(u"Group")}); },
         {33, select_error_text(33, {})}},
        {"the subquery form over a set of one column that is no field",
         [&] { return ExprNodeRef(new InHierarchySubqueryNode(emptyTable(1).get(), nested.get())); },
         {7, u"M4975 \"IN HIERARCHY SELECT\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the statements of an earlier accepted case would be counted again and
        // the size of 2 below would not hold.
        statements().clear();
        steps_ = {0};
        ExprNodeRef node = c.node();
        // Refused cases end at the check and never write SQL, so they have no closure table to
        // look at.
        if (c.error.first != 0) {
            EXPECT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }), c.error);
            continue;
        }
        node->check(*query_, nullptr, 0);
        const core::wstring sql = node->emitSql(usageCondition, nullptr, false, 0);
        const core::wstring name = table_of(sql);
        ASSERT_EQ(name.size(), 34u);
        EXPECT_EQ(sql, u"(Q_000_T_001.Lines.LGroup IN (SELECT REFFIELD FROM " + name + u"))");
        ASSERT_EQ(statements().size(), 2u);
        // The comparison stops at the opening bracket because the two accepted forms differ after
        // it: the list form writes 5 there, the subquery form its nested statement.
        EXPECT_TRUE(statements()[0].starts_with(u"SELECT K REFFIELD\nINTO\n" + name + u"\nFROM\nG\nWHERE\nM IN ("));
    }
}

// Names must differ between calls because each build fills a table of its own, and a repeated name
// could meet a table that still exists.
TEST(HierarchyTempTableTest, NamesAreNewEachTime) {
    const core::wstring a = hierarchy_temp_table_name();
    const core::wstring b = hierarchy_temp_table_name();
    EXPECT_EQ(a.size(), 34u);
    EXPECT_EQ(a.substr(0, 2), u"#T");
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace korvane::query
