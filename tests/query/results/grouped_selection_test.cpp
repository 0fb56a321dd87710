// Selections of results with TOTALS: the record trees they walk by groups, linearly and by
// hierarchy, the lists they are chosen with, their errors, and the totals computed in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/compiler/select_exception.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/constant_node.h"
#include "query/results/result_grouping.h"
#include "query/results/selection_fixtures.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using query::QueryResultData;
using query::ResultGrouping;
using query::ResultSelection;

constexpr int32_t linear = 0;
constexpr int32_t by_groups = 1;
constexpr int32_t with_hierarchy = 2;

// The main rows: Account, Goods, Amount. Row 4's account has no group of its own.
const std::vector<TestRow> movement_rows = {
    {str(u"A"), str(u"x"), num("10")}, {str(u"A"), str(u"x"), num("20")}, {str(u"A"), str(u"y"), num("1")},
    {str(u"B"), str(u"x"), num("5")},  {str(u"C"), str(u"x"), num("7")},
};

// A grouping over one key cell of the main rows; its own rows hold the keys given, and its own
// tree one group total per own row, or the tree given.
core::InterfacePtr<ResultGrouping> key_grouping(QueryResultData& result, const char16_t* name, int32_t keyCell,
                                                const std::vector<TestRow>& ownRows,
                                                const std::vector<TreeRecord>& tree = {}) {
    auto grouping = add_grouping(result, name);
    grouping->column = keyCell;
    grouping->rowSetIndex = 0;
    grouping->firstCell = keyCell;
    grouping->cellMap.assign(result.rowSets.size(), {});
    grouping->cellMap[0][keyCell] = 0;
    auto own = make_records(1, ownRows);
    grouping->recordReader = own.query<IRecordReader>();
    grouping->recordWriter = own.query<IRecordWriter>();
    std::vector<TreeRecord> records = tree;
    if (records.empty())
        for (size_t row = 0; row < ownRows.size(); ++row) records.push_back({static_cast<int32_t>(row), 0x0001, {}});
    grouping->ownTree = make_tree(records);
    // Every record of the grouping's tree carries the grouping's number.
    auto number = [&](query::ResultTreeLevel& level, auto& self) -> void {
        for (auto& record : level.nodes) {
            record.grouping = static_cast<uint16_t>(grouping->key);
            if (record.children) self(*record.children, self);
        }
    };
    number(*grouping->ownTree, number);
    return grouping;
}

core::InterfacePtr<ResultGrouping> overall_grouping(QueryResultData& result) {
    auto grouping = add_grouping(result, u"Overall");
    grouping->overall = true;
    return grouping;
}

query::TotalsColumn totals_column(query::ExprNode* aggregate, int32_t cell) {
    query::TotalsColumn column;
    column.rowSetIndex = 0;
    column.firstCell = cell;
    column.selectIndex = cell;
    column.aggregate = query::ExprNodeRef(aggregate);
    return column;
}

query::ExprNode* sum_node() { return new query::SumNode(new query::ConstantNode(core::Value(0))); }
query::ExprNode* count_node() { return new query::CountNode(new query::ConstantNode(core::Value(0))); }

// Groups of Period p1 and p2 over rows of Period, Account, Opening, Closing, whose Opening and
// Closing are paired totals (the first value, the last value), carried in memory.
core::InterfacePtr<ResultGrouping> pair_periods(QueryResultData& result) {
    result.totalsRows = std::make_shared<query::ResultTreeLevel>();
    query::fillRowList(result.rowSets[0].get(), *result.totalsRows);
    auto period = key_grouping(result, u"Period", 0, {{str(u"p1")}, {str(u"p2")}});
    period->pairedInMemory = true;
    result.groupKeyMap[{0, 1}] = -1;
    result.pairedTotalsA = {query::PairRecord{0, 2, 0, 3}};
    result.pairsAFound = true;
    result.totalsColumns = {totals_column(sum_node(), 2), totals_column(sum_node(), 3)};
    result.totalsColumns[0].isPaired = result.totalsColumns[0].isFirstOfPair = true;
    result.totalsColumns[1].isPaired = true;
    result.totalsColumns[1].pairSlot = 1;
    return period;
}

class GroupedSelectionTest : public ModuleClassesTest {
protected:
    void SetUp() override {
        ModuleClassesTest::SetUp();
        install_selection_choice();
        result_ = make_result({u"Account", u"Goods", u"Amount"}, 3, movement_rows);
        result_->totalsRows = std::make_shared<query::ResultTreeLevel>();
        query::fillRowList(result_->rowSets[0].get(), *result_->totalsRows);
        result_->totalsColumns = {totals_column(sum_node(), 2)};
    }

    // Groupings Account (A, B) and Goods (x, y), after an OVERALL grouping when asked.
    void addGroupings(bool withOverall) {
        if (withOverall) overall_grouping(*result_);
        key_grouping(*result_, u"Account", 0, {{str(u"A")}, {str(u"B")}});
        key_grouping(*result_, u"Goods", 1, {{str(u"x")}, {str(u"y")}});
    }

    static core::InterfacePtr<ResultSelection> own(const core::InterfacePtr<IResultSelection>& face) {
        return core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(face.get()));
    }
    core::InterfacePtr<ResultSelection> choose(int32_t iteration, const char16_t* groupings = nullptr,
                                               const char16_t* values = nullptr) {
        core::InterfacePtr<IResultSelection> out;
        core::wstring valuesText = values ? values : u"";
        if (groupings == nullptr) result_->chooseAll(out, iteration);
        else result_->chooseByNames(out, iteration, groupings, values ? &valuesText : nullptr);
        return own(out);
    }
    static core::InterfacePtr<ResultSelection> chooseIn(ResultSelection& parent, int32_t iteration,
                                                        const char16_t* groupings = nullptr,
                                                        const char16_t* values = nullptr) {
        core::InterfacePtr<IResultSelection> out;
        core::wstring valuesText = values ? values : u"";
        if (groupings == nullptr) parent.chooseAll(out, iteration);
        else parent.chooseByNames(out, iteration, groupings, values ? &valuesText : nullptr);
        return own(out);
    }

    static std::string text(const core::Value& value) {
        if (value.isNull()) return ".";
        if (value.isUndefined()) return "?";
        return core::to_utf8(value.toText());
    }
    // One line per record: record type, level, grouping name, then the visible columns.
    static std::string line(ResultSelection& selection) {
        std::string out = std::to_string(selection.recordType()) + " " + std::to_string(selection.currentLevel());
        core::GenericValue group;
        std::vector<core::GenericValue*> none;
        selection.call(2, &group, none);
        const std::string name = core::to_utf8(core::Value(group).toText());
        out += " " + (name.empty() ? std::string("-") : name);
        for (int32_t column = 0; column < selection.count(); ++column) {
            core::Value value;
            selection.valueAt(column, value);
            out += " " + text(value);
        }
        return out;
    }
    static std::vector<std::string> walk(ResultSelection& selection) {
        std::vector<std::string> lines;
        selection.reset();
        while (selection.next()) lines.push_back(line(selection));
        return lines;
    }

    core::InterfacePtr<QueryResultData> result_;
};

TEST_F(GroupedSelectionTest, ModeWordsByIterationAndList) {
    struct Case {
        bool groupings;
        int32_t iteration;
        const char16_t* names;  // null: no names
        int32_t mode;
    };
    const Case cases[] = {
        {true, linear, nullptr, 33},     {true, by_groups, nullptr, 37},       {true, by_groups, u"Account,", 33},
        {true, with_hierarchy, u"", 33}, {true, with_hierarchy, nullptr, 35},  {false, linear, nullptr, 0},
        {false, by_groups, nullptr, 0},  {false, with_hierarchy, nullptr, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iteration) + (c.groupings ? " with groupings" : " without"));
        result_->groupings.clear();
        if (c.groupings) addGroupings(false);
        auto selection = choose(c.iteration, c.names);
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->mode(), c.mode);
    }
}

TEST_F(GroupedSelectionTest, ByGroupsWalksOneGroupingAtATime) {
    addGroupings(false);
    auto accounts = choose(by_groups);
    EXPECT_EQ(accounts->groupingList(), (std::vector<int32_t>{0}));
    // Row 4 matches no account: it lies under a placeholder that is not shown by groups.
    EXPECT_EQ(walk(*accounts), (std::vector<std::string>{"1 0 Account A . 31", "1 0 Account B . 5"}));

    accounts->reset();
    ASSERT_TRUE(accounts->next());
    auto goods = chooseIn(*accounts, by_groups);
    EXPECT_EQ(goods->groupingList(), (std::vector<int32_t>{1}));
    EXPECT_EQ(walk(*goods), (std::vector<std::string>{"1 1 Goods A x 30", "1 1 Goods A y 1"}));

    goods->reset();
    ASSERT_TRUE(goods->next());
    auto details = chooseIn(*goods, by_groups);
    EXPECT_EQ(details->groupingList(), (std::vector<int32_t>{-3}));
    EXPECT_EQ(walk(*details), (std::vector<std::string>{"0 2 - A x 10", "0 2 - A x 20"}));

    // Below the detail records nothing is left to choose.
    details->reset();
    ASSERT_TRUE(details->next());
    auto nothing = chooseIn(*details, by_groups);
    EXPECT_TRUE(nothing->groupingList().empty());
    EXPECT_FALSE(nothing->next());
    EXPECT_EQ(nothing->recordCount(), 0);
}

TEST_F(GroupedSelectionTest, LinearShowsEachGroupBeforeItsContents) {
    addGroupings(true);
    auto selection = choose(linear);
    EXPECT_EQ(selection->groupingList(), (std::vector<int32_t>{0, 1, 2, -3}));
    EXPECT_EQ(walk(*selection), (std::vector<std::string>{
                                    "3 0 Overall . . 43",
                                    "1 1 Account A . 31",
                                    "1 2 Goods A x 30",
                                    "0 3 - A x 10",
                                    "0 3 - A x 20",
                                    "1 2 Goods A y 1",
                                    "0 3 - A y 1",
                                    "1 1 Account B . 5",
                                    "1 2 Goods B x 5",
                                    "0 3 - B x 5",
                                    // The placeholder is not shown; its detail record is.
                                    "0 1 - C x 7",
                                }));
    core::Value total;
    ASSERT_TRUE(result_->overallTotal(0, total));
    EXPECT_EQ(text(total), "43");
}

// Keys are grouped as they compare (letter case folded, 10.5 = 10.50), however far apart their rows
// lie and whichever selection meets them first; rows of keys without a group of their own follow in
// the order of their keys, not in the order they were met.
TEST_F(GroupedSelectionTest, GoodsKeysGroupAsTheyCompareAndLeftOversFollowInKeyOrder) {
    struct Case {
        const char* name;
        std::vector<TestRow> rows;   // Account, Goods, Amount
        std::vector<TestRow> goods;  // the own rows of Goods
        std::vector<std::string> linear;
        std::vector<std::string> goodsOfB;  // by groups below account B
    };
    const Case cases[] = {
        {"strings",
         {{str(u"A"), str(u"z"), num("1")},
          {str(u"A"), str(u"x"), num("10")},
          {str(u"B"), str(u"X"), num("100")},
          {str(u"A"), str(u"w"), num("2")},
          {str(u"A"), str(u"X"), num("20")},
          {str(u"A"), str(u"z"), num("4")},
          {str(u"B"), str(u"x"), num("200")}},
         {{str(u"x")}, {str(u"y")}},
         {"1 0 Account A . 37", "1 1 Goods A x 30", "0 2 - A x 10", "0 2 - A X 20", "0 1 - A w 2", "0 1 - A z 1",
          "0 1 - A z 4", "1 0 Account B . 300", "1 1 Goods B x 300", "0 2 - B X 100", "0 2 - B x 200"},
         {"1 1 Goods B x 300"}},
        {"numbers",
         {{str(u"A"), num("3"), num("1")},
          {str(u"A"), num("10.5"), num("10")},
          {str(u"B"), num("10.50"), num("100")},
          {str(u"A"), num("2"), num("2")},
          {str(u"A"), num("10.50"), num("20")},
          {str(u"A"), num("3"), num("4")},
          {str(u"B"), num("10.5"), num("200")}},
         {{num("10.5")}, {num("7")}},
         {"1 0 Account A . 37", "1 1 Goods A 10.5 30", "0 2 - A 10.5 10", "0 2 - A 10.5 20", "0 1 - A 2 2",
          "0 1 - A 3 1", "0 1 - A 3 4", "1 0 Account B . 300", "1 1 Goods B 10.5 300", "0 2 - B 10.5 100",
          "0 2 - B 10.5 200"},
         {"1 1 Goods B 10.5 300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result_ = make_result({u"Account", u"Goods", u"Amount"}, 3, c.rows);
        result_->totalsRows = std::make_shared<query::ResultTreeLevel>();
        query::fillRowList(result_->rowSets[0].get(), *result_->totalsRows);
        result_->totalsColumns = {totals_column(sum_node(), 2)};
        key_grouping(*result_, u"Account", 0, {{str(u"A")}, {str(u"B")}});
        key_grouping(*result_, u"Goods", 1, c.goods);
        // Twice each: the second build finds every key already numbered.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(walk(*choose(linear)), c.linear);
            auto accounts = choose(by_groups);
            ASSERT_TRUE(accounts->next());
            ASSERT_TRUE(accounts->next());
            EXPECT_EQ(walk(*chooseIn(*accounts, by_groups)), c.goodsOfB);
        }
    }
}

TEST_F(GroupedSelectionTest, ALinearChoiceWithGroupingsTakesThemAsGiven) {
    addGroupings(false);
    auto selection = choose(linear, u"Goods");
    EXPECT_EQ(selection->groupingList(), (std::vector<int32_t>{1}));
    EXPECT_EQ(walk(*selection),
              (std::vector<std::string>{"1 0 Goods . x 42", "0 1 - A x 10", "0 1 - A x 20", "0 1 - B x 5",
                                        "0 1 - C x 7", "1 0 Goods . y 1", "0 1 - A y 1"}));
}

TEST_F(GroupedSelectionTest, ValuesOfAllShowGroupsWithoutRows) {
    addGroupings(false);
    const char16_t* allWords[] = {u"", u"ALL", u"все", u"ВСЕ"};
    for (int32_t language = 0; language < 2; ++language) {
        process_->setCurrentLanguage(language);
        for (const char16_t* word : allWords) {
            SCOPED_TRACE(core::to_utf8(word));
            auto accounts = choose(by_groups);
            ASSERT_TRUE(accounts->next());
            ASSERT_TRUE(accounts->next());  // B: goods x only
            auto goods = chooseIn(*accounts, by_groups, u"Goods", word);
            const std::vector<std::string> expected =
                *word == u'\0' ? std::vector<std::string>{"1 1 Goods B x 5"}
                               : std::vector<std::string>{"1 1 Goods B x 5", "1 1 Goods B y ."};
            EXPECT_EQ(walk(*goods), expected);
        }
    }
    process_->setCurrentLanguage(0);
}

TEST_F(GroupedSelectionTest, WrongListsAreRefusedBeforeAnythingIsBuilt) {
    addGroupings(false);
    struct Case {
        const char16_t* groupings;
        const char16_t* values;
        int32_t code;
        std::u16string token;
    };
    const Case cases[] = {
        {u"Account,Goods", u"ALL", 50, u""},
        // Goods by the values of Account, which nothing encloses here.
        {u"Goods", u"Account", 49, u"Account"},
        {u"Nowhere", nullptr, 48, u"Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            choose(by_groups, c.groupings, c.values);
            ADD_FAILURE() << "no error";
        } catch (const SelectException& error) {
            EXPECT_EQ(error.code(), c.code);
            if (!c.token.empty()) {
                EXPECT_NE(error.text().find(c.token), core::wstring::npos);
            }
        }
    }
}

TEST_F(GroupedSelectionTest, HiddenGroupsAreSkippedWithTheirSubtrees) {
    addGroupings(false);
    ResultGrouping& account = *result_->groupings[0];
    account.keepsValues = true;
    account.nullKeyRows = {1};  // B
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {by_groups, {"1 0 Account A . 31"}},
        {linear,
         {"1 0 Account A . 31", "1 1 Goods A x 30", "0 2 - A x 10", "0 2 - A x 20", "1 1 Goods A y 1", "0 2 - A y 1",
          "0 0 - C x 7"}},
    };
    for (const auto& [iteration, expected] : cases) {
        auto selection = choose(iteration);
        EXPECT_EQ(walk(*selection), expected);
    }
}

TEST_F(GroupedSelectionTest, TotalsThatDoNotCombineComeFromTheDetailRows) {
    addGroupings(true);
    // SUM(Amount) and COUNT(Goods): the Goods column of a totals record shows the count.
    result_->totalsColumns = {totals_column(sum_node(), 2), totals_column(count_node(), 1)};
    result_->totalsCombinable = false;
    auto selection = choose(linear, u"Overall,Account,Goods");
    std::vector<std::string> totals;
    while (selection->next()) {
        if (selection->recordType() == 0) continue;
        core::Value count;
        core::Value sum;
        selection->valueAt(1, count);
        selection->valueAt(2, sum);
        totals.push_back(text(count) + " " + text(sum));
    }
    // A counts its three rows, not its two goods groups; the overall record all five rows.
    EXPECT_EQ(totals, (std::vector<std::string>{"5 43", "3 31", "2 30", "1 1", "1 5", "1 5"}));
    auto accounts = choose(by_groups, u"Account");
    core::Value count;
    ASSERT_TRUE(accounts.query<ISelectionTotals>()->selectionTotal(1, count));
    EXPECT_EQ(text(count), "5");
}

TEST_F(GroupedSelectionTest, OverallTotalsAreTheSameOnEveryCall) {
    addGroupings(false);
    core::Value first;
    ASSERT_TRUE(result_->overallTotal(0, first));
    auto selection = choose(linear);
    walk(*selection);
    core::Value second;
    ASSERT_TRUE(result_->overallTotal(0, second));
    EXPECT_EQ(text(first), "43");
    EXPECT_EQ(text(second), "43");
    EXPECT_FALSE(result_->overallTotal(1, second));
    EXPECT_FALSE(result_->overallTotal(-1, second));
}

TEST_F(GroupedSelectionTest, HierarchyTotalsAndTheirChildren) {
    // Account by hierarchy: P is the parent of A; B stands alone.
    auto account = key_grouping(*result_, u"Account", 0, {{str(u"P")}, {str(u"A")}, {str(u"B")}},
                                {{0, 0x0002, {{1, 0x0001, {}}}}, {2, 0x0001, {}}});
    account->hierarchy = true;
    account->keepsDetailRecords = true;
    auto byHierarchy = choose(with_hierarchy, u"Account");
    EXPECT_EQ(walk(*byHierarchy), (std::vector<std::string>{"2 0 Account P . 31", "1 0 Account B . 5"}));
    byHierarchy->reset();
    ASSERT_TRUE(byHierarchy->next());
    auto below = chooseIn(*byHierarchy, with_hierarchy, u"Account");
    EXPECT_EQ(walk(*below), (std::vector<std::string>{"1 1 Account A . 31"}));

    auto byGroups = choose(by_groups, u"Account");
    EXPECT_EQ(walk(*byGroups),
              (std::vector<std::string>{"2 0 Account P . 31", "1 1 Account A . 31", "1 0 Account B . 5"}));
}

TEST_F(GroupedSelectionTest, RowsWithoutAGroupGoBelowTheRecordOfTheirParent) {
    // Account, Parent, Amount. C and D have no group of their own; C's parent P has a record, D's
    // parent X has none.
    result_ = make_result({u"Account", u"Parent", u"Amount"}, 3,
                          {{str(u"A"), str(u"P"), num("10")},
                           {str(u"A"), str(u"P"), num("20")},
                           {str(u"B"), null_cell(), num("5")},
                           {str(u"C"), str(u"P"), num("7")},
                           {str(u"D"), str(u"X"), num("3")}});
    result_->totalsRows = std::make_shared<query::ResultTreeLevel>();
    query::fillRowList(result_->rowSets[0].get(), *result_->totalsRows);
    result_->totalsColumns = {totals_column(sum_node(), 2)};
    struct Case {
        const char* name;
        bool elementTotals;  // HIERARCHY; without: ONLY HIERARCHY
        std::vector<TreeRecord> tree;
        int32_t iteration;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"by hierarchy: below the parent's total by hierarchy, after its groups",
         true,
         {{0, 0x0002, {{1, 0x0001, {}}}}, {2, 0x0001, {}}},
         linear,
         {"2 0 Account P . 37", "1 1 Account A P 30", "0 2 - A P 10", "0 2 - A P 20", "0 1 - C P 7",
          "1 0 Account B . 5", "0 1 - B . 5",
          // The placeholder is not shown; the row it collects is.
          "0 0 - D X 3"}},
        {"by hierarchy, groups only",
         true,
         {{0, 0x0002, {{1, 0x0001, {}}}}, {2, 0x0001, {}}},
         with_hierarchy,
         {"2 0 Account P . 37", "1 0 Account B . 5"}},
        // The elements A and C have no totals of their own: their rows lie in their parent's group.
        {"only by hierarchy: in the parent's group",
         false,
         {{0, 0x0001, {}}, {2, 0x0001, {}}},
         linear,
         {"1 0 Account P . 37", "0 1 - A P 10", "0 1 - A P 20", "0 1 - C P 7", "1 0 Account B . 5", "0 1 - B . 5",
          "0 0 - D X 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result_->groupings.clear();
        auto account = key_grouping(*result_, u"Account", 0, {{str(u"P")}, {str(u"A")}, {str(u"B")}}, c.tree);
        account->hierarchy = true;
        account->keepsDetailRecords = c.elementTotals;
        account->parentRowSet = 0;
        account->parentCell = 1;
        account->cellMap[0][1] = 1;
        auto own = make_records(2, {{str(u"P"), null_cell()}, {str(u"A"), str(u"P")}, {str(u"B"), null_cell()}});
        account->recordReader = own.query<IRecordReader>();
        account->recordWriter = own.query<IRecordWriter>();
        auto selection = choose(c.iteration, u"Account,");
        EXPECT_EQ(walk(*selection), c.lines);
    }
}

TEST_F(GroupedSelectionTest, PairedTotalsCarryEachKeyToTheGroupsThatLackIt) {
    // Period, Account, Opening (first value), Closing (last value).
    result_ = make_result({u"Period", u"Account", u"Opening", u"Closing"}, 4,
                          {{str(u"p1"), str(u"a"), num("10"), num("15")},
                           {str(u"p1"), str(u"a"), num("15"), num("18")},
                           {str(u"p1"), str(u"b"), num("0"), num("0")},
                           {str(u"p2"), str(u"a"), num("18"), num("20")},
                           {str(u"p2"), str(u"c"), num("5"), num("6")}});
    auto period = pair_periods(*result_);

    auto selection = choose(by_groups, u"Period");
    EXPECT_EQ(walk(*selection), (std::vector<std::string>{"1 0 Period p1 . 15 23", "1 0 Period p2 . 23 26"}));
    // Every record, the fillers among them: c is carried back into p1 from its opening value in p2,
    // b forward into p2 from p1 (all zero).
    selection->setMode(0);
    EXPECT_EQ(walk(*selection), (std::vector<std::string>{
                                    "1 0 Period p1 . 15 23",
                                    "0 1 - p1 a 10 15",
                                    "0 1 - p1 a 15 18",
                                    "0 1 - p1 b 0 0",
                                    "0 1 - . c 5 5",
                                    "1 0 Period p2 . 23 26",
                                    "0 1 - p2 a 18 20",
                                    "0 1 - . b 0 0",
                                    "0 1 - p2 c 5 6",
                                }));
    std::vector<uint16_t> flags;
    for (const auto& group : selection->recordTree()->nodes)
        for (const auto& child : group.children->nodes) flags.push_back(child.flags);
    EXPECT_EQ(flags, (std::vector<uint16_t>{0, 0, 0, 0x0040, 0, 0x0140, 0}));
    // The selection's own totals: the first period's opening, the last period's closing.
    core::Value opening;
    core::Value closing;
    ASSERT_TRUE(selection->selectionTotal(0, opening));
    ASSERT_TRUE(selection->selectionTotal(1, closing));
    EXPECT_EQ(text(opening) + " " + text(closing), "15 26");

    // Without the request to carry keys, each group takes the first and last record of each run
    // of equal keys among its own records, and no fillers are made.
    period->pairedInMemory = false;
    auto byRuns = choose(by_groups, u"Period");
    EXPECT_EQ(walk(*byRuns), (std::vector<std::string>{"1 0 Period p1 . 10 18", "1 0 Period p2 . 23 26"}));
    byRuns->setMode(0);
    EXPECT_EQ(walk(*byRuns).size(), 7u);
}

// A row whose key no group record takes lies under a placeholder of the paired-totals level; it
// is still walked, and counted in the overall totals as the rows above it are.
TEST_F(GroupedSelectionTest, PairedTotalsKeepTheRowsNoGroupClaims) {
    result_ = make_result({u"Period", u"Account", u"Opening", u"Closing"}, 4,
                          {{str(u"p1"), str(u"a"), num("10"), num("15")},
                           {str(u"p2"), str(u"a"), num("15"), num("18")},
                           {str(u"p9"), str(u"b"), num("1"), num("2")}});
    pair_periods(*result_);

    auto selection = choose(linear, u"Period,");
    EXPECT_EQ(walk(*selection), (std::vector<std::string>{
                                    "1 0 Period p1 . 10 15",
                                    "0 1 - p1 a 10 15",
                                    "1 0 Period p2 . 15 18",
                                    "0 1 - p2 a 15 18",
                                    "0 0 - p9 b 1 2",
                                }));
}

TEST_F(GroupedSelectionTest, SelectionsByRowHandleListTheirGroupsAndTheirTotals) {
    addGroupings(false);
    ResultGrouping& account = *result_->groupings[0];
    auto totalsOf = [](ISelectionTotals& selection, const std::vector<core::InterfacePtr<core::IUnknown>>& handles) {
        std::vector<std::string> lines;
        for (const auto& handle : handles) {
            core::Value total;
            EXPECT_TRUE(selection.totalAt(handle.get(), 0, total));
            lines.push_back(std::to_string(row_of_handle(handle.get()).value_or(-1)) + " " + text(total));
        }
        return lines;
    };
    core::InterfacePtr<ISelectionTotals> accounts;
    result_->createSelection(accounts, nullptr, nullptr, 0, -2);
    ASSERT_TRUE(accounts);
    std::vector<core::InterfacePtr<core::IUnknown>> handles;
    ASSERT_TRUE(accounts->childHandles(nullptr, handles));
    // One handle per group (own rows 0 and 1); the placeholder of row 4 has none.
    EXPECT_EQ(totalsOf(*accounts, handles), (std::vector<std::string>{"0 31", "1 5"}));
    // A group total has no handles below it; only a total by hierarchy has.
    std::vector<core::InterfacePtr<core::IUnknown>> below;
    ASSERT_TRUE(accounts->childHandles(handles[0].get(), below));
    EXPECT_TRUE(below.empty());

    // The goods of account A, chosen under A's handle.
    core::InterfacePtr<ISelectionTotals> goods;
    result_->createSelection(goods, accounts.query<IResultSelection>().get(), handles[0].get(), 1, -2);
    ASSERT_TRUE(goods);
    std::vector<core::InterfacePtr<core::IUnknown>> goodsHandles;
    ASSERT_TRUE(goods->childHandles(nullptr, goodsHandles));
    EXPECT_EQ(totalsOf(*goods, goodsHandles), (std::vector<std::string>{"0 30", "1 1"}));

    // A hidden group lists no handle.
    account.keepsValues = true;
    account.nullKeyRows = {1};
    core::InterfacePtr<ISelectionTotals> shown;
    result_->createSelection(shown, nullptr, nullptr, 0, -2);
    std::vector<core::InterfacePtr<core::IUnknown>> shownHandles;
    ASSERT_TRUE(shown->childHandles(nullptr, shownHandles));
    EXPECT_EQ(totalsOf(*shown, shownHandles), (std::vector<std::string>{"0 31"}));
}

TEST_F(GroupedSelectionTest, AValuesGroupingAddsItsGroupsThatTheRecordsLack) {
    addGroupings(false);
    auto parent = choose(linear, u"Account,Goods");
    ASSERT_TRUE(parent->next());
    ASSERT_TRUE(parent->next());  // the goods x of A
    ASSERT_EQ(line(*parent), "1 1 Goods A x 30");
    // The goods of A's values: y has no rows below x, yet A holds it.
    auto goods = chooseIn(*parent, by_groups, u"Goods", u"Account");
    EXPECT_EQ(walk(*goods), (std::vector<std::string>{"1 2 Goods A x 30", "1 2 Goods A y ."}));
    auto plain = chooseIn(*parent, by_groups, u"Goods");
    EXPECT_EQ(walk(*plain), (std::vector<std::string>{"1 2 Goods A x 30"}));

    // Codes from outside that name no grouping of the result: the range error of the groupings'
    // vector, before anything reads past it.
    for (const auto& [grouping, values] :
         std::vector<std::pair<int32_t, int32_t>>{{2, -2}, {-1, -2}, {0, 5}, {0, -4}}) {
        core::InterfacePtr<ISelectionTotals> wrong;
        try {
            result_->createSelection(wrong, nullptr, nullptr, grouping, values);
            ADD_FAILURE() << "no error for " << grouping << " " << values;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "vector");
        }
    }

    // Chosen by row handle, a values grouping needs a parent and a handle.
    core::InterfacePtr<ISelectionTotals> byHandle;
    try {
        result_->createSelection(byHandle, nullptr, nullptr, 1, 0);
        ADD_FAILURE() << "no error";
    } catch (const SelectException& error) {
        EXPECT_EQ(error.code(), 49);
        EXPECT_NE(error.text().find(u"Account"), core::wstring::npos);
    }
}

}  // namespace
}  // namespace korvane
