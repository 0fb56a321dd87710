// The arrangement of result rows over real record sets: hierarchy ordering by parent references,
// runs of equal rows, the conversion and folding of totals trees, and the period steps.
#include <gtest/gtest.h>

#include <string>

#include "query/compiler/period_step.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/result_tree.h"
#include "query/field_fixtures.h"
#include "query/results/record_rows.h"

namespace korvane::query {
namespace {

using korvane::testing::make_records;
using korvane::testing::null_cell;
using korvane::testing::ref;
using korvane::testing::str;
using korvane::testing::TestCell;
using korvane::testing::TestRow;

// The tree as text: rows in order, a row's children in braces.
std::string tree_text(const ResultTreeLevel& level) {
    std::string text;
    for (const ResultRowRef& node : level.nodes) {
        if (!text.empty()) text += ' ';
        text += std::to_string(node.row);
        if (node.flags) text += "/" + std::to_string(node.flags);
        if (node.children && !node.children->empty()) text += "{" + tree_text(*node.children) + "}";
    }
    return text;
}

// The empty reference.
TestCell no_parent() { return ref(1, 0, 0); }

// Columns: own reference, parent reference, a grouping value.
struct HierarchyCase {
    const char* name;
    std::vector<TestRow> rows;
    const char* expected;
};

// A grouping spec over column 2, then the hierarchy spec over the own (0) and parent (1) references.
std::vector<OrderColumnSpec> hierarchy_specs(const core::InterfacePtr<IRecordReader>& reader) {
    std::vector<OrderColumnSpec> specs(2);
    specs[0].rowReader = reader;
    specs[0].column = 2;
    specs[1].flags = 0x02;
    specs[1].ownReader = reader;
    specs[1].ownColumn = 0;
    specs[1].parentReader = reader;
    specs[1].parentColumn = 1;
    specs[1].rowReader = reader;
    specs[1].column = 0;
    return specs;
}

TEST(ResultArrangementTest, HierarchyOrderingPlacesRowsUnderTheirParents) {
    const HierarchyCase cases[] = {
        {"a tree of three levels and a second root",
         {{ref(1, 1), no_parent(), str(u"g")},
          {ref(1, 2), ref(1, 1), str(u"g")},
          {ref(1, 3), ref(1, 2), str(u"g")},
          {ref(1, 4), no_parent(), str(u"g")},
          {ref(1, 5), ref(1, 1), str(u"g")}},
         "0{1{2} 4} 3"},
        {"parents all outside the result: every row a root",
         {{ref(1, 1), ref(1, 9), str(u"g")}, {ref(1, 2), ref(1, 8), str(u"g")}},
         "0 1"},
        {"parents pointing at each other: both stay, under one root",
         {{ref(1, 1), ref(1, 2), str(u"g")}, {ref(1, 2), ref(1, 1), str(u"g")}},
         "0{1}"},
        {"empty parents stay flat", {{ref(1, 1), no_parent(), str(u"g")}, {ref(1, 2), no_parent(), str(u"g")}}, "0 1"},
        {"no rows", {}, ""},
    };
    for (const HierarchyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = make_records(3, c.rows);
        core::InterfacePtr<IRecordReader> reader(records.get());
        fixtures::Tables tables;
        auto query = tables.translator();
        ResultTreeLevel level;
        query->arrangeHierarchyOrder(reader.get(), hierarchy_specs(reader), {}, level);
        EXPECT_EQ(tree_text(level), c.expected);
    }
}

// A hierarchy as deep as the data make it: a chain of 60,000 rows, each the parent of the next,
// given in reverse order, is arranged one level per row, and ordered level by level, without the
// depth costing stack.
TEST(ResultArrangementTest, AChainOfRowsAsDeepAsTheDataIsArranged) {
    constexpr int depth = 60000;
    const auto id = [](int n) { return ref(1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)); };
    std::vector<TestRow> rows;
    for (int n = depth; n >= 1; --n) rows.push_back({id(n), n == 1 ? no_parent() : id(n - 1), str(u"g")});
    auto records = make_records(3, rows);
    core::InterfacePtr<IRecordReader> reader(records.get());
    fixtures::Tables tables;
    auto query = tables.translator();
    std::vector<OrderColumnSpec> order(1);
    order[0].rowReader = reader;
    order[0].column = 2;
    auto level = std::make_shared<ResultTreeLevel>();
    query->arrangeHierarchyOrder(reader.get(), hierarchy_specs(reader), order, *level);
    // Walked in a loop: row depth - 1 (the root, given last) down to row 0.
    int levels = 0;
    int32_t expectedRow = depth - 1;
    for (std::shared_ptr<ResultTreeLevel> at = level; at && !at->nodes.empty(); at = at->nodes.front().children) {
        ASSERT_EQ(at->nodes.size(), 1u) << levels;
        ASSERT_EQ(at->nodes.front().row, expectedRow--) << levels;
        ++levels;
    }
    EXPECT_EQ(levels, depth);
}

TEST(ResultArrangementTest, RunsOfRowsThatDifferStayInTheirOrder) {
    auto records = make_records(1, {{str(u"a")}, {str(u"A")}, {str(u"b")}, {str(u"a")}});
    std::vector<OrderColumnSpec> specs(1);
    specs[0].rowReader = core::InterfacePtr<IRecordReader>(records.get());
    specs[0].column = 0;
    fixtures::Tables tables;
    auto query = tables.translator();
    ResultTreeLevel level;
    for (int32_t row = 0; row < 4; ++row) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
    query->groupRunsByColumns(specs, level, 0, 1);
    EXPECT_EQ(tree_text(level), "0 1 2 3");
    QueryTranslator::sortTreeLevels(specs, level, 0, true);
    EXPECT_EQ(tree_text(level), "0 1 3 2");  // stable: equal rows keep their order
}

TEST(ResultArrangementTest, CopyingATotalsTreeSplitsGroupAndHierarchyTotals) {
    auto records = make_records(1, {{str(u"x")}, {str(u"y")}});
    RecordSetRowCopier copier(records.get(), records.get());
    std::vector<TotalsTreeNode> tree(2);
    tree[0].row = 0;
    tree[0].flags = row_group_total | row_hierarchy_total;
    tree[0].children.push_back(TotalsTreeNode{1, 0, {}});
    tree[1].row = 1;
    ResultTreeLevel level;
    EXPECT_EQ(QueryTranslator::copyTotalsTree(tree, level, 4, copier), 2);
    EXPECT_EQ(tree_text(level), "0/2{2/1 1} 1");
    EXPECT_EQ(level.nodes.front().grouping, 4);
    EXPECT_EQ(korvane::testing::row_texts(*records), (std::vector<std::string>{"x", "y", "x"}));
}

// A tree written as `tree_text` writes it ("0{1/2{2/1} 3}"), every record of grouping `grouping`.
std::shared_ptr<ResultTreeLevel> tree_of(const std::string& text, uint16_t grouping) {
    std::vector<std::shared_ptr<ResultTreeLevel>> levels{std::make_shared<ResultTreeLevel>()};
    size_t at = 0;
    const auto number = [&]() {
        size_t used = 0;
        const int value = std::stoi(text.substr(at), &used);
        at += used;
        return value;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ') {
            ++at;
        } else if (c == '{') {
            ++at;
            ResultRowRef& owner = levels.back()->nodes.back();
            owner.children = std::make_shared<ResultTreeLevel>();
            levels.push_back(owner.children);
        } else if (c == '}') {
            ++at;
            levels.pop_back();
        } else {
            ResultRowRef record{number(), nullptr, 0, grouping};
            if (at < text.size() && text[at] == '/') {
                ++at;
                record.flags = static_cast<uint16_t>(number());
            }
            levels.back()->nodes.push_back(record);
        }
    }
    return levels.front();
}

// Folding the totals of a record of an ONLY HIERARCHY grouping: totals by hierarchy below it are
// folded at every depth, and the group totals beside them give way to one group total of the
// record's own row (a copy added to the record set), the last of its children.
TEST(ResultArrangementTest, FoldingGroupTotals) {
    struct Case {
        const char* name;
        const char* tree;  // one record over rows 0 to 7
        const char* expected;
        std::vector<std::string> copies;  // the rows added, in order
    };
    const Case cases[] = {
        {"only group totals: childless group total", "0{1/1 2/1}", "0/1", {}},
        {"totals by hierarchy without totals below them: unchanged", "0{1/2 2}", "0{1/2 2}", {}},
        {"mixed: group totals give way to one copy, last", "0{1/2 2/1 3}", "0{1/2 3 8/1}", {"r0"}},
        {"no totals: unchanged", "0{1}", "0{1}", {}},
        {"only totals by hierarchy: each folded", "0{1/2{2/1 3/1} 4/2{5/2{6/1} 7/1}}", "0{1/1 4/2{5/1 8/1}}", {"r4"}},
        {"mixed at two depths: the deeper copy first", "0{1/2{2/2{3/1} 4/1} 5/1}", "0{1/2{2/1 8/1} 9/1}", {"r1", "r0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = make_records(1, {{str(u"r0")},
                                        {str(u"r1")},
                                        {str(u"r2")},
                                        {str(u"r3")},
                                        {str(u"r4")},
                                        {str(u"r5")},
                                        {str(u"r6")},
                                        {str(u"r7")}});
        RecordSetRowCopier copier(records.get(), records.get());
        ResultRowRef node = tree_of(c.tree, 2)->nodes.front();
        QueryTranslator::foldGroupTotals(node, 2, copier);
        ResultTreeLevel level;
        level.nodes.push_back(node);
        EXPECT_EQ(tree_text(level), c.expected);
        std::vector<std::string> expectedRows;
        for (int i = 0; i < 8; ++i) expectedRows.push_back("r" + std::to_string(i));
        expectedRows.insert(expectedRows.end(), c.copies.begin(), c.copies.end());
        EXPECT_EQ(korvane::testing::row_texts(*records), expectedRows);
    }
}

TEST(PeriodStepTest, PeriodStartsAndSteps) {
    EXPECT_EQ(period_begin(core::Date(2004, 3, 15, 10, 0, 0), 9), core::Date(2004, 3, 11));
    EXPECT_EQ(period_begin(core::Date(2004, 3, 25), 9), core::Date(2004, 3, 21));
    EXPECT_EQ(period_begin(core::Date(2004, 8, 5), 10), core::Date(2004, 7, 1));
    EXPECT_EQ(period_begin(core::Date(2004, 8, 5, 1, 2, 3), 1), core::Date(2004, 8, 5, 1, 2, 3));

    struct Case {
        int32_t period;
        core::Date from;
        core::Date end;
        bool moved;
        core::Date to;
    };
    const Case cases[] = {
        {9, core::Date(2004, 12, 25), {}, true, core::Date(2005, 1, 1)},
        {9, core::Date(2004, 12, 5), {}, true, core::Date(2004, 12, 11)},
        {9, core::Date(2004, 12, 15), {}, true, core::Date(2004, 12, 21)},
        {10, core::Date(2004, 7, 1), {}, true, core::Date(2005, 1, 1)},
        {6, core::Date(2004, 1, 31), {}, true, core::Date(2004, 2, 29)},
        {5, core::Date(2004, 1, 5), {}, true, core::Date(2004, 1, 12)},
        {3, core::Date(2004, 1, 5, 23, 0, 0), {}, true, core::Date(2004, 1, 6)},
        {8, core::Date(2004, 1, 1), core::Date(2004, 6, 30), false, core::Date(2004, 1, 1)},
        {4, core::Date(2004, 6, 29), core::Date(2004, 6, 30), true, core::Date(2004, 6, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toAscii() + " by " + std::to_string(c.period));
        core::Date date = c.from;
        const PeriodStepper stepper{c.period, c.end};
        EXPECT_EQ(stepper.next(date), c.moved);
        EXPECT_EQ(date, c.to);
    }
}

}  // namespace
}  // namespace korvane::query
