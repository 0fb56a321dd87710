// The storage-column fragments of parsed expressions, in both dialects side by side (file engine |
// SQL Server): columns and constants, operators and functions, aggregates, CASE and CAST, and the
// predicates decided over whole values. Statements go through the real statement parser.
#include <gtest/gtest.h>

#include "schema/database_exception.h"
#include "stmttext/translator_support.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// One query with its expected text in each dialect. Where a value is stored in several columns,
// their texts are joined by " | " in storage order, so a missing or swapped column shows up as a
// difference.
struct TranslationCase {
    const char16_t* select;
    const char* engine;
    const char* server;
};

// Nothing of engine SQL's own forms may reach a Transact-SQL text.
void expectTransactSql(const std::string& text) {
    // This is a plain, case-sensitive substring search that also looks inside names and quoted
    // strings. Test queries must therefore not use an alias or string constant containing, for
    // example, TRUE.
    for (const char* engineOnly : {"LOGICAL", "TRUE", "FALSE", "{ts", "{d "})
        EXPECT_EQ(text.find(engineOnly), std::string::npos) << engineOnly << " in: " << text;
}

// Takes a pair of pointers so that case tables of different sizes share one loop. The trace prints
// the query with a failure, since the expected texts alone do not tell which case broke.
void checkItems(const TranslationCase* begin, const TranslationCase* end) {
    for (const TranslationCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(core::to_utf8(c->select));
        // Only the first item of the select list is compared: the AVG case below also selects T.S,
        // which does not appear in its expected text.
        const BothTexts texts = item_texts(c->select);
        EXPECT_EQ(texts.engine, c->engine);
        EXPECT_EQ(texts.server, c->server);
        // Checked for the server text only, because the file engine's text rightly contains forms
        // such as TRUE and {ts.
        expectTransactSql(texts.server);
    }
}

// Works like checkItems but compares the WHERE condition, so the select list of these queries is a
// mere placeholder.
void checkWheres(const TranslationCase* begin, const TranslationCase* end) {
    for (const TranslationCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(core::to_utf8(c->select));
        const BothTexts texts = where_texts(c->select);
        EXPECT_EQ(texts.engine, c->engine);
        EXPECT_EQ(texts.server, c->server);
        expectTransactSql(texts.server);
    }
}

// A numeric constant gets its type from its digits as written: 5 is NUMERIC(1,0), and 12.50 is
// NUMERIC(4,2) because the trailing zero counts. SQL Server receives that type as a CAST, while
// the file engine receives the bare number.
TEST(SqlExprTranslator, ColumnsAndConstants) {
    const TranslationCase cases[] = {
        {u"SELECT T.A FROM T", "_T._A", "_T._A"},
        {u"SELECT T.R FROM T", "_T._RRRef", "_T._RRRef"},
        // A reference to any table: table number, then id.
        {u"SELECT T.RA FROM T", "_T._RATRef | _T._RARRef", "_T._RATRef | _T._RARRef"},
        // A composite type: type column, then one column per component.
        {u"SELECT T.RC FROM T", "_T._RC_TYPE | _T._RC_N | _T._RC_RRRef", "_T._RC_TYPE | _T._RC_N | _T._RC_RRRef"},
        {u"SELECT N.L FROM T.Lines N", "_T_Lines_N._L", "_T_Lines_N._L"},
        {u"SELECT 5 FROM T", "5", "CAST(5 AS NUMERIC(1,0))"},
        {u"SELECT 12.50 FROM T", "12.50", "CAST(12.50 AS NUMERIC(4,2))"},
        {u"SELECT \"a'b\" FROM T", "N'a''b'", "N'a''b'"},
        {u"SELECT \"\" FROM T", "N''", "N''"},
        {u"SELECT TRUE FROM T", "TRUE", "0x01"},
        {u"SELECT FALSE FROM T", "FALSE", "0x00"},
        {u"SELECT NULL FROM T", "NULL", "NULL"},
        // UNDEFINED has a type column and no value column.
        {u"SELECT UNDEFINED FROM T", "0x01", "0x01"},
    };
    checkItems(std::begin(cases), std::end(cases));
}

// MAKEDATE starts from 1 January 2000 and adds years, then months, then days: 2004 - 2000 = 4
// years gives 2004-01-01, 2 - 1 = 1 month gives 2004-02-01, 29 - 1 = 28 days gives 2004-02-29. The
// day comes last because the first of a month exists in every month, so no earlier step can clip
// the date. On SQL Server the base is the year 4000 and the result 4004-02-29, which has the
// offset of stored dates. In the product, T.B of NUMERIC(5,0) becomes NUMERIC(13,8): five integer
// digits kept, eight decimals added.
TEST(SqlExprTranslator, OperatorsAndFunctions) {
    const TranslationCase cases[] = {
        {u"SELECT T.A - (T.B - 3) FROM T", "_T._A - (_T._B - 3)", "_T._A - (_T._B - CAST(3 AS NUMERIC(1,0)))"},
        {u"SELECT T.A - -3 FROM T", "_T._A - -3", "_T._A - CAST(-3 AS NUMERIC(1,0))"},
        {u"SELECT -T.A FROM T", "- _T._A", "- _T._A"},
        // The parser raises the scale of a product operand before the multiplication.
        {u"SELECT T.A + T.B * 2 FROM T", "_T._A + CAST(CAST(_T._B AS NUMERIC(13,8)) * 2 AS NUMERIC(16,10))",
         "_T._A + CAST(CAST(_T._B AS NUMERIC(13,8)) * CAST(2 AS NUMERIC(1,0)) AS NUMERIC(16,10))"},
        {u"SELECT SUBSTRING(T.S, 2, 3) FROM T", "SUBSTRING(_T._S, 2, 3)",
         "SUBSTRING(_T._S, CAST(CAST(2 AS NUMERIC(1,0)) AS INT), CAST(CAST(3 AS NUMERIC(1,0)) AS INT))"},
        {u"SELECT DATEPART(YEAR, T.D) FROM T", "DATEPART(YEAR, _T._D)",
         "CAST(DATEPART(YEAR, _T._D) - 2000 AS NUMERIC(10,0))"},
        {u"SELECT DATEPART(MONTH, T.D) FROM T", "DATEPART(MONTH, _T._D)",
         "CAST(DATEPART(MONTH, _T._D) AS NUMERIC(10,0))"},
        {u"SELECT DATEADD(DAY, 1, T.D) FROM T", "DATEADD(DAY, 1, _T._D)",
         "DATEADD(DAY, CAST(1 AS NUMERIC(1,0)), _T._D)"},
        // The base date is the converter's literal of 1 January 2000 (shifted by the year offset).
        {u"SELECT MAKEDATE(2004, 2, 29) FROM T",
         "DATEADD(DAY, 29 - 1, DATEADD(MONTH, 2 - 1, DATEADD(YEAR, 2004 - 2000, {ts '2000-01-01 00:00:00'})))",
         "DATEADD(DAY, CAST(29 AS NUMERIC(2,0)) - 1, DATEADD(MONTH, CAST(2 AS NUMERIC(1,0)) - 1, "
         "DATEADD(YEAR, CAST(2004 AS NUMERIC(4,0)) - 2000, CONVERT(DATETIME, '4000-01-01 00:00:00', 120))))"},
        {u"SELECT FLOOR(T.A) FROM T", "FLOOR(_T._A)", "FLOOR(_T._A)"},
        {u"SELECT CAST(T.B AS NUMERIC(10,2)) FROM T", "CAST(_T._B AS NUMERIC(10,2))", "CAST(_T._B AS NUMERIC(10,2))"},
        {u"SELECT CAST(T.S AS STRING(20)) FROM T", "CAST(_T._S AS NCHAR(20))", "CAST(_T._S AS NCHAR(20))"},
        // A composite value cast to one of its components: guarded by its type.
        {u"SELECT CAST(T.RC AS NUMERIC(5,0)) FROM T",
         "CASE\nWHEN _T._RC_TYPE = 0x03 AND _T._RC_N IS NOT NULL\nTHEN _T._RC_N\nELSE NULL\nEND",
         "CASE\nWHEN _T._RC_TYPE = 0x03 AND _T._RC_N IS NOT NULL\nTHEN _T._RC_N\nELSE NULL\nEND"},
        // A reference to any table cast to one table: its id where its table number is that table's.
        {u"SELECT CAST(T.RA AS REF(U)) FROM T",
         "CASE\nWHEN _T._RATRef = 0x00000002 AND _T._RARRef IS NOT NULL\nTHEN _T._RARRef\nELSE NULL\nEND",
         "CASE\nWHEN _T._RATRef = 0x00000002 AND _T._RARRef IS NOT NULL\nTHEN _T._RARRef\nELSE NULL\nEND"},
    };
    // The SUBSTRING case has two casts on SQL Server: the inner one belongs to the constant, the
    // outer one turns position and length into INT.
    checkItems(std::begin(cases), std::end(cases));
}

// The extremum of a reference to any table is taken over table number and id joined into one
// value, then cut apart: bytes 1 to 4 are the number, 5 to 20 the id. Two separate MINs could
// combine the number of one row with the id of another. COUNT DISTINCT joins them too, as it needs
// one expression. For a composite value the inner CASE turns rows of other types into NULL, which
// aggregates skip; the outer CASE fills a value column with its empty value when the greatest type
// code is not its own.
TEST(SqlExprTranslator, Aggregates) {
    const TranslationCase cases[] = {
        {u"SELECT SUM(T.A) FROM T", "SUM(_T._A)", "SUM(_T._A)"},
        {u"SELECT AVG(T.A), T.S FROM T GROUP BY T.S", "AVG(_T._A)", "AVG(_T._A)"},
        {u"SELECT COUNT(*) FROM T", "COUNT(*)", "CAST(COUNT(*) AS NUMERIC(10,0))"},
        {u"SELECT COUNT(T.S) FROM T", "COUNT(_T._S)", "CAST(COUNT(_T._S) AS NUMERIC(10,0))"},
        {u"SELECT COUNT(DISTINCT T.RA) FROM T", "COUNT(DISTINCT _T._RATRef + _T._RARRef)",
         "CAST(COUNT(DISTINCT _T._RATRef + _T._RARRef) AS NUMERIC(10,0))"},
        {u"SELECT MIN(T.RA) FROM T",
         "SUBSTRING(MIN(_T._RATRef + _T._RARRef), 1, 4) | SUBSTRING(MIN(_T._RATRef + _T._RARRef), 5, 16)",
         "SUBSTRING(MIN(_T._RATRef + _T._RARRef), 1, 4) | SUBSTRING(MIN(_T._RATRef + _T._RARRef), 5, 16)"},
        // The type first, then the extremum of the rows of that type; the ELSE keeps the column typed.
        {u"SELECT MAX(T.RC) FROM T",
         "MAX(_T._RC_TYPE) | CASE\nWHEN MAX(_T._RC_TYPE) = 0x03\nTHEN MAX(CASE\nWHEN _T._RC_TYPE = 0x03\nTHEN "
         "_T._RC_N\n"
         "ELSE NULL\nEND)\nELSE CAST(0 AS NUMERIC(5,0))\nEND | CASE\nWHEN MAX(_T._RC_TYPE) = 0x08\nTHEN MAX(CASE\n"
         "WHEN _T._RC_TYPE = 0x08\nTHEN _T._RC_RRRef\nELSE NULL\nEND)\nELSE 0x00000000000000000000000000000000\nEND",
         "MAX(_T._RC_TYPE) | CASE\nWHEN MAX(_T._RC_TYPE) = 0x03\nTHEN MAX(CASE\nWHEN _T._RC_TYPE = 0x03\nTHEN "
         "_T._RC_N\n"
         "ELSE NULL\nEND)\nELSE CAST(0 AS NUMERIC(5,0))\nEND | CASE\nWHEN MAX(_T._RC_TYPE) = 0x08\nTHEN MAX(CASE\n"
         "WHEN _T._RC_TYPE = 0x08\nTHEN _T._RC_RRRef\nELSE NULL\nEND)\nELSE 0x00000000000000000000000000000000\nEND"},
    };
    checkItems(std::begin(cases), std::end(cases));
}

// The condition is repeated in the CASE of each storage column, so all columns of a value come
// from the same branch. Branches are brought to one common type: T.S and the constant "x" are both
// cast to NVARCHAR(10), whereas T.B already has the result type and needs no cast. A NULL branch
// is cast to the type of its column.
TEST(SqlExprTranslator, CaseColumns) {
    const TranslationCase cases[] = {
        {u"SELECT CASE WHEN T.A > 0 THEN T.S ELSE \"x\" END FROM T",
         "CASE\nWHEN _T._A > 0\nTHEN CAST(_T._S AS NVARCHAR(10))\nELSE CAST(N'x' AS NVARCHAR(10))\nEND",
         "CASE\nWHEN _T._A > CAST(0 AS NUMERIC(1,0))\nTHEN CAST(_T._S AS NVARCHAR(10))\nELSE CAST(N'x' AS "
         "NVARCHAR(10))\nEND"},
        {u"SELECT CASE WHEN T.A > 0 THEN T.B ELSE NULL END FROM T",
         "CASE\nWHEN _T._A > 0\nTHEN _T._B\nELSE CAST(NULL AS NUMERIC(5,0))\nEND",
         "CASE\nWHEN _T._A > CAST(0 AS NUMERIC(1,0))\nTHEN _T._B\nELSE CAST(NULL AS NUMERIC(5,0))\nEND"},
        // Every value NULL: the column is a typed NULL.
        {u"SELECT CASE WHEN T.A > 0 THEN NULL ELSE NULL END FROM T", "NULL", "NULL"},
        // A reference to one table where any table is expected: its table number is a literal.
        {u"SELECT CASE WHEN T.A > 0 THEN T.RA ELSE T.R END FROM T",
         "CASE\nWHEN _T._A > 0\nTHEN _T._RATRef\nELSE 0x00000002\nEND | CASE\nWHEN _T._A > 0\nTHEN _T._RARRef\n"
         "ELSE _T._RRRef\nEND",
         "CASE\nWHEN _T._A > CAST(0 AS NUMERIC(1,0))\nTHEN _T._RATRef\nELSE 0x00000002\nEND | CASE\n"
         "WHEN _T._A > CAST(0 AS NUMERIC(1,0))\nTHEN _T._RARRef\nELSE _T._RRRef\nEND"},
    };
    checkItems(std::begin(cases), std::end(cases));
    // A composite CASE: the type column converted, each value column guarded by the type.
    const BothTexts composite = item_texts(u"SELECT CASE WHEN T.A > 0 THEN T.RC ELSE NULL END FROM T");
    // Three columns are expected: type, number, reference id. The outer CASE picks the branch; the
    // inner one tests that the type code matches and the value column is not NULL. If no component
    // passes, the type column becomes NULL, while a value column whose own test fails holds its
    // empty value, such as CAST(0 AS NUMERIC(5,0)). So the type column alone tells whether the
    // value is NULL. The NULL branch gives each column a NULL of its own type.
    EXPECT_EQ(composite.engine,
              "CASE\nWHEN _T._A > 0\nTHEN CASE\nWHEN _T._RC_TYPE = 0x03 AND _T._RC_N IS NOT NULL OR\n"
              "_T._RC_TYPE = 0x08 AND _T._RC_RRRef IS NOT NULL\nTHEN _T._RC_TYPE\nELSE NULL\nEND\n"
              "ELSE CAST(NULL AS BINARY(1))\nEND | CASE\nWHEN _T._A > 0\nTHEN CASE\n"
              "WHEN _T._RC_TYPE = 0x03 AND _T._RC_N IS NOT NULL\nTHEN _T._RC_N\nELSE CAST(0 AS NUMERIC(5,0))\nEND\n"
              "ELSE CAST(NULL AS NUMERIC(5,0))\nEND | CASE\nWHEN _T._A > 0\nTHEN CASE\n"
              "WHEN _T._RC_TYPE = 0x08 AND _T._RC_RRRef IS NOT NULL\nTHEN _T._RC_RRRef\n"
              "ELSE 0x00000000000000000000000000000000\nEND\nELSE CAST(NULL AS BINARY(16))\nEND");
    // The server text is checked only for forms of the file engine; it is not compared in full.
    expectTransactSql(composite.server);
}

// Ordering goes column by column: a later column counts only where the earlier ones are equal, so
// for <= just the last comparison allows equality. A single-typed operand takes part with its type
// code as a literal: T.RC > T.B holds for each code above 0x03, and for 0x03 itself if the number
// is greater. Types with nothing in common give a condition that is never true, such as 1 = 0. NOT
// IN first requires a type that is not NULL, then accepts either another type or a number outside
// the list.
TEST(SqlExprTranslator, Predicates) {
    const TranslationCase cases[] = {
        {u"SELECT 1 FROM T WHERE T.A > 1 AND T.S = \"x\" OR T.B < 2", "_T._A > 1 AND _T._S = N'x' OR\n_T._B < 2",
         "_T._A > CAST(1 AS NUMERIC(1,0)) AND _T._S = N'x' OR\n_T._B < CAST(2 AS NUMERIC(1,0))"},
        {u"SELECT 1 FROM T WHERE NOT T.BL = TRUE", "NOT _T._BL = TRUE", "NOT _T._BL = 0x01"},
        // Values stored in several columns: the type column most significant.
        {u"SELECT 1 FROM T WHERE T.RC < T.RC",
         "_T._RC_TYPE < _T._RC_TYPE OR\n_T._RC_TYPE = _T._RC_TYPE AND (_T._RC_N < _T._RC_N OR\n"
         "_T._RC_N = _T._RC_N AND _T._RC_RRRef < _T._RC_RRRef)",
         "_T._RC_TYPE < _T._RC_TYPE OR\n_T._RC_TYPE = _T._RC_TYPE AND (_T._RC_N < _T._RC_N OR\n"
         "_T._RC_N = _T._RC_N AND _T._RC_RRRef < _T._RC_RRRef)"},
        {u"SELECT 1 FROM T WHERE T.RC = T.RC",
         "_T._RC_TYPE = _T._RC_TYPE AND _T._RC_N = _T._RC_N AND _T._RC_RRRef = _T._RC_RRRef",
         "_T._RC_TYPE = _T._RC_TYPE AND _T._RC_N = _T._RC_N AND _T._RC_RRRef = _T._RC_RRRef"},
        {u"SELECT 1 FROM T WHERE T.RA <= T.RA",
         "_T._RATRef < _T._RATRef OR\n_T._RATRef = _T._RATRef AND _T._RARRef <= _T._RARRef",
         "_T._RATRef < _T._RATRef OR\n_T._RATRef = _T._RATRef AND _T._RARRef <= _T._RARRef"},
        {u"SELECT 1 FROM T WHERE T.B = T.S", "1 = 0", "1 = 0"},
        {u"SELECT 1 FROM T WHERE T.RC > T.B", "_T._RC_TYPE > 0x03 OR\n_T._RC_TYPE = 0x03 AND _T._RC_N > _T._B",
         "_T._RC_TYPE > 0x03 OR\n_T._RC_TYPE = 0x03 AND _T._RC_N > _T._B"},
        {u"SELECT 1 FROM T WHERE T.D > DATETIME(2004,2,29)", "_T._D > {ts '2004-02-29 00:00:00'}",
         "_T._D > CONVERT(DATETIME, '4004-02-29 00:00:00', 120)"},
        // IN and NOT IN.
        {u"SELECT 1 FROM T WHERE T.B IN (1, 2)", "_T._B IN (1,2)",
         "_T._B IN (CAST(1 AS NUMERIC(1,0)),CAST(2 AS NUMERIC(1,0)))"},
        {u"SELECT 1 FROM T WHERE T.RC IN (1, 2)", "_T._RC_TYPE = 0x03 AND _T._RC_N IN (1,2)",
         "_T._RC_TYPE = 0x03 AND _T._RC_N IN (CAST(1 AS NUMERIC(1,0)),CAST(2 AS NUMERIC(1,0)))"},
        {u"SELECT 1 FROM T WHERE T.RC NOT IN (1, 2)",
         "_T._RC_TYPE IS NOT NULL AND (_T._RC_TYPE <> 0x03 OR\n_T._RC_N NOT IN (1,2))",
         "_T._RC_TYPE IS NOT NULL AND (_T._RC_TYPE <> 0x03 OR\n_T._RC_N NOT IN (CAST(1 AS NUMERIC(1,0)),CAST(2 AS "
         "NUMERIC(1,0))))"},
        // A NULL item counts for every component; a STRING item has no component of RC.
        {u"SELECT 1 FROM T WHERE T.RC IN (1, \"x\", NULL)", "_T._RC_TYPE = 0x03 AND _T._RC_N IN (1,NULL)",
         "_T._RC_TYPE = 0x03 AND _T._RC_N IN (CAST(1 AS NUMERIC(1,0)),NULL)"},
        {u"SELECT 1 FROM T WHERE T.B IN (T.F, 2)", "_T._B = _T._F OR\n_T._B IN (2)",
         "_T._B = _T._F OR\n_T._B IN (CAST(2 AS NUMERIC(1,0)))"},
        {u"SELECT 1 FROM T WHERE T.RA IN (T.R, T.RA)",
         "_T._RATRef = 0x00000002 AND _T._RARRef = _T._RRRef OR\n_T._RATRef = _T._RATRef AND _T._RARRef = _T._RARRef",
         "_T._RATRef = 0x00000002 AND _T._RARRef = _T._RRRef OR\n_T._RATRef = _T._RATRef AND _T._RARRef = _T._RARRef"},
        // A subquery in the list keeps the list's parentheses only (it is not a single-row value).
        {u"SELECT 1 FROM T WHERE T.B IN (SELECT U.F FROM U)", "_T._B IN (SUBQUERY (SELECT U.F))",
         "_T._B IN (SUBQUERY (SELECT U.F))"},
        // IS and IS NOT: a composite value is NULL when its type column holds none of its codes.
        {u"SELECT 1 FROM T WHERE T.RC IS NULL", "_T._RC_TYPE IS NULL OR\n_T._RC_TYPE NOT IN (0x03,0x08)",
         "_T._RC_TYPE IS NULL OR\n_T._RC_TYPE NOT IN (0x03,0x08)"},
        {u"SELECT 1 FROM T WHERE T.A IS NOT NULL", "_T._A IS NOT NULL", "_T._A IS NOT NULL"},
        // LIKE; on a value that is no string it is always false.
        {u"SELECT 1 FROM T WHERE T.S LIKE \"a%\"", "_T._S LIKE N'a%'", "_T._S LIKE N'a%'"},
        {u"SELECT 1 FROM T WHERE T.S LIKE \"a!%\" ESCAPE \"!\"", "_T._S LIKE N'a!%' ESCAPE N'!'",
         "_T._S LIKE N'a!%' ESCAPE N'!'"},
        {u"SELECT 1 FROM T WHERE T.A LIKE \"a%\"", "0x03 = 0x05", "0x03 = 0x05"},
        {u"SELECT 1 FROM T WHERE T.RC LIKE \"a%\"", "_T._RC_TYPE = 0x05", "_T._RC_TYPE = 0x05"},
        // REFS: U has table number 2.
        {u"SELECT 1 FROM T WHERE T.RA REFS U", "_T._RATRef = 0x00000002", "_T._RATRef = 0x00000002"},
        {u"SELECT 1 FROM T WHERE T.RC REFS U", "_T._RC_TYPE = 0x08 AND 0x00000002 = 0x00000002",
         "_T._RC_TYPE = 0x08 AND 0x00000002 = 0x00000002"},
        {u"SELECT 1 FROM T WHERE T.A REFS U", "0x03 = 0x08", "0x03 = 0x08"},
    };
    // The two texts of a case differ only in how constants are written: numbers are cast, TRUE
    // becomes 0x01 and dates use CONVERT. The structure of a predicate is the same in both
    // dialects. In an IN list, constants stay together in one IN, while a column such as T.F is
    // compared on its own with = and joined by OR.
    checkWheres(std::begin(cases), std::end(cases));
}

// The first translation reads the source at its normal level. The test then changes the level in
// the parsed tree and translates parts of it again, which shows that a comparison on a further
// level becomes an EXISTS test instead of a plain condition.
TEST(SqlExprTranslator, PredicateOnAFurtherLevelIsCorrelated) {
    TranslatedSelect run(u"SELECT T.S FROM T WHERE T.A > 1 GROUP BY T.S HAVING SUM(T.B) > 2", dbms_file_engine);
    // This pointer and the one to the HAVING expression are owned by the parsed statement, so they
    // are valid only as long as the run object lives.
    SqlExpr* greater = run.run.first()->whereExpr.get();
    // Pretend the source is read by query level 2 and translate the comparison again.
    run.run.first()->from.root->ref.sourceNumber = 2;
    // The column is translated again before the comparison. Its old fragment was made while the
    // source was still at the first level, and the comparison has to be built over one with the
    // new scope.
    run.translator->buildFragments(*greater->operands()[0]);
    run.translator->buildFragments(*greater);
    const SqlFragmentRef& test = greater->storageColumns.at(0);
    // A fatal check, because the lines after it read levels and children that have this meaning
    // only for an Exists fragment.
    ASSERT_EQ(test->kind(), SqlFragmentKind::Exists);
    EXPECT_EQ(test->outerLevel(), 2);
    EXPECT_EQ(test->innerLevel(), 2);  // the constant takes the block's default source
    EXPECT_FALSE(test->isHaving());
    // Child 0 is empty in this fragment and child 2 holds the comparison itself, whose own child 0
    // is the column. That column must have the further scope, which is what shows that the second
    // translation was used.
    EXPECT_EQ(test->child(0).get(), nullptr);
    EXPECT_EQ(core::to_utf8(writeFragment(test->child(2))), "_T._A > 1");
    EXPECT_EQ(test->child(2)->child(0)->scope(), scope_further);
    // An aggregate in the predicate makes it a HAVING test.
    SqlExpr* aggregated = run.run.first()->havingExpr.get();
    // The same order as above: first the left operand SUM(T.B), then the comparison over it.
    run.translator->buildFragments(*aggregated->operands()[0]);
    run.translator->buildFragments(*aggregated);
    ASSERT_EQ(aggregated->storageColumns.at(0)->kind(), SqlFragmentKind::Exists);
    EXPECT_TRUE(aggregated->storageColumns.at(0)->isHaving());
}

// On a further level the star is replaced by the key column of the source. COUNT over a column
// skips rows where it is NULL, while COUNT(*) would count those too. The cast to NUMERIC(10,0)
// stays as for other counts on SQL Server.
TEST(SqlExprTranslator, CountStarOfAFurtherLevelCountsKeys) {
    TranslatedSelect run(u"SELECT COUNT(*) FROM T", dbms_sql_server);
    SqlExpr* count = run.run.item(0);
    run.run.first()->from.root->ref.sourceNumber = 2;
    run.translator->buildFragments(*count);
    EXPECT_EQ(run.columns(*count), "CAST(COUNT(_T._KeyField) AS NUMERIC(10,0))");
    // The scope of the column inside passes through both the count and the cast around it.
    EXPECT_EQ(count->storageColumns.at(0)->scope(), scope_further);
}

// ORDER is a keyword in SQL, so as an alias it must be quoted in front of a column on SQL Server.
// The file engine's text keeps the alias bare.
TEST(SqlExprTranslator, ReservedWordAliasIsBracketedInColumnsOnSqlServer) {
    for (int32_t kind : {dbms_file_engine, dbms_sql_server}) {
        TranslatedSelect run(u"SELECT T.A FROM T", kind);
        // The alias is put into the parsed tree after parsing, so the statement itself can use the
        // ordinary name T.
        run.run.first()->from.root->ref.alias = u"Order";
        SqlExpr* a = run.run.item(0);
        // The columns of the first translation are dropped, so the text read below can come only
        // from the one made with the new alias.
        a->storageColumns.clear();
        run.translator->buildFragments(*a);
        EXPECT_EQ(run.columns(*a), kind == dbms_sql_server ? "[Order]._A" : "Order._A");
    }
}

// The translator inside the run object can write subqueries, as the IN case among the predicates
// shows. A translator built from just a dialect and the table numbers cannot, and must throw
// instead of leaving the expression without columns.
TEST(SqlExprTranslator, ASubqueryWithoutItsWriterIsRefused) {
    TranslatedSelect run(u"SELECT 1 FROM T WHERE T.B IN (SELECT U.F FROM U)", dbms_file_engine);
    SqlExpr* where = run.run.first()->whereExpr.get();
    ASSERT_NE(where, nullptr);
    // The operands of IN are the tested value at 0 and the list items after it, so index 1 is the
    // subquery. The condition may be wrapped, hence look_through before its operands are read.
    SqlExpr* subquery = look_through(where)->operands().at(1).get();
    ASSERT_EQ(subquery->kind, expr_subquery);
    // Removes what the run's own translator has already built, so the second translator starts
    // with an expression that has no columns.
    subquery->storageColumns.clear();
    SchemaTableNumbers numbers(run.run.schema.get(), nullptr);
    SqlExprTranslator plain(run.dialect, numbers);
    EXPECT_THROW(plain.buildFragments(*subquery), DataBaseException);
}

// The expression is changed in place: table number and id become one column, number first, the
// same form that COUNT(DISTINCT T.RA) uses. A value that is not a reference in two columns is left
// as it is, so T.A keeps its single column.
TEST(SqlExprTranslator, ReferenceColumnsJoinIntoOne) {
    TranslatedSelect run(u"SELECT T.RA, T.A FROM T", dbms_file_engine);
    SqlExpr* ra = run.run.item(0);
    SqlExprTranslator::joinReferenceColumns(*ra);
    EXPECT_EQ(run.columns(*ra), "_T._RATRef + _T._RARRef");
    SqlExpr* a = run.run.item(1);
    SqlExprTranslator::joinReferenceColumns(*a);
    EXPECT_EQ(run.columns(*a), "_T._A");
}

// In a composite type column 0 is the type, so the number is at 1. A reference to any table takes
// two columns, the table number at 2 and the id at 3, which moves the string after it to 4. The
// last argument asks for the table number instead of the value.
TEST(SqlExprTranslator, StorageColumnPositions) {
    const SqlType composite{numeric(5, 0), SqlTypeComponent(sql_ref, 0, 0, false, 0, u"", ref_any), string_t(3)};
    EXPECT_EQ(storageColumnOfComponent(composite, 0, false), 1);
    EXPECT_EQ(storageColumnOfComponent(composite, 1, true), 2);
    EXPECT_EQ(storageColumnOfComponent(composite, 1, false), 3);
    EXPECT_EQ(storageColumnOfComponent(composite, 2, false), 4);
    // A type with one component has no type column, so its value is at 0.
    EXPECT_EQ(storageColumnOfComponent({numeric(5, 0)}, 0, false), 0);
}

// The number is written as four bytes, so table 2 gives 0x00000002. The name is given as a
// lower-case u and still finds the table U, so the lookup ignores case. A reference to any table
// has no number of its own and gives zero.
TEST(SqlExprTranslator, UnknownReferencedTableIsRefused) {
    auto schema = parser_test_schema();
    SchemaTableNumbers numbers(schema.get(), nullptr);
    EXPECT_EQ(numbers.tableNumberLiteral(SqlTypeComponent(sql_ref, 0, 0, false, 0, u"u", ref_table)), u"0x00000002");
    EXPECT_EQ(numbers.tableNumberLiteral(SqlTypeComponent(sql_ref, 0, 0, false, 0, u"", ref_any)), u"0x00000000");
    // A default component is no reference at all; it gives a NULL of the same four-byte width, so
    // the column keeps its type.
    EXPECT_EQ(numbers.tableNumberLiteral(SqlTypeComponent()), u"CAST(NULL AS BINARY(4))");
    // A named table that the schema does not contain must raise message 207. Returning zero
    // instead would make it look like a reference to any table.
    EXPECT_EQ(message_of([&] {
                  numbers.tableNumberLiteral(SqlTypeComponent(sql_ref, 0, 0, false, 0, u"Nowhere", ref_table));
              }),
              207);
}

}  // namespace
}  // namespace korvane
