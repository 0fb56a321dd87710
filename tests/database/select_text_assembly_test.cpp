// Statement assembly of a SELECT from the clause texts of its query levels, and result column
// names.
#include "stmttext/select_text_assembly.h"

#include <gtest/gtest.h>

#include "select_model_support.h"

using namespace korvane;
using korvane::testing::make_block;

namespace {

// Assembly puts no separator between clauses, so each from and order text must carry its own
// leading line break. An empty text stands for an absent clause.
void setClauses(SqlQueryLevel& level, const core::wstring& select, const core::wstring& from,
                const core::wstring& orderBy = u"") {
    level.selectText = select;
    level.fromText = from;
    level.orderByText = orderBy;
}

TEST(SelectTextAssembly, UnionPartsAreJoinedWithTheirKindAndTheFirstPartsOrderBy) {
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    for (int i = 1; i <= 3; ++i) make_block(*context, 2);
    // An entry tells how its part is joined to the one before it: 0 gives UNION, 1 gives UNION
    // ALL. The second entry puts UNION before b and the third puts UNION ALL before c. The first
    // entry has no part before it and leaves no trace in the text.
    context->unionAll = {0, 0, 1};
    setClauses(*context->parts[0]->levels[0], u"SELECT\na", u"\nFROM\n_T1", u"\nORDER BY\nf_1");
    // This part's ORDER BY x must not reach the result, because a union is sorted as a whole and
    // only the first part's ordering is written, after the last part.
    setClauses(*context->parts[1]->levels[0], u"SELECT\nb", u"\nFROM\n_T2", u"\nORDER BY\nx");
    setClauses(*context->parts[2]->levels[0], u"SELECT\nc", u"");
    assembleLevelTexts(*context);
    // The whole union ends up in the first level of the first part.
    EXPECT_EQ(context->parts[0]->levels[0]->statementText,
              u"SELECT\na\nFROM\n_T1\nUNION\nSELECT\nb\nFROM\n_T2\nUNION ALL\nSELECT\nc\nORDER BY\nf_1");
}

TEST(SelectTextAssembly, SkippedPartsContributeNothing) {
    struct Case {
        std::vector<bool> skip;
        core::wstring expected;
    } cases[] = {
        {{false, true, false}, u"SELECT\na\nUNION\nSELECT\nc\nORDER BY\n1"},
        {{true, false, false}, u"SELECT\nb\nUNION\nSELECT\nc\nORDER BY\n1"},
        {{true, true, true}, u""},
    };
    // The first part carries the result even when it is skipped itself. In the second case its
    // SELECT a disappears and b opens the text without a leading UNION, yet its ORDER BY still
    // closes the statement. With all parts skipped, the ORDER BY is dropped too and the text is
    // empty.
    for (const auto& c : cases) {
        SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
        for (int i = 0; i < 3; ++i) make_block(*context, 2);
        setClauses(*context->parts[0]->levels[0], u"SELECT\na", u"", u"\nORDER BY\n1");
        setClauses(*context->parts[1]->levels[0], u"SELECT\nb", u"");
        setClauses(*context->parts[2]->levels[0], u"SELECT\nc", u"");
        // The flags are set after the clauses, so a skipped part still holds its select text and
        // must be left out because of the flag alone.
        for (size_t i = 0; i < 3; ++i) context->parts[i]->levels[0]->skip = c.skip[i];
        assembleLevelTexts(*context);
        EXPECT_EQ(context->parts[0]->levels[0]->statementText, c.expected);
    }
}

TEST(SelectTextAssembly, FurtherLevelsGiveOneStatementPerUsedLevel) {
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    auto first = make_block(*context, 4, u"#K5TmpTable1", u"", 1);
    setClauses(*first->levels[0], u"SELECT\na,\nIDENTITY (INT, 1, 1) f_1\nINTO #K5TmpTable1", u"\nFROM\n_T T");
    setClauses(*first->levels[1], u"SELECT\nf_2,\nf_1", u"\nFROM #K5TmpTable1", u"\nORDER BY\nf_1");
    setClauses(*first->levels[2], u"SELECT\nL._Q f_3", u"\nFROM\n#K5TmpTable1\nINNER JOIN _T_L L");
    // The last two levels both have a select text. Only the one marked here gets a statement,
    // while the other must keep an empty statement text.
    first->levels[2]->used = true;
    setClauses(*first->levels[3], u"SELECT\nunused", u"");
    assembleLevelTexts(*context);
    EXPECT_EQ(first->levels[0]->statementText, u"SELECT\na,\nIDENTITY (INT, 1, 1) f_1\nINTO #K5TmpTable1\nFROM\n_T T");
    EXPECT_EQ(first->levels[1]->statementText, u"SELECT\nf_2,\nf_1\nFROM #K5TmpTable1\nORDER BY\nf_1");
    EXPECT_EQ(first->levels[2]->statementText, u"SELECT\nL._Q f_3\nFROM\n#K5TmpTable1\nINNER JOIN _T_L L");
    EXPECT_EQ(first->levels[3]->statementText, u"");
}

TEST(SelectTextAssembly, TopAndIntoPieces) {
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    auto block = make_block(*context, 2, u"#K5TmpTable3");
    block->topCount = 10;
    core::wstring text = u"SELECT";
    // Both calls append to the same string, so their order is the clause order. TOP continues the
    // SELECT line with a leading space, and INTO starts a line of its own.
    appendTopClause(*block, text);
    appendIntoClause(*block, text);
    EXPECT_EQ(text, u"SELECT TOP 10\nINTO #K5TmpTable3");
}

TEST(SelectTextAssembly, RepeatedColumnNamesAreNumbered) {
    // Names are compared without regard to case, but each keeps its own spelling. The suffix is
    // the number of earlier occurrences, so the third of X, X, x becomes x:2. Empty names count as
    // equal to each other and are numbered as well.
    struct Case {
        std::vector<core::wstring> names;
        std::vector<core::wstring> expected;
    } cases[] = {
        {{u"X", u"X", u"x"}, {u"X", u"X:1", u"x:2"}},
        {{u"Sum", u"A", u"Sum", u"Sum"}, {u"Sum", u"A", u"Sum:1", u"Sum:2"}},
        {{u"", u""}, {u"", u":1"}},
    };
    // The case is copied because the names are numbered in place.
    for (auto c : cases) {
        numberRepeatedNames(c.names);
        EXPECT_EQ(c.names, c.expected);
    }
}

TEST(SelectTextAssembly, ResultColumnsAreNamedByNameElseText) {
    SqlPtr<SqlStatementContext> context(new SqlStatementContext(nullptr));
    auto block = make_block(*context, 2);
    // The second item has no name and falls back to its text. The third has a different text from
    // the first, but its name x repeats X, so numbering works on the chosen names and gives x:1.
    const core::wstring names[][2] = {{u"X", u"T.A"}, {u"", u"T.B"}, {u"x", u"SUM(T.A)"}};
    for (const auto& n : names) {
        SqlPtr<SqlExpr> e(new SqlExpr());
        e->name = n[0];
        e->setText(n[1]);
        block->selectItems.push_back(e);
    }
    EXPECT_EQ(resultColumnNames(*block), (std::vector<core::wstring>{u"X", u"T.B", u"x:1"}));
    for (auto& e : block->selectItems) e->name.clear(), e->setText(u"");
    // Columns with neither name nor text stay empty here, whereas numberRepeatedNames alone turns
    // a second empty name into ":1".
    EXPECT_EQ(resultColumnNames(*block), (std::vector<core::wstring>{u"", u"", u""}));
}

}  // namespace
