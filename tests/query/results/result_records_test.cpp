// The record methods of a result over hand-made record trees (detail records, detail keys,
// pruning of totals, null-key totals, the order of a selection's tree), the order of row keys
// and of grouping key values, and the copy of one row between record sets.
#include <gtest/gtest.h>

#include <string>

#include "query/results/result_fixtures.h"
#include "query/results/value_list_order.h"
#include "support/small_stack.h"

namespace korvane::query {
namespace {

using korvane::testing::num;
using korvane::testing::str;

// A record made without children keeps a null children pointer instead of an empty level, so the
// trees below contain childless records in that form. The child vector is taken by value and its
// records are moved into the new level.
ResultRowRef record(int32_t row, uint16_t flags = 0, std::vector<ResultRowRef> children = {}, uint16_t grouping = 0) {
    ResultRowRef made;
    made.row = row;
    made.flags = flags;
    made.grouping = grouping;
    if (!children.empty()) {
        made.children = std::make_shared<ResultTreeLevel>();
        for (auto& child : children) made.children->nodes.push_back(std::move(child));
    }
    return made;
}

std::shared_ptr<ResultTreeLevel> level(std::vector<ResultRowRef> records) {
    auto made = std::make_shared<ResultTreeLevel>();
    for (auto& r : records) made->nodes.push_back(std::move(r));
    return made;
}

// The tree as text: each record as its row, "+flags" in hex when it has any, children in brackets.
std::string tree_text(const ResultTreeLevel& list) {
    std::string text;
    for (const ResultRowRef& r : list.nodes) {
        if (!text.empty()) text += ' ';
        text += std::to_string(r.row);
        if (r.flags) {
            char flags[8];
            // Eight bytes are enough: a 16-bit value needs at most the plus sign, four hex digits
            // and the terminator.
            std::snprintf(flags, sizeof flags, "+%x", r.flags);
            text += flags;
        }
        // A null level and an empty one print alike, so a record that lost all its children reads
        // the same as one that never had any.
        if (r.children && !r.children->empty()) text += "[" + tree_text(*r.children) + "]";
    }
    return text;
}

// Totals 10 (group total) over details 1, 2 and totals 11 over detail 3; detail 4 at the top;
// an overall total 12 without children.
std::shared_ptr<ResultTreeLevel> sample_tree() {
    // Every call builds a new tree, so a test may change its own and still compare it with a fresh
    // one. Its text is "10+1[1 2 11+2[3]] 4 12+20".
    return level({record(10, row_group_total, {record(1), record(2), record(11, row_hierarchy_total, {record(3)})}),
                  record(4), record(12, row_overall_total)});
}

TEST(ResultRecords, DetailRecordsAreCopiedShallowOrDeep) {
    auto tree = sample_tree();
    // The shallow form looks at the top level alone, where 4 is the one record that is not a
    // total.
    EXPECT_EQ(tree_text(*QueryResultData::detailRecords(*tree, false)), "4");
    // The deep form lifts details out of their totals into one flat list, in the order the tree is
    // walked.
    EXPECT_EQ(tree_text(*QueryResultData::detailRecords(*tree, true)), "1 2 3 4");
    auto copy = QueryResultData::detailRecords(*tree, true);
    // The copy must own its records: a flag set on its first one, row 1, must not show up in the
    // tree it came from.
    copy->nodes.front().flags = 0x40;
    EXPECT_EQ(tree_text(*tree), "10+1[1 2 11+2[3]] 4 12+20");
}

TEST(ResultRecords, DetailKeysComeFromEveryDepth) {
    // Each pair gives a source's reader and the cell its key starts at; the last argument is the
    // number of cells compared.
    RowKeySet keys(RowKeyLess({{nullptr, 0}, {nullptr, 0}}, 0));
    QueryResultData::collectDetailKeys(*sample_tree(), keys);
    // Keys without a reader are all equal: the order by values needs readers.
    EXPECT_EQ(keys.size(), 1u);

    // Row n holds the number n + 1, so ordering by value gives the same sequence as ordering by
    // row. The tree uses rows 1 to 4 and row 0 must not turn up.
    auto records = korvane::testing::make_records(1, {{num("1")}, {num("2")}, {num("3")}, {num("4")}, {num("5")}});
    IRecordReader* reader = records.get();
    // Both sources get the same reader, so the result does not depend on which source the
    // collected keys name. The order reads cells through this raw pointer, so the records must
    // outlive the set.
    RowKeySet byRow(RowKeyLess({{reader, 0}, {reader, 0}}, 1));
    QueryResultData::collectDetailKeys(*sample_tree(), byRow);
    std::vector<int32_t> rows;
    for (const RowKey& key : byRow) rows.push_back(key.row);
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 2, 3, 4}));
}

// A placeholder (0x0010) over details 5 and 6 is no detail record itself, as totals records are not.
TEST(ResultRecords, APlaceholderIsNoDetailRecord) {
    const auto tree = [] {
        return level({record(0, row_transparent, {record(5), record(6)}), record(4), record(12, row_overall_total)});
    };
    // The shallow form skips the placeholder and does not reach through it, so 5 and 6 are missing
    // here.
    EXPECT_EQ(tree_text(*QueryResultData::detailRecords(*tree(), false)), "4");
    // In the deep form the details take the place of their placeholder, ahead of 4. The key set
    // further down orders the same rows by value instead, giving 4, 5, 6.
    EXPECT_EQ(tree_text(*QueryResultData::detailRecords(*tree(), true)), "5 6 4");

    auto records = korvane::testing::make_records(
        1, {{num("0")}, {num("1")}, {num("2")}, {num("3")}, {num("4")}, {num("5")}, {num("6")}});
    IRecordReader* reader = records.get();
    RowKeySet byRow(RowKeyLess({{reader, 0}, {reader, 0}}, 1));
    QueryResultData::collectDetailKeys(*tree(), byRow);
    std::vector<int32_t> rows;
    for (const RowKey& key : byRow) rows.push_back(key.row);
    EXPECT_EQ(rows, (std::vector<int32_t>{4, 5, 6}));
}

// The cases expect pruning to work from the children upwards and to change the tree in place. The
// returned flag is true when each record left at the top has the zero mark and is either carried
// or a placeholder.
TEST(ResultRecords, PruningDropsTotalsWithoutChildrenOrKeys) {
    constexpr uint16_t zero = 0x0100;
    constexpr uint16_t carried = 0x0040;
    struct Case {
        const char* name;
        std::shared_ptr<ResultTreeLevel> tree;
        std::vector<int32_t> keep;  // the keys {1, row} in the set
        // Tells an empty set, which names no total, from no set at all, which is passed as null.
        bool withSet;
        std::string after;
        bool result;
    };
    std::vector<Case> cases;
    cases.push_back({"a childless total goes", level({record(1, row_group_total), record(2)}), {}, false, "2", false});
    cases.push_back({"a total named by the set stays",
                     level({record(1, row_group_total), record(2, row_group_total)}),
                     {2},
                     true,
                     "2+1",
                     false});
    // Total 6 has no children and goes, which leaves 5 childless, so it must go as well. Judging 5
    // before its children would leave it behind as an empty total.
    cases.push_back({"a total whose children all go goes too",
                     level({record(5, row_group_total, {record(6, row_group_total)}), record(7)}),
                     {},
                     true,
                     "7",
                     false});
    // Record 2 starts as 0x0110 and gains 0x0040 because its only child is carried, which makes
    // 0x0150.
    cases.push_back({"every kept record zero and carried",
                     level({record(1, zero | carried), record(2, zero | row_transparent, {record(3, zero | carried)})}),
                     {},
                     false,
                     "1+140 2+150[3+140]",
                     true});
    cases.push_back(
        {"a childless placeholder goes", level({record(1, row_transparent), record(2)}), {}, false, "2", false});
    // Record 1 stays at 0x0110 without the carried mark and the result is still true, because it
    // is a placeholder. In the next case a plain record with the zero mark alone turns the result
    // false.
    cases.push_back({"a placeholder named by the set stays",
                     level({record(1, zero | row_transparent), record(2, zero | carried)}),
                     {1},
                     true,
                     "1+110 2+140",
                     true});
    cases.push_back({"one kept record without the marks",
                     level({record(1, zero | carried), record(2, zero)}),
                     {},
                     false,
                     "1+140 2+100",
                     false});
    // The parent goes from 0x0001 to 0x0041, but it has no zero mark itself, so the result for the
    // top list is false although its child qualifies.
    cases.push_back({"children that are all carried mark their parent",
                     level({record(9, row_group_total, {record(1, zero | carried)})}),
                     {},
                     false,
                     "9+41[1+140]",
                     false});
    // With no record left to break the condition, the result is true.
    cases.push_back({"an empty list", level({}), {}, false, "", true});
    auto records = korvane::testing::make_records(1, {{num("0")}, {num("1")}, {num("2")}, {num("3")}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only source 1 has a reader, matching the keys {1, row}. The records cover rows 0 to 3;
        // the higher rows 5, 6, 7 and 9 occur only in cases with an empty set or none.
        RowKeySet keys(RowKeyLess({{nullptr, 0}, {records.get(), 0}}, 1));
        for (int32_t row : c.keep) keys.insert(RowKey{1, row});
        EXPECT_EQ(QueryResultData::pruneTotals(*c.tree, c.withSet ? &keys : nullptr), c.result);
        EXPECT_EQ(tree_text(*c.tree), c.after);
    }
}

// Shared by the tests that need a real result object; those that call only static methods of the
// result use plain TEST.
class ResultRecordsTest : public korvane::testing::ModuleClassesTest {};

TEST_F(ResultRecordsTest, NullKeyTotalsAreHiddenWithTheirSubtrees) {
    auto result = korvane::testing::make_typed_result({{u"G", korvane::testing::string_pattern(5)}}, 1, {});
    auto grouping = korvane::testing::add_grouping(*result, u"G");
    grouping->nullKeyRows = {7};
    // The selection's buffer: cell 0 the row of the grouping's own record.
    auto records =
        korvane::testing::make_records(1, {{korvane::testing::int_cell(7)}, {korvane::testing::int_cell(8)}});
    // Turns a buffer row and a cell position into a row of the grouping's own records: buffer row
    // 0 gives 7, the null-key row, and buffer row 1 gives 8. It returns false when the row or the
    // number can't be read.
    const QueryResultData::GroupingRowAt buffer = [&records](int32_t bufferRow, int32_t position, int32_t& row) {
        return records->seek(bufferRow) && records->getInt32(position, row);
    };
    auto tree =
        level({record(0, row_group_total, {record(0, row_group_total)}),
               record(1, row_group_total, {record(0, row_group_total)}), record(0), record(1, row_group_total, {}, 1)});
    result->markNullKeyTotals(tree.get(), {{0, 0}}, buffer);
    // Mark 0x0200 goes on the topmost null-key total only: the child of the first record stays
    // 0+1, since its parent already hides it. Under record 1, which leads to row 8, the walk goes
    // on and marks the child. The detail on row 0 stays unmarked, and so does the last total,
    // whose grouping 1 is not in the list.
    EXPECT_EQ(tree_text(*tree), "0+201[0+1] 1+1[0+201] 0 1+1");

    auto untouched = sample_tree();
    result->markNullKeyTotals(untouched.get(), {}, buffer);
    EXPECT_EQ(tree_text(*untouched), tree_text(*sample_tree()));
    // A null tree must be accepted; the check is simply that the call returns.
    result->markNullKeyTotals(nullptr, {{0, 0}}, buffer);
}

// With both entries, row 1 comes first with number 1, then the two rows with number 2 by name
// descending, c before a: 1 2 0. With the number entry left out, the names alone give 2 1 0. The
// nested level must follow the same order as the top one.
TEST_F(ResultRecordsTest, TheSelectionTreeIsSortedByTheEntriesThatApply) {
    // Cells: 0 a name, 1 a number.
    auto result = korvane::testing::make_typed_result(
        {{u"Name", korvane::testing::string_pattern(5)}, {u"N", korvane::testing::number_pattern(5, 0)}}, 2,
        {{str(u"a"), num("2")}, {str(u"b"), num("1")}, {str(u"c"), num("2")}});
    auto fixed = korvane::testing::add_grouping(*result, u"Fixed");
    auto listed = korvane::testing::add_grouping(*result, u"Listed");
    SortColumn byNumber;
    byNumber.rowSetIndex = 0;
    byNumber.cell = 1;
    SortColumn byNameDescending;
    byNameDescending.rowSetIndex = 0;
    byNameDescending.cell = 0;
    // Flag 1 makes the entry descending.
    byNameDescending.flags = 1;
    struct Case {
        const char* name;
        int32_t numberGrouping;  // the grouping of the number entry
        bool numberFixed;
        std::string order;
    };
    const Case cases[] = {
        {"both apply", -1, false, "1 2[1 2 0] 0"},
        {"a grouping the parent fixes does not apply", 0, true, "2[2 1 0] 1 0"},
        {"a grouping the selection lists applies although fixed", 1, true, "1 2[1 2 0] 0"},
        {"a grouping not fixed applies", 0, false, "1 2[1 2 0] 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the next line, which copies the entry into the result's list.
        byNumber.grouping = c.numberGrouping;
        result->groupEntries = {byNumber, byNameDescending};
        auto tree = level({record(0), record(2, 0, {record(0), record(1), record(2)}), record(1)});
        // Grouping 1, "Listed", is in this list and grouping 0, "Fixed", is not. That is the whole
        // difference between the second and third cases.
        const std::vector<int32_t> groupingList{1, -3};
        // The view holds plain pointers to the tree and the list, and its callback captures the
        // case by reference, so all of them must live until the sort is done.
        QueryResultData::SelectionTreeView view;
        view.tree = tree.get();
        view.groupingList = &groupingList;
        view.fixedByParent = [&](int32_t grouping) { return c.numberFixed && grouping == c.numberGrouping; };
        view.locator = result.get();
        result->orderSelectionTree(view);
        EXPECT_EQ(tree_text(*tree), c.order);
    }
}

// A selection tree by hierarchy nests as deep as the data's chain of parents: it is sorted at
// every depth on a thread with a small stack.
TEST_F(ResultRecordsTest, ADeepSelectionTreeIsSortedOnASmallStack) {
    // A stack of 256 KiB shared by 5001 levels leaves about 52 bytes for each, too little for one
    // nested call per level. The sort therefore has to walk the depth without recursion.
    constexpr int depth = 5000;
    // Cells: 0 a name, 1 a number; the rows by number: 1, then 0.
    auto result = korvane::testing::make_typed_result(
        {{u"Name", korvane::testing::string_pattern(5)}, {u"N", korvane::testing::number_pattern(5, 0)}}, 2,
        {{str(u"a"), num("2")}, {str(u"b"), num("1")}});
    SortColumn byNumber;
    byNumber.rowSetIndex = 0;
    byNumber.cell = 1;
    byNumber.grouping = -1;
    result->groupEntries = {byNumber};
    // Each level: rows 0 and 1, the next level below row 0.
    auto tree = level({record(0), record(1)});
    ResultTreeLevel* at = tree.get();
    for (int i = 0; i < depth; ++i) {
        // The deeper level hangs below row 0, which is in front before the sort. Row 0 has the
        // larger number and moves to the back, taking its children along, so the check below
        // descends through the last node.
        at->nodes.front().children = level({record(0), record(1)});
        at = at->nodes.front().children.get();
    }
    const std::vector<int32_t> groupingList;
    QueryResultData::SelectionTreeView view;
    view.tree = tree.get();
    view.groupingList = &groupingList;
    view.fixedByParent = [](int32_t) { return false; };
    view.locator = result.get();
    korvane::testing::run_on_stack(256 * 1024, [&] { result->orderSelectionTree(view); });
    int sorted = 0;
    for (ResultTreeLevel* walk = tree.get(); walk != nullptr; ++sorted) {
        ASSERT_EQ(walk->nodes.size(), 2u);
        ASSERT_EQ(walk->nodes.front().row, 1) << "level " << sorted;
        walk = walk->nodes.back().children.get();
    }
    // The root level plus one for each pass of the building loop; a smaller count would mean that
    // a subtree was lost while sorting.
    EXPECT_EQ(sorted, depth + 1);
    // This drops the last owner of the tree, so freeing the nested levels must also manage without
    // a nested call per level. The view's tree pointer is dangling from here on.
    korvane::testing::run_on_stack(256 * 1024, [&] { tree = nullptr; });
}

TEST(RowKeyOrder, RowsCompareByTheirKeyCells) {
    // The key of this source is cell 1. Cell 0 differs in every row, so an order that read it by
    // mistake would fail the cases expected to be equal.
    auto main = korvane::testing::make_records(2, {{str(u"x"), str(u"Apple")},
                                                   {str(u"y"), str(u"APPLE")},
                                                   {str(u"z"), korvane::testing::null_cell()},
                                                   {str(u"w"), korvane::testing::undefined_cell()},
                                                   {str(u"v"), korvane::testing::flag_cell(false)}});
    auto own = korvane::testing::make_records(1, {{str(u"apple")}});
    const RowKeyLess less({{main.get(), 1}, {own.get(), 0}, {nullptr, 0}}, 1);
    struct Case {
        RowKey a;
        RowKey b;
        bool aFirst;
        bool bFirst;
    };
    const Case cases[] = {
        {{0, 0}, {0, 1}, false, false},  // letter case does not count
        {{0, 0}, {1, 0}, false, false},  // across sources
        {{0, 2}, {0, 3}, true, false},   // NULL before Undefined
        {{0, 3}, {0, 4}, true, false},   // Undefined before a Boolean
        {{2, 0}, {0, 0}, true, false},   // no reader first
        {{2, 0}, {2, 5}, false, false},  // two without readers are equal
    };
    // Both directions are checked because equal keys show only as neither being less, which an
    // ordered set needs in order to treat them as duplicates.
    for (const Case& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.aFirst) << c.a.source << ":" << c.a.row << " " << c.b.source << ":" << c.b.row;
        EXPECT_EQ(less(c.b, c.a), c.bFirst) << c.a.source << ":" << c.a.row << " " << c.b.source << ":" << c.b.row;
    }
    // With no cells to compare, all rows are equal, even "Apple" and NULL, which differ when one
    // cell counts.
    const RowKeyLess noCells({{main.get(), 0}}, 0);
    EXPECT_FALSE(noCells({0, 0}, {0, 2}));
    EXPECT_FALSE(noCells({0, 2}, {0, 0}));
}

// Kind and text are both set here, because a default cell stands for NULL in the test below.
CellValue text_cell(const char16_t* text) {
    CellValue cell;
    cell.kind = cell_string;
    cell.text = text;
    return cell;
}

// The first member is the kind and decides before the count: kind 0 with two cells sorts ahead of
// kind 2 with none. Within one kind and count the cells decide, with NULL ahead of text and letter
// case ignored, so "a" and "A" are equal.
TEST(ValueListOrder, KindThenCountThenCells) {
    const GroupValueCells hierarchyShort{2, {}};
    const GroupValueCells plainLong{0, {text_cell(u"z"), text_cell(u"z")}};
    const GroupValueCells plainA{0, {text_cell(u"a")}};
    const GroupValueCells plainUpperA{0, {text_cell(u"A")}};
    const GroupValueCells plainB{0, {text_cell(u"b")}};
    const GroupValueCells plainNull{0, {CellValue{}}};
    struct Case {
        const GroupValueCells* a;
        const GroupValueCells* b;
        bool less;
    };
    const Case cases[] = {
        {&plainLong, &hierarchyShort, true},
        {&hierarchyShort, &plainLong, false},
        {&plainA, &plainLong, true},
        {&plainLong, &plainA, false},
        {&plainA, &plainB, true},
        {&plainB, &plainA, false},
        {&plainA, &plainUpperA, false},
        {&plainUpperA, &plainA, false},
        {&plainNull, &plainA, true},
    };
    for (const Case& c : cases) EXPECT_EQ(value_list_less(*c.a, *c.b), c.less);
}

TEST(TransferRows, CopiesEveryCellOfTheRowAndEndsIt) {
    auto source =
        korvane::testing::make_records(2, {{str(u"a"), num("1.5")}, {str(u"b"), korvane::testing::null_cell()}});
    auto target = RecordBuffer::create();
    // The target needs its columns before any row arrives, two here to match the source.
    target->begin({u"", u""});
    // Row 1 is copied before row 0, so the expected texts show that rows are appended in the order
    // of the calls, whatever their place in the source.
    transfer_rows(*source, *target, 1);
    transfer_rows(*source, *target, 0);
    EXPECT_EQ(korvane::testing::row_texts(*target), (std::vector<std::string>{"b N", "a 1.5"}));

    // One row without cells: no cell is copied, yet the target must count a row, which shows that
    // ending the row does not depend on having columns.
    auto noColumns = korvane::testing::make_records(0, {{}});
    auto emptyTarget = RecordBuffer::create();
    emptyTarget->begin({});
    transfer_rows(*noColumns, *emptyTarget, 0);
    EXPECT_EQ(emptyTarget->rowCount(), 1);
}

// A new node starts with one reference, which the link or pointer leading to it accounts for. Each
// further owner has to add its own, as the two increments below do.
TEST(ReleaseChain, FreesFromTheHeadUpToTheFirstNodeStillHeld) {
    // A -> B -> C; a second owner holds B, a third holds C.
    auto* c = new SharedChainNode();
    auto* b = new SharedChainNode();
    b->next = c;
    auto* a = new SharedChainNode();
    a->next = b;
    SharedChainNode* first = a;
    SharedChainNode* second = b;
    ++b->references;
    SharedChainNode* third = c;
    ++c->references;
    // A goes from one reference to none and is freed, which gives up its link to B. B drops from 2
    // to 1 and the walk stops there, so C keeps 2: one for B's link and one for the third owner.
    release_chain(first);  // frees A only
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second->references.load(), 1);
    EXPECT_EQ(third->references.load(), 2);
    // The last reference to B goes, and with it B's link to C, which drops from 2 to 1. The
    // pointer still held in third keeps C readable for the next check.
    release_chain(second);  // frees B only
    EXPECT_EQ(third->references.load(), 1);
    release_chain(third);  // frees C (the sanitizer build checks that nothing is left or freed twice)
    EXPECT_EQ(third, nullptr);
    SharedChainNode* none = nullptr;
    // An empty chain is accepted and the pointer stays null.
    release_chain(none);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace korvane::query
