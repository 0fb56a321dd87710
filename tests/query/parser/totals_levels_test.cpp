// The grouping levels of a query with TOTALS, run against a database component that answers each
// statement text with scripted rows: group rows and records, the parents of a hierarchy fetched
// pass by pass, parents the database does not give and parent cycles, the periods filled in,
// the regrouping of ONLY HIERARCHY and the read right on the parents' table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fakes/fake_metadata.h"
#include "fakes/fake_select_database.h"
#include "query/field_fixtures.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_grouping.h"
#include "query/select_error.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using korvane::testing::day;
using korvane::testing::make_records;
using korvane::testing::null_cell;
using korvane::testing::num;
using korvane::testing::ref;
using korvane::testing::TestCell;
using korvane::testing::TestRow;

// Accounts is registered in the context under this id, and both M.Account and Parent are typed
// with it. The shared id ties a movement to the table its parents are read from.
constexpr core::GUID account_type = core::make_guid("{1A000000-0000-0000-0000-000000000091}");
// Shows up as the first part of a reference in the row texts: account 1 reads "7:1", the empty
// reference "7:0".
constexpr uint32_t accounts = 7;  // the table number of the references in the rows

// The tree as text: each record as row:flags, a record's children in braces.
std::string flagged_tree_text(const ResultTreeLevel& level) {
    // Siblings keep the order they have in the tree, so a comparison also checks the sorting. In
    // these tests flag 1 marks a group total and flag 2 a total by hierarchy: "2:2{1:2{0:1}}" is
    // own row 2 at the top, holding row 1, which holds row 0.
    std::string text;
    for (const ResultRowRef& node : level.nodes) {
        if (!text.empty()) text += ' ';
        text += std::to_string(node.row) + ":" + std::to_string(node.flags);
        if (node.children && !node.children->empty()) text += "{" + flagged_tree_text(*node.children) + "}";
    }
    return text;
}

// The account reference with first id byte `n`; 0 the empty reference.
TestCell account(uint8_t n) { return ref(accounts, n); }

// A movement of account `id` (whose parent is `parent`, -1 for a NULL parent) by `amount`, in the
// columns of the statement of `by_account`: Account, Amount, the key and the parent.
TestRow movement(uint8_t id, int parent, const char* amount = "1") {
    // `parent` is an int so that -1 stays apart from 0: -1 gives a NULL cell, 0 the empty
    // reference. movement(1, 2, "5") gives the cells 7:1, 5, 7:1, 7:2.
    return {account(id), num(amount), account(id), parent < 0 ? null_cell() : account(static_cast<uint8_t>(parent))};
}
// A row of the parents statement: the key, the parent and the account itself (Account depends
// on the key only).
TestRow parent_row(uint8_t id, int parent) {
    // The cell order follows the select list in `parents_of` (Ref, Parent, Ref): parent_row(2, 3)
    // reads "7:2 7:3 7:2".
    return {account(id), parent < 0 ? null_cell() : account(static_cast<uint8_t>(parent)), account(id)};
}

// Runs a query against a fake database that picks its answer by the exact text of each statement.
// A test scripts the parents statements with `answer`, passes the main rows to `run`, then
// compares the own rows and tree of the grouping and the list of statements sent. A text that was
// not scripted gets the main rows, so a parents statement that differs in one character is
// answered with rows of the wrong shape.
class TotalsLevelsTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        // Accounts: a hierarchy (key Ref, parent Parent) guarded by a metadata object.
        metadata_ = core::InterfacePtr<korvane::testing::FakeMDNode>(new korvane::testing::FakeMDNode());
        auto key = fixtures::number_column(u"Ref");
        auto parent =
            make_data_column(column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(account_type)));
        auto code = fixtures::number_column(u"Code");
        auto accountsTable = korvane::testing::make_table_with_columns(u"Accounts", u"Accounts", account_type,
                                                                       {key, parent, code}, key.get(), metadata_.get());
        // Parent is handed over together with the field list because the HIERARCHY queries need
        // Accounts to be a table with a parent column.
        korvane::testing::set_field_list(accountsTable.get(), parent.get(), {code});
        tables_.context->add(account_type, accountsTable);
        // Movements: an account, goods, an amount and a date.
        tables_.context->all.push_back(korvane::testing::make_table_with_columns(
            u"M", u"M", {},
            {make_data_column(column_setup(u"Account", u"Счет", u"Account", core::TypeDomainPattern(account_type))),
             fixtures::number_column(u"Goods"), fixtures::number_column(u"Amount"),
             make_data_column(
                 column_setup(u"Moment", u"Момент", u"Moment", core::TypeDomainPattern(core::type_id_date)))}));
        infobase_ = core::InterfacePtr<korvane::testing::SelectDatabaseInfoBase>(
            new korvane::testing::SelectDatabaseInfoBase());
        // Reading is allowed by default; the test of the read right turns this off after
        // compiling.
        infobase_->readable = true;
        // The callback holds `this` and looks the answers up when a statement runs, so a test may
        // fill `answers_` and `mainRows_` after SetUp.
        infobase_->db = core::InterfacePtr<korvane::testing::FakeSelectDatabase>(
            new korvane::testing::FakeSelectDatabase(nullptr, [this](const core::wstring& text) {
                auto found = answers_.find(text);
                if (found != answers_.end()) return found->second;
                // The main statement is not scripted by its text; it lands here.
                return mainRows_;
            }));
    }
    void TearDown() override {
        // The infobase goes first because its database calls back into `answers_` and `mainRows_`;
        // the base class is torn down after everything made on top of it is released.
        infobase_ = nullptr;
        answers_.clear();
        mainRows_ = nullptr;
        metadata_ = nullptr;
        StartedModuleTest::TearDown();
    }

    // Runs `text` over `rows` (the main statement's answer); the parents statements are answered
    // from `answers_`.
    core::InterfacePtr<core::IUnknown> run(const core::wstring& text, size_t columns,
                                           const std::vector<TestRow>& rows) {
        // Has to be set before execute, which asks the callback for these rows. `columns` counts
        // the key and parent cells too: 4 for `by_account`, though its text selects two columns.
        mainRows_ = core::InterfacePtr<IRecordReader>(make_records(columns, rows).get());
        // Each run gets a new translator, but the statements recorded by the database and the
        // scripted answers stay. A test with several runs clears them itself.
        auto query = tables_.translator();
        query->setInfoBase(infobase_.get());
        query->setText(text);
        core::InterfacePtr<core::IUnknown> result;
        query->execute(result);
        return result;
    }
    static QueryResultData& data(const core::InterfacePtr<core::IUnknown>& result) {
        // The reference returned points into the object `result` holds, so the caller must keep
        // `result` alive while using it.
        auto face = result.query<IQueryResultData>();
        EXPECT_TRUE(face);
        return *static_cast<QueryResultData*>(face.get());
    }
    void answer(const core::wstring& statement, size_t columns, const std::vector<TestRow>& rows) {
        // A second call with the same text replaces the reader. An empty `rows` still makes a
        // reader, which means "no such parents"; a null reader in the map means the statement gave
        // no row set at all.
        answers_[statement] = core::InterfacePtr<IRecordReader>(make_records(columns, rows).get());
    }
    // The statements run after the main one.
    std::vector<core::wstring> parentsStatements() const {
        // The first statement is the main one. The empty case is split off because begin() + 1
        // would run past the end of an empty list.
        const auto& all = infobase_->db->statements;
        return all.empty() ? std::vector<core::wstring>{} : std::vector<core::wstring>(all.begin() + 1, all.end());
    }

    fixtures::Tables tables_;
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata_;
    core::InterfacePtr<korvane::testing::SelectDatabaseInfoBase> infobase_;
    std::map<core::wstring, core::InterfacePtr<IRecordReader>> answers_;
    core::InterfacePtr<IRecordReader> mainRows_;
};

// The parents statement over the references of accounts with these first id bytes.
core::wstring parents_of(std::initializer_list<uint8_t> ids) {
    // The order of `ids` matters, since the whole text is the lookup key. The run lists each
    // wanted parent once and in value order: rows naming 20, 30 and 21 ask for 20, 21, 30.
    core::wstring list;
    for (uint8_t id : ids) {
        if (!list.empty()) list += u", ";
        list += korvane::testing::record_ref(accounts, id).toText();
    }
    // Ref is selected twice: first as the key, last as the account itself, which for a parent is
    // the same reference.
    return u"SELECT\nRef, Parent, Ref\nFROM\nAccounts\nWHERE\nRef IN(" + list + u")\n";
}

// HIERARCHY makes the main statement return two more columns after Account and Amount, the key and
// the parent; `movement` builds rows of that shape.
constexpr const char16_t* by_account =
    u"SELECT M.Account AS Account, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Account HIERARCHY";

// OVERALL still counts as a grouping, but it has no values to group by, so neither a tree nor a
// map is made for it.
TEST_F(TotalsLevelsTest, OverallAloneBuildsNothing) {
    auto result = run(u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY OVERALL", 2,
                      {{num("1"), num("2")}});
    QueryResultData& totals = data(result);
    ASSERT_EQ(totals.groupings.size(), 1u);
    EXPECT_FALSE(totals.groupings[0]->ownTree);
    EXPECT_FALSE(totals.groupings[0]->groupMap);
    EXPECT_TRUE(parentsStatements().empty());
}

// Own rows are stored in the order their values first appear, while the tree is sorted by value.
// For 9, 3, 9 the own rows are 9 (row 0) and 3 (row 1), and the tree reads "1:1 0:1". Without rows
// the tree exists but is empty, and the level count is still 1.
TEST_F(TotalsLevelsTest, OneGroupRowPerValueInValueOrder) {
    struct Case {
        const char* name;
        std::vector<TestRow> rows;
        std::vector<std::string> ownRows;
        const char* tree;
    };
    const Case cases[] = {
        {"two rows of one value", {{num("5"), num("1")}, {num("5"), num("2")}}, {"5"}, "0:1"},
        {"values in the order of their first rows, records in value order",
         {{num("9"), num("1")}, {num("3"), num("2")}, {num("9"), num("4")}},
         {"9", "3"},
         "1:1 0:1"},
        {"no rows", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = run(u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Goods", 2, c.rows);
        ResultGrouping& grouping = *data(result).groupings.at(0);
        ASSERT_TRUE(grouping.ownTree);
        EXPECT_EQ(korvane::testing::row_texts(*grouping.recordReader), c.ownRows);
        EXPECT_EQ(flagged_tree_text(*grouping.ownTree), c.tree);
        EXPECT_EQ(grouping.levelCount, 1);
    }
}

// Two movements of account 1 make one own row, 0. The first pass fetches 2 as row 1, the second
// fetches 3 as row 2; 3 has the empty parent, which ends the passes. Each pass can only ask for
// parents that the one before revealed, hence two statements.
TEST_F(TotalsLevelsTest, MissingParentsAreFetchedOnePassAtATime) {
    // 1's parent 2 is not among the rows; 2's parent 3 neither; 3 is at the top.
    answer(parents_of({2}), 3, {parent_row(2, 3)});
    answer(parents_of({3}), 3, {parent_row(3, 0)});
    auto result = run(by_account, 4, {movement(1, 2), movement(1, 2, "2")});
    EXPECT_EQ(parentsStatements(), (std::vector<core::wstring>{parents_of({2}), parents_of({3})}));
    ResultGrouping& grouping = *data(result).groupings.at(0);
    EXPECT_EQ(korvane::testing::row_texts(*grouping.recordReader),
              (std::vector<std::string>{"7:1 7:2 7:1", "7:2 7:3 7:2", "7:3 7:0 7:3"}));
    EXPECT_EQ(flagged_tree_text(*grouping.ownTree), "2:2{1:2{0:1}}");
    EXPECT_EQ(grouping.levelCount, 3);
}

TEST_F(TotalsLevelsTest, TheParentsOfEveryUnionPartAreReadInOneStatement) {
    core::wstring one = parents_of({2});
    // `parents_of` ends with a line break; it is dropped here so that UNION follows the closing
    // bracket after exactly one.
    one.pop_back();
    // The parts of the query are joined by UNION ALL, the parents by plain UNION, which in SQL
    // drops repeated rows: a parent found through both parts comes once. The two halves are equal
    // because both parts read M.
    const core::wstring both = one + u"\nUNION\n" + one + u"\n";
    answer(both, 3, {parent_row(2, 0)});
    auto result =
        run(u"SELECT M.Account AS Account, M.Amount AS Amount FROM M UNION ALL "
            u"SELECT M.Account, M.Amount FROM M TOTALS SUM(Amount) BY Account HIERARCHY",
            4, {movement(1, 2)});
    EXPECT_EQ(parentsStatements(), (std::vector<core::wstring>{both}));
    EXPECT_EQ(flagged_tree_text(*data(result).groupings.at(0)->ownTree), "1:2{0:1}");
}

TEST_F(TotalsLevelsTest, AParentsStatementWithoutRowsIsADatabaseError) {
    // A null reader, unlike a reader without rows, is a failure; an empty one just leaves the
    // values at the top, as a case of HierarchyRecords shows.
    answers_[parents_of({2})] = nullptr;
    int32_t code = -1;
    try {
        run(by_account, 4, {movement(1, 2)});
    } catch (const DataBaseException& error) {
        code = error.code();
    }
    EXPECT_EQ(code, db_error_internal);
    // The error must also close the database scopes opened during the run.
    EXPECT_EQ(infobase_->db->scopeCount(), 0);
}

// Own rows are numbered by first appearance, then fetched parents, then copies. When a value with
// rows of its own is also a parent, its row is copied to serve as its group total: with 1 below 2,
// row 0 is account 1, row 1 is account 2 and row 2 the copy, giving "1:2{2:1 0:1}".
TEST_F(TotalsLevelsTest, HierarchyRecords) {
    struct Case {
        const char* name;
        std::vector<TestRow> rows;
        std::vector<std::pair<core::wstring, std::vector<TestRow>>> answers;
        // Lists the exact statements in order. An empty list proves that parents already among the
        // rows, empty references and NULL cause no fetch.
        std::vector<core::wstring> statements;
        const char* tree;
        int32_t levels;
    };
    // Cycles must end without losing a value. Rows 1 (parent 2) and 2 (parent 1) put 1 at the top
    // with its own total and 2 below it. In the fetched cycle 2 -> 3 -> 2, account 2 stays at the
    // top and holds both 1 and 3, and 3 is not asked to hold 2 again.
    const Case cases[] = {
        {"a value that is also a parent: its own total first below its total by hierarchy",
         {movement(1, 2), movement(2, 0)},
         {},
         {},
         "1:2{2:1 0:1}",
         2},
        {"several children of one parent, in value order",
         {movement(3, 2), movement(2, 0), movement(1, 2)},
         {},
         {},
         "1:2{3:1 2:1 0:1}",
         2},
        {"a parent the database does not give: the values stand at the top",
         {movement(1, 5), movement(2, 5)},
         {{parents_of({5}), {}}},
         {parents_of({5})},
         "0:1 1:1",
         1},
        {"a parent cycle is cut at its first value", {movement(1, 2), movement(2, 1)}, {}, {}, "0:2{2:1 1:1}", 2},
        {"a value that is its own parent", {movement(1, 1)}, {}, {}, "0:1", 1},
        {"a cycle among fetched parents keeps the values below it",
         {movement(1, 2)},
         {{parents_of({2}), {parent_row(2, 3)}}, {parents_of({3}), {parent_row(3, 2)}}},
         {parents_of({2}), parents_of({3})},
         "1:2{0:1 2:2}",
         2},
        {"a fetched row no value waited for is a group of its own",
         {movement(1, 2)},
         {{parents_of({2}), {parent_row(2, 0), parent_row(4, 0)}}},
         {parents_of({2})},
         "1:2{0:1} 2:2",
         2},
        {"NULL and empty values stay at the top",
         {movement(0, -1), {null_cell(), num("1"), null_cell(), null_cell()}},
         {},
         {},
         "1:1 0:1",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture outlives a case: an answer left from the previous case could serve a
        // statement that should have none, and old statements would shift the list compared below.
        answers_.clear();
        infobase_->db->statements.clear();
        for (const auto& [statement, rows] : c.answers) answer(statement, 3, rows);
        auto result = run(by_account, 4, c.rows);
        EXPECT_EQ(parentsStatements(), c.statements);
        ResultGrouping& grouping = *data(result).groupings.at(0);
        EXPECT_EQ(flagged_tree_text(*grouping.ownTree), c.tree);
        EXPECT_EQ(grouping.levelCount, c.levels);
    }
}

// ONLY HIERARCHY groups the rows by the parents of the values, so the five values, own rows 0 to
// 4, get no records. 20 and 21 hold only values and are group totals. 30 holds the value 2 beside
// its groups, so it becomes a total by hierarchy with a copy of its row as its own group total.
TEST_F(TotalsLevelsTest, OnlyHierarchyRegroupsAndCompletesTheTopRecords) {
    // Top 30 holds the value 2, the group 20 (holding 1) and the group 22, which holds only the
    // group 21 (holding 3). 4's parent is the empty reference, 5's parent is NULL.
    answer(parents_of({20, 21, 30}), 3, {parent_row(20, 30), parent_row(21, 22), parent_row(30, 0)});
    answer(parents_of({22}), 3, {parent_row(22, 30)});
    auto result =
        run(u"SELECT M.Account AS Account, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Account ONLY HIERARCHY", 4,
            {movement(1, 20), movement(2, 30), movement(3, 21), movement(4, 0), movement(5, -1)});
    // The first pass names all unknown parents together. 20's parent 30 arrives in that same pass,
    // so only 22, the parent of 21, is left for the second. The empty and the NULL parent are not
    // asked for.
    EXPECT_EQ(parentsStatements(), (std::vector<core::wstring>{parents_of({20, 21, 30}), parents_of({22})}));
    ResultGrouping& grouping = *data(result).groupings.at(0);
    // Own rows 5 to 8 the fetched parents (20, 21, 30, 22); 9 the parentless record, 10 the
    // record of the empty parent, 11 the copy of 30's row, its first child. 22, which holds only a
    // group, keeps it, folded as every group is: no value shows as a record of its own.
    EXPECT_EQ(flagged_tree_text(*grouping.ownTree), "7:2{11:1 5:1 8:2{6:1}} 9:1 10:1");
    // 30, 22 and 21 make the three levels; the value 3 below 21 would be a fourth but has no
    // record.
    EXPECT_EQ(grouping.levelCount, 3);
    const auto rows = korvane::testing::row_texts(*grouping.recordReader);
    // Five values, four fetched parents, two records for the top and one copy. Checked before the
    // rows are indexed.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[9], "N N N");
    EXPECT_EQ(rows[10], "7:0 7:0 N") << "the record of a parent holds it in its first two cells";
    // The copy repeats the cells of 30's row, so both records show the same account.
    EXPECT_EQ(rows[11], rows[7]);
}

// In the first case value 1 is row 0 and the record added for its empty parent is row 1. In the
// second, row 1 is already the group of the NULL value, so a NULL parent finds it and no record is
// added. Both trees read "1:1" for different reasons.
TEST_F(TotalsLevelsTest, OnlyHierarchyOfValuesWithoutParents) {
    const struct {
        const char* name;
        std::vector<TestRow> rows;
        const char* tree;
    } cases[] = {
        {"a value whose parent is empty", {movement(1, 0)}, "1:1"},
        // the parent is looked for among the values without reading it first: the rows without
        // a value hold the value's group
        {"a value whose parent is NULL beside rows without a value",
         {movement(1, -1), {null_cell(), num("1"), null_cell(), null_cell()}},
         "1:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        infobase_->db->statements.clear();
        auto result =
            run(u"SELECT M.Account AS Account, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Account ONLY HIERARCHY",
                4, c.rows);
        EXPECT_EQ(parentsStatements(), std::vector<core::wstring>{});
        ResultGrouping& grouping = *data(result).groupings.at(0);
        EXPECT_EQ(flagged_tree_text(*grouping.ownTree), c.tree);
        EXPECT_EQ(grouping.levelCount, 1) << "one level is not lowered";
    }
}

TEST_F(TotalsLevelsTest, ParentsOfATableTheUserMayNotRead) {
    auto query = tables_.translator();
    query->setInfoBase(infobase_.get());
    query->setText(by_account);
    // Compiled while reading is still allowed, so the refusal can only come from execute. That is
    // why the test does not use `run`, which leaves no room between the two steps.
    query->compileText(CompileArgs{});
    infobase_->readable = false;
    // Account 2 is named as a parent but has no row, so the run has to turn to the Accounts table.
    mainRows_ = core::InterfacePtr<IRecordReader>(make_records(4, {movement(1, 2)}).get());
    core::InterfacePtr<core::IUnknown> result;
    EXPECT_EQ(query_test::select_error([&] { query->execute(result); }),
              std::make_pair(41, core::wstring(u"M503 \"Accounts\"")));
    EXPECT_EQ(infobase_->db->scopeCount(), 0);
    EXPECT_EQ(infobase_->db->statements.size(), 1u) << "the rows were read; the parents were refused before they were";
}

// Builds the result by hand instead of executing, because the row set index has to be changed
// between preparing the result and building the levels.
TEST_F(TotalsLevelsTest, ARowSetOutsideTheResultIsTheRangeError) {
    auto query = tables_.translator();
    query->setText(u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Goods");
    query->compileText(CompileArgs{});
    auto result = query->createResultData();
    auto rows = make_records(2, {{num("1"), num("2")}});
    // The only row set, so 0 is the only valid index.
    result->rowSets.push_back(core::InterfacePtr<IRecordReader>(rows.get()));
    query->prepareResultData(*result);
    // The levels are built from this list of rows, so it is filled before `buildTotalsLevels` is
    // called.
    result->totalsRows = std::make_shared<ResultTreeLevel>();
    fillRowList(rows.get(), *result->totalsRows);
    // One past the end. Set after `prepareResultData`, so that the build meets this value.
    result->groupings.at(0)->rowSetIndex = 1;
    try {
        query->buildTotalsLevels(*result);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        // The message is compared as well as the type, which EXPECT_THROW alone would not do.
        EXPECT_STREQ(error.what(), "vector");
    }
}

// Starts of periods are added between the dates found, and the dates themselves are kept as they
// are: for January 15 and April 10 by month, the starts of February, March and April appear, but
// not January 1, which lies before the first date.
TEST_F(TotalsLevelsTest, PeriodsWithoutRowsAreFilledIn) {
    struct Case {
        // A bound left out is taken from the rows. A given start goes back to the beginning of its
        // period, so January 15 adds January 1; a given end adds each period that begins up to it,
        // so June 30 adds June 1.
        const char16_t* periods;
        std::vector<TestRow> dates;
        std::vector<std::string> groups;  // the dates of the records in order
    };
    // With both bounds given, periods appear even without rows. An end inside the month of the
    // last date adds nothing. Ten-day periods begin on the 1st, 11th and 21st, so January 15 is
    // followed by January 21. NULL keeps a group of its own, sorted first, and no period is
    // counted from it.
    const Case cases[] = {
        {u"PERIODS(MONTH)", {{day(2024, 4, 1)}, {day(2024, 1, 1)}}, {"20240101", "20240201", "20240301", "20240401"}},
        {u"PERIODS(MONTH, , DATETIME(2024, 6, 30))",
         {{day(2024, 1, 1)}, {day(2024, 4, 1)}},
         {"20240101", "20240201", "20240301", "20240401", "20240501", "20240601"}},
        {u"PERIODS(MONTH)",
         {{day(2024, 1, 15)}, {day(2024, 4, 10)}},
         {"20240115", "20240201", "20240301", "20240401", "20240410"}},
        {u"PERIODS(TENDAYS)",
         {{day(2024, 1, 15)}, {day(2024, 2, 10)}},
         {"20240115", "20240121", "20240201", "20240210"}},
        {u"PERIODS(MONTH, DATETIME(2024, 1, 15), DATETIME(2024, 3, 31))",
         {{day(2024, 2, 10)}},
         {"20240101", "20240201", "20240210", "20240301"}},
        {u"PERIODS(MONTH, DATETIME(2024, 1, 1), DATETIME(2024, 2, 29))", {}, {"20240101", "20240201"}},
        {u"PERIODS(MONTH, , DATETIME(2024, 1, 31))", {{day(2024, 1, 10)}}, {"20240110"}},
        {u"PERIODS(DAY)", {{null_cell()}, {day(2024, 1, 2)}}, {"N", "20240102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.periods));
        std::vector<TestRow> rows;
        for (const TestRow& date : c.dates) rows.push_back({date[0], num("1")});
        auto result =
            run(core::wstring(u"SELECT M.Moment AS Moment, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Moment ") +
                    c.periods,
                2, rows);
        ResultGrouping& grouping = *data(result).groupings.at(0);
        std::vector<std::string> groups;
        for (const ResultRowRef& record : grouping.ownTree->nodes) {
            // Added periods have rows in the same reader as the dates found, so both are read by
            // the record's row number.
            grouping.recordReader->seek(record.row);
            groups.push_back(korvane::testing::cell_text(*grouping.recordReader, 0));
            // An added period is an ordinary group total; the flag does not tell it from a group
            // with rows.
            EXPECT_EQ(record.flags, row_group_total);
        }
        EXPECT_EQ(groups, c.groups);
    }
}

}  // namespace
}  // namespace korvane::query
