// The analysis of a keyset cursor's statement: where the select list and the condition lie, TOP 0,
// and the words that only look like clauses (in strings, comments, parentheses, longer names).
#include "dataaccess/select_statement_shape.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "schema/database_exception.h"

using namespace korvane;

namespace {

struct ShapeCase {
    const char16_t* text;
    const char16_t* fromSelectList;  // text from selectListStart on
    bool hasWhere;
    const char16_t* condition;  // [conditionStart, conditionEnd)
    const char16_t* kept;       // the statement text kept
};

TEST(SelectStatementShape, FindsTheSelectListAndTheCondition) {
    const ShapeCase cases[] = {
        {u"SELECT A FROM T WHERE B = 1", u"A FROM T WHERE B = 1", true, u"B = 1", u"SELECT A FROM T WHERE B = 1"},
        {u"SELECT A FROM T", u"A FROM T", false, u"", u"SELECT A FROM T"},
        {u"select\tdistinct\ta\tfrom\tt\twhere\tb=1", u"a\tfrom\tt\twhere\tb=1", true, u"b=1",
         u"select\tdistinct\ta\tfrom\tt\twhere\tb=1"},
        // A WHERE inside a string, a comment or a subquery does not count.
        {u"SELECT A FROM T WHERE S = \"x WHERE y\"\"\" AND B = 1", nullptr, true, u"S = \"x WHERE y\"\"\" AND B = 1",
         nullptr},
        {u"SELECT (SELECT MAX(U.X) FROM U WHERE U.Y = 2) FROM T", nullptr, false, u"", nullptr},
        {u"SELECT \"WHERE\" FROM T", nullptr, false, u"", nullptr},
        {u"SELECT A -- WHERE x\nFROM T WHERE B IN (SELECT C FROM U WHERE D = 1)", nullptr, true,
         u"B IN (SELECT C FROM U WHERE D = 1)", nullptr},
        // A parenthesis inside a string or a comment of a subquery does not close it.
        {u"SELECT (SELECT MAX(U.X) FROM U WHERE U.S = \")\") FROM T WHERE B = 1", nullptr, true, u"B = 1", nullptr},
        {u"SELECT (SELECT MAX(U.X) FROM U -- the largest X)\nWHERE U.Y = 2) FROM T", nullptr, false, u"", nullptr},
        // "--" inside a string starts no comment: the statement is kept whole.
        {u"SELECT A FROM T WHERE S = \"a -- b\" AND B = 1", nullptr, true, u"S = \"a -- b\" AND B = 1",
         u"SELECT A FROM T WHERE S = \"a -- b\" AND B = 1"},
        // A name that holds a clause word is one word: "_" and "#" belong to names.
        {u"SELECT T.WHERE_DATE FROM T", nullptr, false, u"", nullptr},
        {u"SELECT #Order.Sum FROM #Order WHERE #Order.Sum > 0", u"#Order.Sum FROM #Order WHERE #Order.Sum > 0", true,
         u"#Order.Sum > 0", u"SELECT #Order.Sum FROM #Order WHERE #Order.Sum > 0"},
        // HAVING is a word of the condition like any other.
        {u"SELECT A FROM T WHERE B = 1 HAVING COUNT(*) > 1", nullptr, true, u"B = 1 HAVING COUNT(*) > 1", nullptr},
        // Trailing blanks and a trailing comment are not kept: nothing written after the text
        // can end up inside the comment.
        {u"SELECT A FROM T WHERE B = 1 -- last\n  ", nullptr, true, u"B = 1", u"SELECT A FROM T WHERE B = 1"},
        {u"SELECT A FROM T WHERE B = 1 -- last", nullptr, true, u"B = 1", u"SELECT A FROM T WHERE B = 1"},
        // ORDER or GROUP ends the scan: the text is kept up to and with that word.
        {u"SELECT A FROM T WHERE B = 1 ORDER BY A", nullptr, true, u"B = 1 ORDER",
         u"SELECT A FROM T WHERE B = 1 ORDER"},
        {u"SELECT A FROM T ORDER BY A", nullptr, false, u"", u"SELECT A FROM T ORDER"},
        {u"SELECT A FROM T ORDERBY A", nullptr, false, u"", u"SELECT A FROM T ORDERBY"},
        {u"SELECT A, COUNT(*) FROM T GROUP BY A", nullptr, false, u"", u"SELECT A, COUNT(*) FROM T GROUP"},
        {u"SELECT A FROM T WHERE B = 1 GROUPBY A", nullptr, true, u"B = 1 GROUPBY",
         u"SELECT A FROM T WHERE B = 1 GROUPBY"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        const SelectStatementShape shape = analyzeStatement(c.text);
        if (c.fromSelectList != nullptr) {
            EXPECT_EQ(shape.text.substr(shape.selectListStart), c.fromSelectList);
        }
        EXPECT_EQ(shape.hasWhere, c.hasWhere);
        EXPECT_FALSE(shape.hasTopZero);
        if (c.hasWhere) {
            EXPECT_EQ(shape.text.substr(shape.conditionStart, shape.conditionEnd - shape.conditionStart), c.condition);
        }
        if (c.kept != nullptr) {
            EXPECT_EQ(shape.text, c.kept);
        }
    }
}

TEST(SelectStatementShape, TopZeroAfterDistinctIsKeptInTheSelectList) {
    const core::wstring text = u"select distinct top 0 a from t";
    const SelectStatementShape shape = analyzeStatement(text);
    EXPECT_TRUE(shape.hasTopZero);
    EXPECT_EQ(shape.selectListStart, text.find(u"top"));
    EXPECT_FALSE(shape.hasWhere);
    EXPECT_EQ(shape.text, text);
}

int32_t statement_error(const core::wstring& text, core::wstring* detail = nullptr) {
    try {
        analyzeStatement(text);
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_statement);
        if (detail != nullptr) *detail = e.detail();
        return e.messageId();
    }
    ADD_FAILURE() << "no error";
    return -1;
}

TEST(SelectStatementShape, TopOtherThanZeroIsMessage382) {
    core::wstring detail;
    EXPECT_EQ(statement_error(u"SELECT TOP 5 A FROM T", &detail), 382);
    EXPECT_EQ(detail, u"M382  ");
    EXPECT_EQ(statement_error(u"SELECT DISTINCT TOP X A FROM T"), 382);
}

TEST(SelectStatementShape, ClausesTheCursorCannotExtendAreRefused) {
    // A UNION (paged as one SELECT) and a text without SELECT (it could change data) are refused.
    const struct {
        const char16_t* text;
        int32_t message;
    } refused[] = {
        {u"SELECT A FROM T UNION SELECT A FROM U", 0},
        {u"SELECT A FROM T WHERE B = 1 UNION SELECT A FROM U", 0},
        {u"UPDATE T SET A = 1", 349},
        {u"DELETE FROM T -- SELECT", 349},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(core::to_utf8(c.text));
        core::wstring detail;
        EXPECT_EQ(statement_error(c.text, &detail), c.message);
        EXPECT_FALSE(detail.empty());
    }
    // Inside parentheses they belong to a subquery and are fine.
    EXPECT_NO_THROW(analyzeStatement(u"SELECT A FROM T WHERE A IN (SELECT B FROM U GROUP BY B)"));
}

}  // namespace
