// The groupings of TOTALS ... BY: names, key and parent columns, hidden columns, PERIODS and
// GROUP BY checks, and the columns shown on a grouping's total rows.
#include <gtest/gtest.h>

#include "platform/core/messages.h"
#include "query/parser/totals_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

class TotalsGroupingsTest : public TotalsPassesTest {};

// The GROUP BY entries of a query as query text.
std::vector<core::wstring> group_texts(QueryTranslator& query) {
    std::vector<core::wstring> texts;
    for (const auto& group : query.groupItems()) texts.push_back(group.field->node->print(0, 0));
    return texts;
}

TEST_F(TotalsGroupingsTest, GroupingNames) {
    // Groupings that are expressions without a name are called by this message text and a number
    // counted from 1. It is loaded, not written out, because it depends on the message resources.
    const core::wstring unnamed = core::load_message(4989);
    struct Case {
        const char16_t* text;
        std::vector<core::wstring> names;
    };
    // A repeated name gets a number: the second a becomes a1. In the next case the third grouping
    // asks for a1, which is taken by then, and adds its own number to give a11. Names written with
    // AS are kept as they stand, and in the third case a is still free for the last grouping
    // because the others are x and X1.
    const Case cases[] = {
        {u"SELECT A.Name AS a FROM A TOTALS BY a, a", {u"a", u"a1"}},
        // A numbered name is taken too: the third grouping cannot be called "a1" again.
        {u"SELECT A.Name AS a, A.Amount AS a1 FROM A TOTALS BY a, a, a1", {u"a", u"a1", u"a11"}},
        {u"SELECT A.Name AS a FROM A TOTALS BY A.Name AS x, a AS X1, a", {u"x", u"X1", u"a"}},
        {u"SELECT A.Name FROM A TOTALS BY OVERALL, A.Name", {u"OVERALL", u"Name"}},
        // An unselected grouping is named after the select column made for it.
        {u"SELECT A.Name FROM A TOTALS BY A.Amount", {u"Amount"}},
        {u"SELECT A.Amount AS Total FROM A TOTALS BY A.Amount + 1, A.Amount * 2", {unnamed + u"1", unnamed + u"2"}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        EXPECT_EQ(names(*query), c.names) << core::to_utf8(c.text);
        // The stored position must equal the index in the list for every grouping, OVERALL
        // included.
        for (size_t g = 0; g < groupings(*query).size(); ++g)
            EXPECT_EQ(groupings(*query)[g].position, static_cast<int32_t>(g));
    }
}

TEST_F(TotalsGroupingsTest, Errors) {
    struct Case {
        const char16_t* text;
        int32_t code;
        const char16_t* token;
    };
    // Given names are compared without regard to case, and the token is the second name as
    // written: a and A clash, with A reported. PERIODS needs a date; the token is the grouping's
    // name if it has one, otherwise its expression. A nested table cannot be a grouping at all,
    // and in a grouped query G.Ref must be in GROUP BY, which here holds only G.Name.
    const Case cases[] = {
        {u"SELECT A.Name FROM A TOTALS BY A.Name AS a, A.Amount AS a", 11, u"a"},
        {u"SELECT A.Name FROM A TOTALS BY A.Name AS a, A.Amount AS A", 11, u"A"},
        {u"SELECT A.Amount FROM A TOTALS BY A.Amount PERIODS(MONTH)", 19, u"A.Amount"},
        {u"SELECT A.Amount FROM A TOTALS BY A.Amount PERIODS(MONTH) AS Money", 19, u"Money"},
        {u"SELECT T.Items FROM T TOTALS BY T.Items", 51, u"T.Items"},
        {u"SELECT COUNT(G.Code) AS N FROM G GROUP BY G.Name TOTALS BY G.Ref HIERARCHY", 6, u"G.Ref"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compileError(c.text), std::make_pair(c.code, select_error_text(c.code, c.token)))
            << core::to_utf8(c.text);
}

TEST_F(TotalsGroupingsTest, PeriodsOverADate) {
    auto query = compiled(u"SELECT R.When FROM R TOTALS BY R.When PERIODS(MONTH)");
    // The period is kept as a number in the grouping's words, MONTH as 6; the grouping is still
    // tied to the plain select column.
    EXPECT_EQ(groupings(*query).front().words[4], 6);
    EXPECT_EQ(groupings(*query).front().selectIndex, 0);
}

TEST_F(TotalsGroupingsTest, KeyAndParentColumns) {
    struct Case {
        const char16_t* text;
        int32_t visible;
        std::vector<core::wstring> columns;  // every select column after the passes
        // Indexes into the select columns, hidden ones included; a parent of -1 means that the
        // grouping has none.
        int32_t key, parent;
        bool noHierarchy;
        // Other select columns with the same value as the key, as pairs of a column index and -1.
        std::vector<std::pair<int32_t, int32_t>> equal;
    };
    // Hidden columns go behind the selected ones and are made only if no select column serves.
    // Grouping by G.Ref HIERARCHY with G.Ref alone adds G.Parent at 1; with G.Parent and G.Ref
    // both selected nothing is added, and the key is 1 and the parent 0. With G.Ref selected twice
    // the first is the key, the second is listed as equal, and the parent lands at 2.
    const Case cases[] = {
        {u"SELECT A.Amount FROM A TOTALS BY A.Amount", 1, {u"A.Amount"}, 0, -1, false, {}},
        {u"SELECT A.Name FROM A TOTALS BY A.Amount", 1, {u"A.Name", u"A.Amount"}, 1, -1, false, {}},
        {u"SELECT G.Ref FROM G TOTALS BY G.Ref HIERARCHY", 1, {u"G.Ref", u"G.Parent"}, 0, 1, false, {}},
        {u"SELECT G.Parent, G.Ref FROM G TOTALS BY G.Ref HIERARCHY", 2, {u"G.Parent", u"G.Ref"}, 1, 0, false, {}},
        {u"SELECT G.Ref, G.Ref AS Again FROM G TOTALS BY G.Ref HIERARCHY",
         2,
         {u"G.Ref", u"G.Ref", u"G.Parent"},
         0,
         2,
         false,
         {{1, -1}}},
        // HIERARCHY over a value that refers to no hierarchy: the parent is an empty value.
        {u"SELECT A.Amount FROM A TOTALS BY A.Amount HIERARCHY", 1, {u"A.Amount", u"UNDEFINED"}, 0, 1, true, {}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        const ParsedItem& grouping = groupings(*query).front();
        const std::string what = core::to_utf8(c.text);
        // Stays at the number of columns the query text selects, although the list itself may have
        // grown: one visible column of two when A.Amount is added for the grouping.
        EXPECT_EQ(query->visibleItemCount(), c.visible) << what;
        EXPECT_EQ(columns(*query), c.columns) << what;
        EXPECT_EQ(grouping.selectIndex, c.key) << what;
        EXPECT_EQ(grouping.parentIndex, c.parent) << what;
        EXPECT_EQ(grouping.noHierarchy, c.noHierarchy) << what;
        EXPECT_EQ(pairs_of(grouping.equalColumns), c.equal) << what;
    }
}

TEST_F(TotalsGroupingsTest, HierarchyKeyOfTheKeyColumn) {
    auto query = compiled(u"SELECT G.Ref FROM G TOTALS BY G.Ref HIERARCHY");
    // The key column carries a second node when the grouping is by HIERARCHY, even over a value
    // without a hierarchy, and none otherwise.
    ASSERT_TRUE(query->selectItems()[0]->extraNode);
    EXPECT_EQ(query->selectItems()[0]->extraNode->print(0, 0), u"G.Ref");
    auto plain = compiled(u"SELECT A.Amount FROM A TOTALS BY A.Amount HIERARCHY");
    ASSERT_TRUE(plain->selectItems()[0]->extraNode);
    EXPECT_EQ(plain->selectItems()[0]->extraNode->print(0, 0), u"A.Amount");
    // The query is a temporary that lives until the end of this statement, so the item may be read
    // here but not kept.
    EXPECT_FALSE(compiled(u"SELECT A.Amount FROM A TOTALS BY A.Amount")->selectItems()[0]->extraNode);
}

TEST_F(TotalsGroupingsTest, UnionGroupingsGetColumnsOfTheirOwn) {
    auto query = compiled(u"SELECT G.Ref FROM G UNION ALL SELECT G.Ref FROM G TOTALS BY G.Ref HIERARCHY");
    const ParsedItem& grouping = groupings(*query).front();
    // In a UNION the selected G.Ref is not used as the key, unlike in a single query: the grouping
    // gets G.Ref again at 1 and G.Parent at 2. The selected column 0 is listed as equal to the key
    // and remembered as the bound index.
    EXPECT_EQ(columns(*query), (std::vector<core::wstring>{u"G.Ref", u"G.Ref", u"G.Parent"}));
    EXPECT_EQ(grouping.selectIndex, 1);
    EXPECT_EQ(grouping.parentIndex, 2);
    EXPECT_EQ(pairs_of(grouping.equalColumns), (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));
    EXPECT_EQ(grouping.boundIndex, 0);
    QueryTranslator& part = *query->unionParts().front().translator();
    // Every part needs as many columns as the root, so the part grows from one column to three as
    // well.
    EXPECT_EQ(part.selectItems().size(), 3u);
}

TEST_F(TotalsGroupingsTest, GroupedHierarchyCompletesGroupBy) {
    auto query = compiled(u"SELECT G.Ref, COUNT(G.Code) AS N FROM G GROUP BY G.Ref TOTALS BY G.Ref HIERARCHY");
    // The hidden parent column is no aggregate, so a grouped query can read it only if GROUP BY
    // names it too.
    EXPECT_EQ(group_texts(*query), (std::vector<core::wstring>{u"G.Ref", u"G.Parent"}));
    // The flag marks the entry that was added to those written in the query.
    EXPECT_EQ(query->groupItems().back().flag, 1);
}

TEST_F(TotalsGroupingsTest, AReferenceIsGroupedWhereItsKeyIs) {
    // The reference is the value its key names: grouped by the key, it joins GROUP BY.
    auto query = compiled(u"SELECT G.Parent AS Up, COUNT(G.Code) AS N FROM G GROUP BY G.Parent.Ref");
    // The entry as written stays in front, and the reference is added behind it.
    EXPECT_EQ(group_texts(*query), (std::vector<core::wstring>{u"G.Parent.Ref", u"G.Parent"}));
    EXPECT_EQ(query->groupItems().back().flag, 1);
}

TEST_F(TotalsGroupingsTest, OverallGroupingsWithoutOthersLeaveNoTotals) {
    auto query = compiled(u"SELECT A.Name FROM A TOTALS BY OVERALL");
    ASSERT_EQ(groupings(*query).size(), 1u);
    EXPECT_TRUE(groupings(*query).front().overall);
    // OVERALL has no key, so it adds no column to the select list.
    EXPECT_EQ(query->selectItems().size(), 1u);
}

TEST_F(TotalsGroupingsTest, ColumnsDependingOnlyOnTheGroupingField) {
    struct Case {
        const char16_t* text;
        std::vector<std::pair<int32_t, int32_t>> dependent;
    };
    // G.Ref is the key of its table, so one value fixes the whole row, and Name and Code at
    // indexes 1 and 2 can be shown on its total rows. A.Name fixes no other field, so A.Amount is
    // not listed, and an expression such as A.Amount + 1 fixes none either.
    const Case cases[] = {
        {u"SELECT G.Ref, G.Name, G.Code FROM G TOTALS BY G.Ref", {{1, -1}, {2, -1}}},
        {u"SELECT G.Name, G.Ref FROM G TOTALS BY G.Ref", {{0, -1}}},
        // The parent column is not shown as depending on the key.
        {u"SELECT G.Ref, G.Name FROM G TOTALS BY G.Ref HIERARCHY", {{1, -1}}},
        // A reference grouped by hierarchy is keyed by its key field; the reference itself is
        // shown on the total rows, the row's other fields are not.
        {u"SELECT G.Parent AS Up, G.Name FROM G TOTALS BY Up HIERARCHY", {{0, -1}}},
        {u"SELECT A.Name, A.Amount FROM A TOTALS BY A.Name", {}},
        {u"SELECT A.Name, A.Amount FROM A TOTALS BY A.Amount + 1", {}},
    };
    for (const Case& c : cases) {
        auto query = compiled(c.text);
        EXPECT_EQ(pairs_of(groupings(*query).front().dependentColumns), c.dependent) << core::to_utf8(c.text);
    }
}

TEST_F(TotalsGroupingsTest, TheStatementGroupsByKeyAndParent) {
    auto query = compiled(u"SELECT G.Name, COUNT(G.Code) AS N FROM G GROUP BY G.Name, G.Ref TOTALS BY G.Ref HIERARCHY");
    query->buildSql();
    // G.Ref is grouped but not selected, so it becomes a hidden column for the key. G.Parent is
    // then added to both lists, which keeps every selected value other than the COUNT in GROUP BY.
    EXPECT_EQ(query->statementText(),
              u"SELECT\nQ_000_T_001.Name,\nCOUNT(Q_000_T_001.Code),\nQ_000_T_001.Ref,\nQ_000_T_001.Parent\nFROM\n"
              u"G Q_000_T_001\nGROUP BY\nQ_000_T_001.Name,\nQ_000_T_001.Ref,\nQ_000_T_001.Parent\n");
}

TEST_F(TotalsGroupingsTest, AReferenceToATableWithoutHierarchy) {
    static constexpr core::GUID flat_type = core::make_guid("{1A000000-0000-0000-0000-000000000079}");
    auto key = fixtures::number_column(u"Ref");
    // H has a key but no parent field.
    auto flat = korvane::testing::make_table_with_columns(u"H", u"H", flat_type,
                                                          {key, fixtures::number_column(u"Code")}, key.get());
    // The column of X knows its target only by type, so the table has to be registered under that
    // type before the query is compiled.
    tables_.context->add(flat_type, flat);
    add(u"X", {korvane::testing::make_data_column(
                  korvane::testing::column_setup(u"HRef", u"HRef", u"HRef", core::TypeDomainPattern(flat_type)))});
    auto query = compiled(u"SELECT X.HRef FROM X TOTALS BY X.HRef HIERARCHY");
    EXPECT_EQ(columns(*query), (std::vector<core::wstring>{u"X.HRef", u"UNDEFINED"}));
    // Without a parent field the reference counts as having no hierarchy: no error is raised,
    // X.HRef remains the key, and an UNDEFINED column takes the parent's place, in the statement
    // as well.
    EXPECT_TRUE(groupings(*query).front().noHierarchy);
    query->buildSql();
    EXPECT_EQ(query->statementText(), u"SELECT\nQ_000_T_001.HRef,\nUNDEFINED\nFROM\nX Q_000_T_001\n");
}

TEST_F(TotalsGroupingsTest, AReferenceToAHierarchy) {
    // The same kind of reference, but to the type of G, whose table has a parent field.
    add(u"Y", {korvane::testing::make_data_column(
                  korvane::testing::column_setup(u"GRef", u"GRef", u"GRef", core::TypeDomainPattern(group_type)))});
    auto query = compiled(u"SELECT Y.GRef FROM Y TOTALS BY Y.GRef HIERARCHY");
    const ParsedItem& grouping = groupings(*query).front();
    EXPECT_FALSE(grouping.noHierarchy);
    // The key is the referenced element's key, read through the reference in a hidden column.
    EXPECT_EQ(columns(*query), (std::vector<core::wstring>{u"Y.GRef", u"Y.GRef.Ref", u"Y.GRef.Parent"}));
    // The selected reference at 0 is not the key: both the key and the parent are hidden columns
    // read through it.
    EXPECT_EQ(grouping.selectIndex, 1);
    EXPECT_EQ(grouping.parentIndex, 2);
    query->buildSql();
    EXPECT_EQ(query->statementText(),
              u"SELECT\nQ_000_T_001.GRef,\nQ_000_T_001.GRef.Ref,\nQ_000_T_001.GRef.Parent\nFROM\nY Q_000_T_001\n");
}

}  // namespace
}  // namespace korvane::query
