// The hidden columns the totals add: partner columns and storage-group columns in the query and
// in every UNION part (padded with NULL columns), GROUP BY entries for them, and the storage-group
// column on the total rows of the grouping by its linked column.
#include <gtest/gtest.h>

#include "query/parser/totals_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

class TotalsAuxColumnsTest : public TotalsPassesTest {};

TEST_F(TotalsAuxColumnsTest, UnionPartsArePaddedToTheWidest) {
    struct Case {
        const char16_t* text;
        std::vector<core::wstring> root, part;
    };
    const Case cases[] = {
        {u"SELECT R.Qty1 AS Q FROM R UNION ALL SELECT A.Amount FROM A TOTALS SUM(Q) BY OVERALL",
         {u"R.Qty1", u"R.Qty2"},
         {u"A.Amount", u"NULL"}},
        // A part takes the TOTALS aggregates of its root.
        {u"SELECT A.Amount AS Q FROM A UNION ALL SELECT R.Qty2 FROM R TOTALS SUM(Q) BY OVERALL",
         {u"A.Amount", u"NULL"},
         {u"R.Qty2", u"R.Qty1"}},
        {u"SELECT S.G3 FROM S UNION ALL SELECT S2.H3 FROM S2 TOTALS BY OVERALL",
         {u"S.G3", u"S.Group"},
         {u"S2.H3", u"NULL"}},
        // A storage group whose table has no field for it is not counted.
        {u"SELECT S2.H3 FROM S2 UNION ALL SELECT S.G3 FROM S TOTALS BY OVERALL",
         {u"S2.H3", u"NULL"},
         {u"S.G3", u"S.Group"}},
        {u"SELECT S2.H3, S.G3 FROM S2, S UNION ALL SELECT S.G3, S.Link FROM S TOTALS BY OVERALL",
         {u"S2.H3", u"S.G3", u"S.Group"},
         {u"S.G3", u"S.Link", u"S.Group"}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        const std::string what = core::to_utf8(c.text);
        EXPECT_EQ(columns(*query), c.root) << what;
        EXPECT_EQ(columns(*query->unionParts().front().translator()), c.part) << what;
    }
}

TEST_F(TotalsAuxColumnsTest, TheRootKeepsTheAggregatesOfItsOwnColumnsOnly) {
    auto query = compiled(u"SELECT A.Amount AS Q FROM A UNION ALL SELECT R.Qty2 FROM R TOTALS SUM(Q) BY OVERALL");
    ASSERT_EQ(query->totalsAggregates()[0].size(), 1u);
    EXPECT_EQ(query->totalsAggregates()[0][0].selectIndex, 0);
    EXPECT_TRUE(query->unionParts().front().translator()->totalsAggregates().empty());
}

TEST_F(TotalsAuxColumnsTest, GroupByTakesAddedColumnsWithoutAggregates) {
    struct Case {
        const char16_t* text;
        std::vector<core::wstring> groups;
    };
    const Case cases[] = {
        {u"SELECT R.Name, SUM(R.Qty1) AS Q FROM R GROUP BY R.Name TOTALS SUM(Q) BY OVERALL", {u"R.Name"}},
        {u"SELECT R.Name, R.Qty1 FROM R GROUP BY R.Name, R.Qty1 TOTALS SUM(R.Qty1) BY OVERALL",
         {u"R.Name", u"R.Qty1", u"R.Qty2"}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        std::vector<core::wstring> groups;
        for (const auto& group : query->groupItems()) groups.push_back(group.field->node->print(0, 0));
        EXPECT_EQ(groups, c.groups) << core::to_utf8(c.text);
    }
    auto query = compiled(u"SELECT R.Name, SUM(R.Qty1) AS Q FROM R GROUP BY R.Name TOTALS SUM(Q) BY OVERALL");
    EXPECT_EQ(columns(*query), (std::vector<core::wstring>{u"R.Name", u"SUM(R.Qty1)", u"SUM(R.Qty2)"}));
}

TEST_F(TotalsAuxColumnsTest, TheStorageGroupShowsOnTheGroupingByItsLinkedColumn) {
    struct Case {
        const char16_t* text;
        std::vector<std::vector<std::pair<int32_t, int32_t>>> dependent;  // per grouping
    };
    const Case cases[] = {
        {u"SELECT S.Link AS L, S.G3 FROM S TOTALS BY L, L AS Second", {{{2, -1}}, {}}},
        {u"SELECT S.G3 AS G, S.Link AS L FROM S TOTALS BY G, L", {{}, {{2, -1}}}},
        // A grouping written as an expression is tied to no select column.
        {u"SELECT S.Link, S.G3 FROM S TOTALS BY S.Link", {{}}},
        // A group linked to no select column shows on the first grouping tied to none.
        {u"SELECT S.G3 FROM S TOTALS BY OVERALL, S.G3 + 1", {{{2, -1}}, {}}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        std::vector<std::vector<std::pair<int32_t, int32_t>>> dependent;
        for (const ParsedItem& grouping : groupings(*query)) dependent.push_back(pairs_of(grouping.dependentColumns));
        EXPECT_EQ(dependent, c.dependent) << core::to_utf8(c.text);
    }
}

TEST_F(TotalsAuxColumnsTest, TheStatementReadsTheAddedColumns) {
    struct Case {
        const char16_t* text;
        const char16_t* statement;
    };
    const Case cases[] = {
        {u"SELECT R.Qty1 AS Q FROM R UNION ALL SELECT R.Qty2 FROM R TOTALS SUM(Q) BY OVERALL",
         u"SELECT\nQ_000_T_001.Qty1 Q_000_F_000,\nQ_000_T_001.Qty2 Q_000_F_001\nFROM\nR Q_000_T_001\nUNION ALL\n"
         u"SELECT\nQ_001_T_001.Qty2,\nQ_001_T_001.Qty1\nFROM\nR Q_001_T_001\n\n"},
        {u"SELECT S.G3 FROM S UNION ALL SELECT S2.H3 FROM S2 TOTALS BY OVERALL",
         u"SELECT\nQ_000_T_001.G3 Q_000_F_000,\nQ_000_T_001.Group Q_000_F_001\nFROM\nS Q_000_T_001\nUNION ALL\n"
         u"SELECT\nQ_001_T_001.H3,\nNULL\nFROM\nS2 Q_001_T_001\n\n"},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        query->buildSql();
        EXPECT_EQ(query->statementText(), c.statement) << core::to_utf8(c.text);
    }
}

}  // namespace
}  // namespace korvane::query
