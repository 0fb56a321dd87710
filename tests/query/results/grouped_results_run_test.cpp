// Selections of results that a compiled query with TOTALS makes over scripted rows: the records
// walked by groups, linearly and by hierarchy (also choosing below every record through the script
// face), their totals in memory and the overall totals.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "fakes/fake_metadata.h"
#include "fakes/fake_select_database.h"
#include "globalctx/system_enumerations.h"
#include "platform/core/enum_val_value_base.h"
#include "query/field_fixtures.h"
#include "query/results/group_totals_index.h"
#include "query/results/query_result_data.h"
#include "query/results/record_rows.h"
#include "query/results/result_fixtures.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using korvane::testing::make_records;
using korvane::testing::null_cell;
using korvane::testing::num;
using korvane::testing::ref;
using korvane::testing::TestRow;

constexpr core::GUID account_type = core::make_guid("{1A000000-0000-0000-0000-000000000092}");
constexpr uint32_t accounts = 7;

// A movement of account `id` (parent `parent`, -1 NULL) by `amount`: Account, Amount, key, parent.
TestRow movement(uint8_t id, int parent, const char* amount) {
    return {ref(accounts, id), num(amount), ref(accounts, id),
            parent < 0 ? null_cell() : ref(accounts, static_cast<uint8_t>(parent))};
}

// A movement of account `id` (parent `parent`, -1 NULL) of goods `goods` by `amount` (null: NULL):
// Account, Goods, Amount, key, parent.
TestRow goods_movement(uint8_t id, int parent, const char* goods, const char* amount) {
    return {ref(accounts, id), goods != nullptr ? num(goods) : null_cell(),
            amount != nullptr ? num(amount) : null_cell(), ref(accounts, id),
            parent < 0 ? null_cell() : ref(accounts, static_cast<uint8_t>(parent))};
}

class GroupedResultsRunTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        auto key = fixtures::number_column(u"Ref");
        auto parent =
            make_data_column(column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(account_type)));
        auto accountsTable =
            korvane::testing::make_table_with_columns(u"Accounts", u"Accounts", account_type, {key, parent}, key.get());
        korvane::testing::set_field_list(accountsTable.get(), parent.get(), {});
        tables_.context->add(account_type, accountsTable);
        tables_.context->all.push_back(korvane::testing::make_table_with_columns(
            u"M", u"M", {},
            {make_data_column(column_setup(u"Account", u"Счет", u"Account", core::TypeDomainPattern(account_type))),
             fixtures::number_column(u"Goods"), fixtures::number_column(u"Amount")}));
        infobase_ = core::InterfacePtr<korvane::testing::SelectDatabaseInfoBase>(
            new korvane::testing::SelectDatabaseInfoBase());
        infobase_->readable = true;
        infobase_->db = core::InterfacePtr<korvane::testing::FakeSelectDatabase>(
            new korvane::testing::FakeSelectDatabase(nullptr, [this](const core::wstring&) { return rows_; }));
    }
    void TearDown() override {
        infobase_ = nullptr;
        rows_ = nullptr;
        StartedModuleTest::TearDown();
    }

    QueryResultData& run(const core::wstring& text, size_t columns, const std::vector<TestRow>& rows) {
        rows_ = core::InterfacePtr<IRecordReader>(make_records(columns, rows).get());
        auto query = tables_.translator();
        query->setInfoBase(infobase_.get());
        query->setText(text);
        query->execute(result_);
        auto face = result_.query<IQueryResultData>();
        EXPECT_TRUE(face);
        return *static_cast<QueryResultData*>(face.get());
    }

    static core::InterfacePtr<ResultSelection> own(const core::InterfacePtr<IResultSelection>& face) {
        return core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(face.get()));
    }
    static std::string text(const core::Value& value) {
        if (value.isNull()) return ".";
        return core::to_utf8(value.toText());
    }
    // Record type, level and the value of column `column` of every record.
    static std::vector<std::string> walk(ResultSelection& selection, int32_t column) {
        std::vector<std::string> lines;
        selection.reset();
        while (selection.next()) {
            core::Value value;
            selection.valueAt(column, value);
            lines.push_back(std::to_string(selection.recordType()) + " " + std::to_string(selection.currentLevel()) +
                            " " + text(value));
        }
        return lines;
    }

    fixtures::Tables tables_;
    core::InterfacePtr<korvane::testing::SelectDatabaseInfoBase> infobase_;
    core::InterfacePtr<IRecordReader> rows_;
    core::InterfacePtr<core::IUnknown> result_;
};

constexpr const char16_t* by_goods =
    u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY OVERALL, Goods";

TEST_F(GroupedResultsRunTest, EachIterationWalksItsRecords) {
    QueryResultData& result = run(by_goods, 2, {{num("1"), num("10")}, {num("2"), num("5")}, {num("1"), num("20")}});
    struct Case {
        int32_t iteration;
        int32_t column;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, 1, {"3 0 35", "1 1 30", "0 2 10", "0 2 20", "1 1 5", "0 2 5"}},
        {0, 0, {"3 0 .", "1 1 1", "0 2 1", "0 2 1", "1 1 2", "0 2 2"}},
        {1, 1, {"3 0 35"}},
        {2, 1, {"3 0 35"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iteration);
        core::InterfacePtr<IResultSelection> chosen;
        result.chooseAll(chosen, c.iteration);
        EXPECT_EQ(walk(*own(chosen), c.column), c.lines);
    }
    core::Value total;
    ASSERT_TRUE(result.overallTotal(0, total));
    EXPECT_EQ(text(total), "35");
}

TEST_F(GroupedResultsRunTest, NestedChoicesWalkTheNextGroupingInsideTheCurrentGroup) {
    QueryResultData& result = run(by_goods, 2, {{num("1"), num("10")}, {num("2"), num("5")}, {num("1"), num("20")}});
    core::InterfacePtr<IResultSelection> chosen;
    result.chooseAll(chosen, 1);
    auto overall = own(chosen);
    ASSERT_TRUE(overall->next());
    core::GenericValue group;
    std::vector<core::GenericValue*> none;
    ASSERT_TRUE(overall->call(2, &group, none));
    EXPECT_EQ(core::Value(group).toText(), result.groupings[0]->name);
    overall->chooseAll(chosen, 1);
    auto goods = own(chosen);
    EXPECT_EQ(walk(*goods, 1), (std::vector<std::string>{"1 1 30", "1 1 5"}));
    goods->reset();
    ASSERT_TRUE(goods->next());
    goods->chooseAll(chosen, 1);
    auto details = own(chosen);
    EXPECT_EQ(walk(*details, 1), (std::vector<std::string>{"0 2 10", "0 2 20"}));
}

TEST_F(GroupedResultsRunTest, HierarchyTotalsOverTheirSubtrees) {
    // 2 is a value and the parent of 1: its total by hierarchy holds its own group total first.
    QueryResultData& result =
        run(u"SELECT M.Account AS Account, M.Amount AS Amount FROM M TOTALS SUM(Amount) BY Account HIERARCHY", 4,
            {movement(1, 2, "1"), movement(1, 2, "2"), movement(2, 0, "4")});
    struct Case {
        int32_t iteration;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {"2 0 7", "1 1 4", "1 1 3"}},
        {2, {"2 0 7"}},
        {0, {"2 0 7", "1 1 4", "0 2 4", "1 1 3", "0 2 1", "0 2 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iteration);
        core::InterfacePtr<IResultSelection> chosen;
        core::wstring names = u"Account";
        result.chooseByNames(chosen, c.iteration, names, nullptr);
        EXPECT_EQ(walk(*own(chosen), 1), c.lines);
    }
    // The same choice with hierarchy inside a total by hierarchy walks its children one level down.
    core::InterfacePtr<IResultSelection> chosen;
    result.chooseByNames(chosen, 2, u"Account", nullptr);
    auto top = own(chosen);
    ASSERT_TRUE(top->next());
    top->chooseByNames(chosen, 2, u"Account", nullptr);
    EXPECT_EQ(walk(*own(chosen), 1), (std::vector<std::string>{"1 1 4", "1 1 3"}));
}

TEST_F(GroupedResultsRunTest, OrderByAppliesToGroupTotalsAndTheirRows) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Group totals by their totals, the rows within a group by their own values.
        {u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M ORDER BY Amount DESC TOTALS SUM(Amount) BY Goods",
         {"1 0 50", "0 1 50", "1 0 30", "0 1 20", "0 1 10"}},
        {u"SELECT M.Goods AS Goods, M.Amount AS Amount FROM M ORDER BY Goods DESC, Amount TOTALS SUM(Amount) BY Goods",
         {"1 0 50", "0 1 50", "1 0 30", "0 1 10", "0 1 20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        QueryResultData& result = run(c.text, 2, {{num("1"), num("10")}, {num("2"), num("50")}, {num("1"), num("20")}});
        core::InterfacePtr<IResultSelection> chosen;
        result.chooseAll(chosen, 0);
        EXPECT_EQ(walk(*own(chosen), 1), c.lines);
    }
}

// Choose(ByGroups) through the script face below every record, detail records too, down the whole
// tree: "level type Goods Amount" of every record in the order walked, each choice's records
// indented below the record it was made at. (The Account column is a reference, which a result
// without an infobase connection does not convert.)
void walk_nested(core::IContext& selection, const std::string& indent, std::vector<std::string>& lines) {
    const int32_t next = selection.findMethod(u"Next");
    const int32_t get = selection.findMethod(u"Get");
    auto cell = [&](int32_t column) {
        const core::Value value = korvane::testing::call_method(selection, get, {core::Value(column)});
        return value.isNull() ? std::string(".") : core::to_utf8(value.toText());
    };
    while (*korvane::testing::call_method(selection, next).getBoolean()) {
        const auto type =
            core::enum_ordinal(korvane::testing::call_method(selection, selection.findMethod(u"RecordType")),
                               select_record_type_enumeration.valueTypeId);
        const core::Value level = korvane::testing::call_method(selection, selection.findMethod(u"Level"));
        lines.push_back(indent + core::to_utf8(level.toText()) + " " + std::to_string(type.value_or(-1)) + " " +
                        cell(1) + " " + cell(2));
        auto below = korvane::testing::call_method(selection, selection.findMethod(u"Choose"),
                                                   {korvane::testing::iteration_value(1)})
                         .getObject<core::IContext>();
        ASSERT_TRUE(below);
        walk_nested(*below, indent + "  ", lines);
    }
}

// The lines of walk_nested from Choose(ByGroups) on the result.
std::vector<std::string> nested_lines(QueryResultData& result) {
    std::vector<std::string> lines;
    core::InterfacePtr<IResultSelection> chosen;
    result.chooseAll(chosen, 1);
    walk_nested(*core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(chosen.get())), "", lines);
    return lines;
}

TEST_F(GroupedResultsRunTest, ANestedWalkBelowEveryRecordShowsEachRecordWithItsTotals) {
    // Account 1 lies below 2, whose parent 0 is no account of the rows, 3 at the top; goods 1, 2
    // and NULL.
    auto row = [](uint8_t id, int parent, const char* goods, const char* amount) {
        TestRow movementRow = movement(id, parent, amount);
        movementRow.insert(movementRow.begin() + 1, goods != nullptr ? num(goods) : null_cell());
        return movementRow;
    };
    struct Case {
        const char16_t* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount FROM M "
         u"TOTALS SUM(Amount) BY OVERALL, Account HIERARCHY, Goods",
         {"0 3 . 127", "  1 2 . 15", "  2 1 . 4", "    3 1 1 4", "      4 0 1 4", "  2 1 . 11", "    3 1 1 9",
          "      4 0 1 1", "      4 0 1 8", "    3 1 2 2", "      4 0 2 2", "  1 1 . 112", "    2 1 . 64",
          "      3 0 . 64", "    2 1 2 48", "      3 0 2 16", "      3 0 2 32"}},
        {u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount FROM M ORDER BY Amount DESC "
         u"TOTALS SUM(Amount) BY OVERALL, Account HIERARCHY, Goods",
         {"0 3 . 127", "  1 1 . 112", "    2 1 . 64", "      3 0 . 64", "    2 1 2 48", "      3 0 2 32",
          "      3 0 2 16", "  1 2 . 15", "  2 1 . 11", "    3 1 1 9", "      4 0 1 8", "      4 0 1 1", "    3 1 2 2",
          "      4 0 2 2", "  2 1 . 4", "    3 1 1 4", "      4 0 1 4"}},
        // One grouping: the walk passes into a total by hierarchy, whose own choice finds no detail
        // record directly below it; the choice below a group total gives its detail records.
        {u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount FROM M "
         u"TOTALS SUM(Amount) BY Account HIERARCHY",
         {"0 2 . 15", "1 1 . 4", "  2 0 1 4", "1 1 . 11", "  2 0 1 1", "  2 0 2 2", "  2 0 1 8", "0 1 . 112",
          "  1 0 2 16", "  1 0 2 32", "  1 0 . 64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        QueryResultData& result =
            run(c.text, 5,
                {row(1, 2, "1", "1"), row(1, 2, "2", "2"), row(2, 0, "1", "4"), row(1, 2, "1", "8"),
                 row(3, -1, "2", "16"), row(3, -1, "2", "32"), row(3, -1, nullptr, "64")});
        EXPECT_EQ(nested_lines(result), c.lines);
    }
}

TEST_F(GroupedResultsRunTest, EveryAggregateOfANestedWalkTotalsTheDetailRowsAtEachLevel) {
    // Each level of the walk totals the detail rows below it again: a NULL amount counts in none
    // of the aggregates, a movement without goods makes a NULL group, and account 4 (whose parent
    // 0 is no account of the rows) stands at the top without a total by hierarchy.
    auto row = goods_movement;
    const std::vector<TestRow> rows = {row(1, 2, "1", "1"),         row(1, 2, "2", nullptr), row(2, 3, "1", "4"),
                                       row(1, 2, "1", "8"),         row(3, -1, "2", "16"),   row(3, -1, nullptr, "32"),
                                       row(4, 0, nullptr, nullptr), row(4, 0, "2", "-64")};
    struct Case {
        const char16_t* aggregate;
        std::vector<std::string> lines;
    };
    // Account 3 at the top, 2 below it, 1 below 2.
    const Case cases[] = {
        {u"SUM",
         {"0 3 . -3",       "  1 2 . 61",    "  2 1 . 48",    "    3 1 . 32",   "      4 0 . 32", "    3 1 2 16",
          "      4 0 2 16", "  2 2 . 13",    "  3 1 . 4",     "    4 1 1 4",    "      5 0 1 4",  "  3 1 . 9",
          "    4 1 1 9",    "      5 0 1 1", "      5 0 1 8", "    4 1 2 .",    "      5 0 2 .",  "  1 1 . -64",
          "    2 1 . .",    "      3 0 . .", "    2 1 2 -64", "      3 0 2 -64"}},
        {u"COUNT",
         {"0 3 . 6",        "  1 2 . 5",     "  2 1 . 2",     "    3 1 . 1",    "      4 0 . 32", "    3 1 2 1",
          "      4 0 2 16", "  2 2 . 3",     "  3 1 . 1",     "    4 1 1 1",    "      5 0 1 4",  "  3 1 . 2",
          "    4 1 1 2",    "      5 0 1 1", "      5 0 1 8", "    4 1 2 .",    "      5 0 2 .",  "  1 1 . 1",
          "    2 1 . .",    "      3 0 . .", "    2 1 2 1",   "      3 0 2 -64"}},
        {u"MAX",
         {"0 3 . 32",       "  1 2 . 32",    "  2 1 . 32",    "    3 1 . 32",   "      4 0 . 32", "    3 1 2 16",
          "      4 0 2 16", "  2 2 . 8",     "  3 1 . 4",     "    4 1 1 4",    "      5 0 1 4",  "  3 1 . 8",
          "    4 1 1 8",    "      5 0 1 1", "      5 0 1 8", "    4 1 2 .",    "      5 0 2 .",  "  1 1 . -64",
          "    2 1 . .",    "      3 0 . .", "    2 1 2 -64", "      3 0 2 -64"}},
        {u"MIN",
         {"0 3 . -64",      "  1 2 . 1",     "  2 1 . 16",    "    3 1 . 32",   "      4 0 . 32", "    3 1 2 16",
          "      4 0 2 16", "  2 2 . 1",     "  3 1 . 4",     "    4 1 1 4",    "      5 0 1 4",  "  3 1 . 1",
          "    4 1 1 1",    "      5 0 1 1", "      5 0 1 8", "    4 1 2 .",    "      5 0 2 .",  "  1 1 . -64",
          "    2 1 . .",    "      3 0 . .", "    2 1 2 -64", "      3 0 2 -64"}},
        {u"AVG", {"0 3 . -0.5",     "  1 2 . 12.2",   "  2 1 . 24",     "    3 1 . 32",
                  "      4 0 . 32", "    3 1 2 16",   "      4 0 2 16", "  2 2 . 4.33333333333333333333",
                  "  3 1 . 4",      "    4 1 1 4",    "      5 0 1 4",  "  3 1 . 4.5",
                  "    4 1 1 4.5",  "      5 0 1 1",  "      5 0 1 8",  "    4 1 2 .",
                  "      5 0 2 .",  "  1 1 . -64",    "    2 1 . .",    "      3 0 . .",
                  "    2 1 2 -64",  "      3 0 2 -64"}},
    };
    for (const Case& c : cases) {
        const core::wstring text = core::wstring(
                                       u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount "
                                       u"FROM M TOTALS ") +
                                   c.aggregate + u"(Amount) BY OVERALL, Account HIERARCHY, Goods";
        SCOPED_TRACE(core::to_utf8(text));
        QueryResultData& result = run(text, 5, rows);
        EXPECT_EQ(nested_lines(result), c.lines);
    }
}

TEST_F(GroupedResultsRunTest, SumsTakenByKeyPathEqualTheRowsReadAgain) {
    // The sums of a result's rows by the path of their keys stand for the rows of a group record
    // where those are exactly the rows of one path; every walk here gives the same lines with
    // the sums and with each record's rows read again. Account 1 lies below 2, 2 below 3; 4's
    // parent 0 is no account of the rows; NULL goods and NULL amounts; a group of NULLs only.
    auto row = goods_movement;
    const std::vector<TestRow> rows = {row(1, 2, "1", "1.5"),       row(1, 2, "2", nullptr), row(2, 3, "1", "4"),
                                       row(1, 2, "1", "8"),         row(3, -1, "2", "16"),   row(3, -1, nullptr, "32"),
                                       row(4, 0, nullptr, nullptr), row(4, 0, "2", "-64"),   row(2, 3, "2", "0.25"),
                                       row(4, 0, "3", nullptr)};
    using Walk = std::function<std::vector<std::string>(QueryResultData&)>;
    auto chosen = [](QueryResultData& result, int32_t iteration, const core::wstring* names,
                     const core::wstring* values = nullptr) {
        core::InterfacePtr<IResultSelection> selection;
        if (names == nullptr) result.chooseAll(selection, iteration);
        else result.chooseByNames(selection, iteration, *names, values);
        return own(selection);
    };
    const core::wstring goods = u"Goods";
    const core::wstring accountAndGoods = u"Account, Goods";
    const core::wstring goodsAndAccount = u"Goods, Account";
    const core::wstring all = u"ALL";
    const std::pair<const char*, Walk> walks[] = {
        {"by groups below every record", [&](QueryResultData& result) { return nested_lines(result); }},
        {"linear", [&](QueryResultData& result) { return walk(*chosen(result, 0, nullptr), 2); }},
        {"by groups with hierarchy", [&](QueryResultData& result) { return walk(*chosen(result, 2, nullptr), 2); }},
        {"goods first, then below every record",
         [&](QueryResultData& result) {
             std::vector<std::string> lines;
             walk_nested(*chosen(result, 1, &goods), "", lines);
             return lines;
         }},
        {"account and goods in one choice",
         [&](QueryResultData& result) { return walk(*chosen(result, 0, &accountAndGoods), 2); }},
        {"goods and account in one choice",
         [&](QueryResultData& result) { return walk(*chosen(result, 0, &goodsAndAccount), 2); }},
        {"goods and account in one choice, by groups",
         [&](QueryResultData& result) { return walk(*chosen(result, 1, &goodsAndAccount), 2); }},
        {"goods and account in one choice, linear, then below every record",
         [&](QueryResultData& result) {
             std::vector<std::string> lines;
             walk_nested(*chosen(result, 0, &goodsAndAccount), "", lines);
             return lines;
         }},
        {"every goods value below each account",
         [&](QueryResultData& result) {
             std::vector<std::string> lines;
             auto top = chosen(result, 1, nullptr);
             while (top->next()) {
                 core::InterfacePtr<IResultSelection> accounts;
                 top->chooseByNames(accounts, 2, u"Account", nullptr);
                 auto account = own(accounts);
                 while (account->next()) {
                     core::InterfacePtr<IResultSelection> below;
                     account->chooseByNames(below, 1, goods, &all);
                     for (const std::string& line : walk(*own(below), 2)) lines.push_back(line);
                 }
             }
             return lines;
         }},
    };
    for (const char16_t* order : {u"", u"ORDER BY Amount DESC "}) {
        const core::wstring text = core::wstring(
                                       u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount "
                                       u"FROM M ") +
                                   order + u"TOTALS SUM(Amount) BY OVERALL, Account HIERARCHY, Goods";
        for (const auto& [name, walkOf] : walks) {
            SCOPED_TRACE(core::to_utf8(text) + ": " + name);
            QueryResultData& summed = run(text, 5, rows);
            const std::vector<std::string> bySums = walkOf(summed);
            EXPECT_TRUE(summed.groupTotals) << "the sums by key path were made";
            // The result's own detail records, which a choice on the result walks as they are,
            // are as the run made them, and a second walk gives the same lines.
            std::vector<int32_t> kept;
            for (const ResultRowRef& record : summed.totalsRows->nodes)
                kept.push_back(record.flags == 0 && !record.children ? record.row : -1);
            EXPECT_EQ(kept, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
            EXPECT_EQ(walkOf(summed), bySums);
            QueryResultData& read = run(text, 5, rows);
            read.groupTotalsTried = true;  // no sums by key path: every total read from the rows
            const std::vector<std::string> byRows = walkOf(read);
            EXPECT_FALSE(read.groupTotals);
            EXPECT_FALSE(bySums.empty());
            EXPECT_EQ(bySums, byRows);
        }
    }
}

TEST_F(GroupedResultsRunTest, SumsTakenByKeyPathAtEveryDepthOfAWalkEqualTheRowsReadAgain) {
    // A walk goes down the paths of the sums one grouping at a time: below the first level each
    // group record takes the sums of its parent's path and its own key, at any depth (the same
    // field grouped again below another keeps one group per parent group). Every walk gives the
    // same lines with the sums and with each record's rows read again.
    auto row = goods_movement;
    const std::vector<TestRow> rows = {row(1, 2, "1", "1.5"),       row(1, 2, "2", nullptr), row(2, 3, "1", "4"),
                                       row(1, 2, "1", "8"),         row(3, -1, "2", "16"),   row(3, -1, nullptr, "32"),
                                       row(4, 0, nullptr, nullptr), row(4, 0, "2", "-64"),   row(2, 3, "2", "0.25"),
                                       row(4, 0, "3", nullptr),     row(2, 3, "1", "128"),   row(3, -1, "2", "256")};
    const char16_t* const totals[] = {
        u"BY Account, Goods",
        u"BY Goods, Account",
        u"BY OVERALL, Goods, Account, Goods",
        u"BY Account, Goods, Account, Goods, Account",
    };
    using Walk = std::function<std::vector<std::string>(QueryResultData&)>;
    auto chosen = [](QueryResultData& result, int32_t iteration) {
        core::InterfacePtr<IResultSelection> selection;
        result.chooseAll(selection, iteration);
        return own(selection);
    };
    const std::pair<const char*, Walk> walks[] = {
        {"linear", [&](QueryResultData& result) { return walk(*chosen(result, 0), 2); }},
        {"by groups", [&](QueryResultData& result) { return walk(*chosen(result, 1), 2); }},
        {"by groups below every record", [&](QueryResultData& result) { return nested_lines(result); }},
    };
    for (const char16_t* by : totals) {
        const core::wstring text =
            core::wstring(
                u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount FROM M TOTALS SUM(Amount) ") +
            by;
        for (const auto& [name, walkOf] : walks) {
            SCOPED_TRACE(core::to_utf8(text) + ": " + name);
            QueryResultData& summed = run(text, 5, rows);
            const std::vector<std::string> bySums = walkOf(summed);
            EXPECT_TRUE(summed.groupTotals) << "the sums by key path were made";
            QueryResultData& read = run(text, 5, rows);
            read.groupTotalsTried = true;  // no sums by key path: every total read from the rows
            const std::vector<std::string> byRows = walkOf(read);
            EXPECT_FALSE(read.groupTotals);
            EXPECT_FALSE(bySums.empty());
            EXPECT_EQ(bySums, byRows);
        }
    }
}

// Choose(ByGroups) without lists below a group record walks the first grouping after the last one
// the path of choices holds that the path does not, else the first before it, else the detail
// records: from the first record down, the grouping of the records of each choice.
TEST_F(GroupedResultsRunTest, AChoiceWithoutListsTakesTheNextGroupingThePathDoesNotHold) {
    const char16_t* text =
        u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount FROM M "
        u"TOTALS SUM(Amount) BY OVERALL, Account, Goods";
    auto row = [](uint8_t id, const char* goods, const char* amount) {
        TestRow movementRow = movement(id, 0, amount);
        movementRow.insert(movementRow.begin() + 1, num(goods));
        return movementRow;
    };
    struct Case {
        const char16_t* groupings;  // of the first choice, on the result
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {u"Account", {"Account", "Goods", "OVERALL", "detail"}},
        {u"Goods", {"Goods", "OVERALL", "Account", "detail"}},
        {u"Overall", {"OVERALL", "Account", "Goods", "detail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.groupings));
        QueryResultData& result = run(text, 5, {row(1, "7", "10"), row(2, "8", "20")});
        core::InterfacePtr<IResultSelection> chosen;
        result.chooseByNames(chosen, 1, c.groupings, nullptr);
        core::InterfacePtr<core::IContext> selection = chosen.query<core::IContext>();
        std::vector<std::string> groups;
        while (selection && groups.size() < 6) {
            auto& s = dynamic_cast<ResultSelection&>(*selection);
            if (!*korvane::testing::call_method(*selection, selection->findMethod(u"Next")).getBoolean()) break;
            const std::string group =
                core::to_utf8(korvane::testing::call_method(*selection, selection->findMethod(u"Group")).toText());
            groups.push_back(s.recordType() == selection_detail_record ? "detail" : group);
            if (s.recordType() == selection_detail_record) break;
            selection = korvane::testing::call_method(*selection, selection->findMethod(u"Choose"),
                                                      {korvane::testing::iteration_value(1)})
                            .getObject<core::IContext>();
        }
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_F(GroupedResultsRunTest, GroupsOfARowOrTwoAreTotalledFromTheirRows) {
    // 5,000 rows: by 5,000 goods (a path per row: no sums by key path are made) and by 10 goods
    // (they are); the totals are the same either way.
    struct Case {
        int32_t goodsCount;
        bool summedByPath;
        std::vector<std::string> firstLines;
    };
    // Goods 0 first: the rows 5000 (alone), or 10, 20, ... 5000.
    const Case cases[] = {{5000, false, {"3 0 12502500", "1 1 5000", "0 2 5000"}},
                          {10, true, {"3 0 12502500", "1 1 1252500", "0 2 10"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goodsCount);
        std::vector<TestRow> rows;
        for (int32_t i = 1; i <= 5000; ++i)
            rows.push_back({num(std::to_string(i % c.goodsCount).c_str()), num(std::to_string(i).c_str())});
        QueryResultData& result = run(by_goods, 2, rows);
        core::InterfacePtr<IResultSelection> chosen;
        result.chooseAll(chosen, 0);
        std::vector<std::string> lines = walk(*own(chosen), 1);
        EXPECT_EQ(static_cast<bool>(result.groupTotals), c.summedByPath);
        lines.resize(3);
        EXPECT_EQ(lines, c.firstLines);
    }
}

// What the script sees of a selection, in this order: its type and presentation, Next, every
// other method of its script face (the text of the error where one raises), its properties, its
// row values, its totals, what a choice inside it answers, and Next again after Reset.
std::vector<std::string> script_face(core::IValue& value) {
    auto& selection = dynamic_cast<core::IContext&>(value);
    std::vector<std::string> seen;
    auto show = [](const core::Value& answer) {
        return answer.isUndefined() ? std::string("undefined") : core::to_utf8(answer.toText());
    };
    auto say = [&](const char* method, std::vector<core::Value> args = {}) {
        const int32_t number = selection.findMethod(core::from_utf8(method));
        try {
            bool answered = false;
            const core::Value answer = korvane::testing::call_method(selection, number, std::move(args), &answered);
            seen.push_back(std::string(method) + " #" + std::to_string(number) + " " + (answered ? "yes " : "no ") +
                           show(answer));
        } catch (const core::Exception& error) {
            seen.push_back(std::string(method) + " raises " + error.what());
        }
    };
    core::wstring presentation = u"x";
    auto* typed = dynamic_cast<core::ValueImplBase*>(&value);
    seen.push_back(std::string("type ") +
                   (typed != nullptr && typed->typeId() == type_id_query_result_selection ? "selection" : "other") +
                   " text " + (value.getString(presentation) ? "yes" : "no") + " '" + core::to_utf8(presentation) +
                   "'");
    say("Next");
    say("RecordType");
    say("Group");
    say("Level");
    say("Count");
    say("Get", {core::Value(0)});
    say("Get", {core::Value(7)});
    say("NextByFieldValue", {core::Value(u"Goods")});
    say("FindNext", {core::Value(1), core::Value(u"Goods")});
    say("Unknown");
    seen.push_back("methods " + std::to_string(selection.getNMethods()) + " params of Choose " +
                   std::to_string(selection.getNParams(selection.findMethod(u"Choose"))));
    const int32_t goods = selection.findProp(u"Goods");
    core::GenericValue property;
    const bool read = selection.getPropVal(goods, property);
    seen.push_back("properties " + std::to_string(selection.getNProps()) + " Goods #" + std::to_string(goods) +
                   (read ? " read " + show(core::Value(property)) : " not read"));
    auto& rows = dynamic_cast<core::IIndexedValues&>(value);
    core::Value cell;
    seen.push_back("row values " + std::to_string(rows.count()) + (rows.item(cell, 0) ? " read" : " not read"));
    auto& totals = dynamic_cast<ISelectionTotals&>(value);
    std::vector<core::InterfacePtr<core::IUnknown>> handles;
    const bool tree = totals.childHandles(nullptr, handles);
    core::Value total;
    const bool summed = totals.selectionTotal(0, total);
    seen.push_back(std::string("totals ") + (tree ? "tree " : "no tree ") + std::to_string(handles.size()) +
                   (summed ? " total " + show(total) : " no total"));
    const core::Value inner = korvane::testing::call_method(selection, selection.findMethod(u"Choose"),
                                                            {korvane::testing::iteration_value(1)});
    auto innerSelection = inner.getObject<core::IContext>();
    seen.push_back(std::string("choice ") + (innerSelection ? "made" : "none"));
    if (innerSelection) {
        const core::Value level = korvane::testing::call_method(*innerSelection, innerSelection->findMethod(u"Level"));
        const core::Value more = korvane::testing::call_method(*innerSelection, innerSelection->findMethod(u"Next"));
        seen.push_back("choice Level " + show(level) + " Next " + show(more));
    }
    say("Reset");
    say("Next");
    return seen;
}

TEST_F(GroupedResultsRunTest, TheChoiceBelowADetailRecordAnswersAsAFullSelectionWithoutRecords) {
    QueryResultData& result = run(by_goods, 2, {{num("1"), num("10")}, {num("2"), num("50")}, {num("1"), num("20")}});
    core::InterfacePtr<IResultSelection> top;
    result.chooseAll(top, 1);
    // Down the script face to the first detail record: the overall record, goods 1, its first row.
    core::InterfacePtr<core::IContext> details = top.query<core::IContext>();
    for (int depth = 0; depth < 2; ++depth) {
        ASSERT_TRUE(*korvane::testing::call_method(*details, details->findMethod(u"Next")).getBoolean());
        details = korvane::testing::call_method(*details, details->findMethod(u"Choose"),
                                                {korvane::testing::iteration_value(1)})
                      .getObject<core::IContext>();
        ASSERT_TRUE(details);
    }
    ASSERT_TRUE(*korvane::testing::call_method(*details, details->findMethod(u"Next")).getBoolean());
    auto* parent = dynamic_cast<ResultSelection*>(details.get());
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->recordType(), selection_detail_record);
    auto references = [](core::IUnknown* object) {
        object->addRef();
        return object->release();
    };
    const uint32_t parentReferences = references(details.get());

    for (int32_t iteration : {0, 1, 2}) {
        SCOPED_TRACE(iteration);
        // The selection a choice with nothing left to group was before: built in full at once.
        core::InterfacePtr<ResultSelection> whole = ResultSelection::build(&result, parent, {}, {}, false, nullptr);
        whole->setIteration(iteration);
        whole->setBaseLevel(parent->currentLevel() + 1);
        auto chosen = korvane::testing::call_method(*details, details->findMethod(u"Choose"),
                                                    {korvane::testing::iteration_value(iteration)})
                          .getObject<core::IValue>();
        ASSERT_TRUE(chosen);
        EXPECT_NE(dynamic_cast<EmptySelection*>(chosen.get()), nullptr);
        EXPECT_EQ(references(details.get()), parentReferences + 2);  // held by both
        // The parent moves on before anything but Next is asked: nothing it shows now is taken.
        ASSERT_TRUE(parent->next());
        const std::vector<std::string> expected = script_face(*whole);
        EXPECT_EQ(script_face(*chosen), expected);
        chosen = nullptr;
        whole = nullptr;
        EXPECT_EQ(references(details.get()), parentReferences);
        parent->reset();
        ASSERT_TRUE(parent->next());
    }
}

TEST_F(GroupedResultsRunTest, TheChoiceBelowADetailRecordKeepsItsParentsAndResultAliveUntilReleased) {
    QueryResultData& result = run(by_goods, 2, {{num("1"), num("10")}, {num("2"), num("50")}});
    core::InterfacePtr<IResultSelection> top;
    result.chooseAll(top, 0);
    auto linear = top.query<core::IContext>();
    ASSERT_TRUE(*korvane::testing::call_method(*linear, linear->findMethod(u"Next")).getBoolean());
    // Linear walks every record; below a detail record nothing is left to group.
    while (dynamic_cast<ResultSelection&>(*linear).recordType() != selection_detail_record)
        ASSERT_TRUE(*korvane::testing::call_method(*linear, linear->findMethod(u"Next")).getBoolean());
    auto empty =
        korvane::testing::call_method(*linear, linear->findMethod(u"Choose"), {korvane::testing::iteration_value(1)})
            .getObject<core::IContext>();
    ASSERT_NE(dynamic_cast<EmptySelection*>(empty.get()), nullptr);
    const int32_t level = dynamic_cast<ResultSelection&>(*linear).currentLevel() + 1;
    // Only the chosen selection is left: it holds its parent, which holds the result.
    top = nullptr;
    linear = nullptr;
    result_ = nullptr;
    EXPECT_EQ(*korvane::testing::call_method(*empty, empty->findMethod(u"Next")).getBoolean(), false);
    EXPECT_EQ(korvane::testing::call_method(*empty, empty->findMethod(u"Level")).toText(), core::Value(level).toText());
    EXPECT_EQ(korvane::testing::call_method(*empty, empty->findMethod(u"Count")).toText(), core::Value(0).toText());
    // Released last, it takes the rest with it (the leak check of the sanitizer build sees any left).
    empty = nullptr;
}

// A selection below a detail record that was let go without being asked for more than Next serves
// the parent's next such choice: it answers as a fresh choice of that record, one still held is
// never handed out twice, one that built its full selection is not taken again, and the parent's
// end takes the kept one with it.
TEST_F(GroupedResultsRunTest, TheChoiceBelowADetailRecordLetGoAnswersTheNextChoiceAsNew) {
    QueryResultData& result = run(by_goods, 2, {{num("1"), num("10")}, {num("2"), num("50")}, {num("1"), num("5")}});
    core::InterfacePtr<IResultSelection> top;
    result.chooseAll(top, 0);
    auto linear = top.query<core::IContext>();
    auto& walked = dynamic_cast<ResultSelection&>(*linear);
    auto call = [](core::IContext& on, const char16_t* method, std::vector<core::Value> args = {}) {
        return korvane::testing::call_method(on, on.findMethod(method), std::move(args));
    };
    auto nextDetail = [&] {
        do {
            if (!*call(*linear, u"Next").getBoolean()) return false;
        } while (walked.recordType() != selection_detail_record);
        return true;
    };
    auto chooseBelow = [&](int32_t iteration) {
        return call(*linear, u"Choose", {korvane::testing::iteration_value(iteration)}).getObject<core::IContext>();
    };
    auto expectFresh = [&](core::IContext& chosen, int32_t iteration) {
        SCOPED_TRACE(iteration);
        EXPECT_EQ(*call(chosen, u"Next").getBoolean(), false);
        EXPECT_EQ(call(chosen, u"Level").toText(), core::Value(walked.currentLevel() + 1).toText());
        EXPECT_EQ(call(chosen, u"Count").toText(), core::Value(0).toText());
        auto inner =
            call(chosen, u"Choose", {korvane::testing::iteration_value(iteration)}).getObject<core::IContext>();
        ASSERT_TRUE(inner);
        EXPECT_EQ(*call(*inner, u"Next").getBoolean(), false);
    };
    ASSERT_TRUE(nextDetail());
    core::IContext* first = nullptr;
    {
        auto chosen = chooseBelow(1);
        ASSERT_NE(dynamic_cast<EmptySelection*>(chosen.get()), nullptr);
        first = chosen.get();
        EXPECT_EQ(*call(*chosen, u"Next").getBoolean(), false);
    }
    // Let go after Next only: kept by the parent and handed out again, as a choice of its own.
    ASSERT_TRUE(nextDetail());
    auto again = chooseBelow(2);
    EXPECT_EQ(again.get(), first);
    // While it is held, the next choice is another selection.
    auto other = chooseBelow(1);
    EXPECT_NE(other.get(), again.get());
    expectFresh(*again, 2);  // asked for more than Next: it builds its full selection
    expectFresh(*other, 1);
    again = nullptr;  // not kept: its full selection holds state of its own
    other = nullptr;  // kept
    ASSERT_TRUE(nextDetail());
    auto third = chooseBelow(1);
    expectFresh(*third, 1);
    third = nullptr;
    // The walk's end takes the kept selection with it (the leak check of the sanitizer build sees
    // one left).
    top = nullptr;
    linear = nullptr;
}

}  // namespace
}  // namespace korvane::query
