// Translation of the engine's physical SQL into SQLite statements, compared as whole texts: every
// statement form, the NUMERIC functions, NOCASE collation, LOGICAL literals and "#" tables.
#include <gtest/gtest.h>

#include "platform/engine/sql_error.h"
#include "platform/engine/sql_parser.h"
#include "sql_test_catalog.h"

namespace {

using namespace lodrix;

// Checks the SQL parser and the translator from engine SQL to SQLite text without running any
// statement. Each translation test parses a statement, passes the tree to a translator built over
// the test catalogue, and compares the text that comes back. One test walks a table of statement
// pairs and compares whole texts; another looks for the fragment that shows whether a joined table
// was summed before the join. The parser tests need no catalogue: they look at the parsed tree, or
// expect SqlError for text that is malformed or nested too deeply.
struct TranslateCase {
    // Line breaks in the engine text carry no meaning for the result: the same kinds of clause
    // appear here both one per line and all on one line, and the expected text is a single line
    // either way.
    const char16_t* engineSql;
    // The comparison is exact, down to blanks, quotes and parentheses. Parameters are numbered
    // from ?1 in each statement, and the row version that a write to _Document9 stores takes the
    // number after the statement's own: an UPDATE without parameters sets "_Version" = ?1, while
    // one with a single "?" keeps ?1 for it and sets "_Version" = ?2.
    const char* sqlite;  // with a SELECT ... INTO: the SELECT that fills the new table
};

// Constants are worked out during translation: 1 - -5 becomes 6, and 1.25 cast to NUMERIC(5,1) is
// 1.3, which doubled gives '2.6'. A chain of operators becomes one lx_arith call whose first
// argument lists them from left to right: 1 + 2 + a - 0.5 - a folds 1 + 2 and gives '+--' with the
// operands 3, a, '0.5', a. A cast between the steps stands after its operator, as in
// '*(19,10)*(20,10)'. SQLite takes LIMIT only at the end of a compound SELECT, so UNION parts with
// TOP are wrapped in SELECT * FROM (...).
const TranslateCase kTranslateCases[] = {
    {u"SELECT\n"
     u"T1._Code f_1,\n"
     u"T1._Amount f_2\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"WHERE\n"
     u"T1._Marked = FALSE AND T1._Amount > 10.5\n"
     u"ORDER BY\n"
     u"T1._Code DESC",
     R"(SELECT "T1"."_Code" AS "f_1", "T1"."_Amount" AS "f_2" FROM "_Reference5" AS "T1" )"
     R"(WHERE ("T1"."_Marked" = 0) AND ("T1"."_Amount" > '10.5' COLLATE LX_NUMERIC) ORDER BY )"
     R"(1 COLLATE LX_NOCASE DESC)"},
    {u"SELECT DISTINCT TOP 10\n"
     u"T1._Description f_1\n"
     u"FROM\n"
     u"_Reference5 T1",
     R"(SELECT DISTINCT "T1"."_Description" AS "f_1" FROM "_Reference5" AS "T1" LIMIT 10)"},
    {u"SELECT\n"
     u"T1._Sum + T2._Qty * 2 f_1,\n"
     u"T1._Sum - (T2._Qty - 1) f_2,\n"
     u"T1._Sum / 3 f_3,\n"
     u"- T1._Sum f_4\n"
     u"FROM\n"
     u"_Document9 T1\n"
     u"INNER JOIN _Document9_VT1 T2\n"
     u"ON T2._Document9_IDRRef = T1._IDRRef",
     R"(SELECT lx_add("T1"."_Sum", lx_mul("T2"."_Qty", 2)) AS "f_1", lx_sub("T1"."_Sum", )"
     R"(lx_sub("T2"."_Qty", 1)) AS "f_2", lx_div("T1"."_Sum", 3) AS "f_3", )"
     R"(lx_neg("T1"."_Sum") AS "f_4" FROM "_Document9" AS "T1" INNER JOIN "_Document9_VT1" )"
     R"(AS "T2" ON "T2"."_Document9_IDRRef" = "T1"."_IDRRef")"},
    {u"SELECT\n"
     u"T1._Fld20RRef f_1,\n"
     u"SUM(T2._Qty) f_2,\n"
     u"COUNT(*) f_3,\n"
     u"COUNT(DISTINCT T2._LineNo5) f_4,\n"
     u"AVG(T1._Sum) f_5\n"
     u"FROM\n"
     u"_Document9 T1\n"
     u"LEFT OUTER JOIN _Document9_VT1 T2\n"
     u"ON T2._Document9_IDRRef = T1._IDRRef\n"
     u"GROUP BY\n"
     u"T1._Fld20RRef\n"
     u"HAVING\n"
     u"SUM(T2._Qty) > 0",
     R"(SELECT "T1"."_Fld20RRef" AS "f_1", lx_sum("T2"."_Qty") AS "f_2", COUNT(*) AS "f_3", )"
     R"(COUNT(DISTINCT "T2"."_LineNo5") AS "f_4", lx_avg("T1"."_Sum") AS "f_5" FROM )"
     R"("_Document9" AS "T1" LEFT OUTER JOIN "_Document9_VT1" AS "T2" ON )"
     R"("T2"."_Document9_IDRRef" = "T1"."_IDRRef" GROUP BY 1 HAVING )"
     R"(lx_sum("T2"."_Qty") > '0' COLLATE LX_NUMERIC)"},
    // A join nested on the right of another join stays nested.
    {u"SELECT\n"
     u"T1._Code f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"LEFT OUTER JOIN (_Document9 T2\n"
     u"INNER JOIN _Document9_VT1 T3\n"
     u"ON T3._Document9_IDRRef = T2._IDRRef)\n"
     u"ON T2._IDRRef = T1._IDRRef",
     R"(SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" LEFT OUTER JOIN ("_Document9" AS "T2" )"
     R"(INNER JOIN "_Document9_VT1" AS "T3" ON "T3"."_Document9_IDRRef" = "T2"."_IDRRef") ON )"
     R"("T2"."_IDRRef" = "T1"."_IDRRef")"},
    {u"SELECT\n"
     u"T1._Code _Code\n"
     u"INTO #K5TmpTable2\n"
     u"FROM\n"
     u"_Reference5 T1",
     R"(SELECT "T1"."_Code" AS "_Code" FROM "_Reference5" AS "T1")"},
    {u"SELECT\n"
     u"IDENTITY (INT, 1, 1) _,\n"
     u"T1._Amount f_1\n"
     u"INTO #K5TmpTable3\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"ORDER BY\n"
     u"T1._Amount",
     R"(SELECT NULL AS "_", "T1"."_Amount" AS "f_1" FROM "_Reference5" AS "T1" ORDER BY )"
     R"(2 COLLATE LX_NUMERIC)"},
    {u"SELECT\n"
     u"Q._Code f_1\n"
     u"FROM\n"
     u"(\n"
     u"SELECT\n"
     u"T1._Code _Code\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u") Q",
     R"(SELECT "Q"."_Code" AS "f_1" FROM (SELECT "T1"."_Code" AS "_Code" FROM "_Reference5" )"
     R"(AS "T1") AS "Q")"},
    {u"SELECT\n"
     u"T1._Code f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"WHERE\n"
     u"EXISTS(SELECT 1 FROM _Document9 T2 WHERE T2._Fld20RRef = T1._IDRRef AND\n"
     u"T2._Posted = TRUE)",
     R"(SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" WHERE EXISTS (SELECT 1 FROM )"
     R"("_Document9" AS "T2" WHERE ("T2"."_Fld20RRef" = "T1"."_IDRRef") AND ("T2"."_Posted" )"
     R"(= 1)))"},
    {u"SELECT\n"
     u"T1._Code f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"T2._Number f_1\n"
     u"FROM\n"
     u"_Document9 T2\n"
     u"ORDER BY\n"
     u"f_1",
     R"(SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" UNION ALL SELECT )"
     R"("T2"."_Number" AS "f_1" FROM "_Document9" AS "T2" ORDER BY "f_1" COLLATE LX_NOCASE)"},
    {u"SELECT\n"
     u"CASE\n"
     u"WHEN T1._Fld7_TYPE = 0x03\n"
     u"THEN T1._Fld7_N\n"
     u"ELSE CAST(0 AS NUMERIC(10,0))\n"
     u"END f_1,\n"
     u"SUBSTRING(MIN(T1._Fld7_RTRef + T1._Fld7_RRRef), 1, 4) f_2,\n"
     u"DATEPART(WEEKDAY, MAX(T1._Date)) f_3,\n"
     u"DATEADD(DAY, 2 - 1, {ts '2000-01-01 00:00:00'}) f_4,\n"
     u"FLOOR(SUM(T1._Amount)) f_5\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"GROUP BY T1._Fld7_TYPE, T1._Fld7_N",
     R"(SELECT CASE WHEN "T1"."_Fld7_TYPE" = X'03' THEN "T1"."_Fld7_N" ELSE '0' END AS )"
     R"("f_1", substr(MIN(lx_concat("T1"."_Fld7_RTRef", "T1"."_Fld7_RRRef")), 1, 4) AS )"
     R"("f_2", lx_datepart('WEEKDAY', MAX("T1"."_Date")) AS "f_3", lx_dateadd('DAY', 1, )"
     R"(630822816000000) AS "f_4", lx_floor(lx_sum("T1"."_Amount")) AS "f_5" FROM )"
     R"("_Reference5" AS "T1" GROUP BY "T1"."_Fld7_TYPE", "T1"."_Fld7_N" COLLATE BINARY)"},
    // A GROUP BY or ORDER BY term that repeats a result column is written as the column's number,
    // with the collation it would have had; a term that repeats none, and a string's group key,
    // are written out.
    {u"SELECT\n"
     u"T1._Amount + 1 f_1,\n"
     u"T1._Code f_2,\n"
     u"COUNT(*) f_3\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"GROUP BY\n"
     u"T1._Code, T1._Amount + 1, T1._Amount\n"
     u"ORDER BY\n"
     u"T1._Amount + 1 DESC, T1._Code, T1._Amount",
     R"(SELECT lx_add("T1"."_Amount", 1) AS "f_1", "T1"."_Code" AS "f_2", COUNT(*) AS "f_3" FROM )"
     R"("_Reference5" AS "T1" GROUP BY 1 COLLATE BINARY, "T1"."_Amount" COLLATE BINARY, )"
     R"(lx_group_key("T1"."_Code") ORDER BY 1 COLLATE LX_NUMERIC DESC, 2 COLLATE LX_NOCASE, )"
     R"("T1"."_Amount" COLLATE LX_NUMERIC)"},
    // Groups sort on bytes: numbers by their canonical text, strings by their case fold, the
    // strings last. Two stored numbers are equal when their texts are, unless an index holds one
    // of them (the index keeps the numeric collation).
    {u"SELECT\n"
     u"T1._Number f_1,\n"
     u"T2._LineNo5 f_2,\n"
     u"COUNT(*) f_3\n"
     u"FROM\n"
     u"_Document9 T1\n"
     u"INNER JOIN _Document9_VT1 T2\n"
     u"ON T2._Qty = T1._Sum AND T2._LineNo5 = T1._Sum AND T1._Sum = 5\n"
     u"GROUP BY\n"
     u"T1._Number, T2._LineNo5, T1._Sum",
     R"(SELECT "T1"."_Number" AS "f_1", "T2"."_LineNo5" AS "f_2", COUNT(*) AS "f_3" FROM )"
     R"("_Document9" AS "T1" INNER JOIN "_Document9_VT1" AS "T2" ON ("T2"."_Qty" = )"
     R"("T1"."_Sum" COLLATE BINARY) AND ("T2"."_LineNo5" = "T1"."_Sum" COLLATE LX_NUMERIC) )"
     R"(AND ("T1"."_Sum" = '5' COLLATE BINARY) GROUP BY 2 COLLATE BINARY, )"
     R"("T1"."_Sum" COLLATE BINARY, lx_group_key("T1"."_Number"))"},
    {u"SELECT\n"
     u"T1._Code f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"WHERE\n"
     u"T1._Code IN (N'a',N'b') AND T1._Description NOT IN (N'x') AND T1._Date IS NOT NULL "
     u"AND T1._Description LIKE N'a%' ESCAPE N'\\'",
     R"(SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" WHERE (("T1"."_Code" )"
     R"(COLLATE LX_NOCASE) IN ('a', 'b')) AND (("T1"."_Description" COLLATE LX_NOCASE) NOT )"
     R"(IN ('x')) AND ("T1"."_Date" IS NOT NULL) AND lx_like("T1"."_Description", 'a%', )"
     R"('\', 1))"},
    {u"INSERT INTO _Document9_VT1\n"
     u"(\n"
     u"_Document9_IDRRef,\n"
     u"_KeyField,\n"
     u"_LineNo5,\n"
     u"_Qty\n"
     u")\n"
     u"SELECT\n"
     u"0x000102030405060708090A0B0C0D0E0F,\n"
     u"0x00000001,\n"
     u"1,\n"
     u"1.5",
     R"(INSERT INTO "_Document9_VT1" ("_Document9_IDRRef", "_KeyField", "_LineNo5", "_Qty") )"
     R"(SELECT lx_fit_binary(X'000102030405060708090A0B0C0D0E0F', 16, 1), )"
     R"(lx_fit_binary(X'00000001', 4, 1), '1', '1.5')"},
    {u"UPDATE T1\n"
     u"SET\n"
     u"_Sum = T1._Sum + 1,\n"
     u"_Posted = 0x01\n"
     u"FROM\n"
     u"_Document9 T1\n"
     u"WHERE\n"
     u"T1._Number = N'A-1'",
     R"(UPDATE "_Document9" AS "_t" SET "_Sum" = "_s"."_v0", "_Posted" = "_s"."_v1", )"
     R"("_Version" = ?1 FROM (SELECT "T1".rowid AS "_rid", )"
     R"(lx_cast_numeric(lx_add("T1"."_Sum", 1), 15, 2) AS "_v0", 1 AS "_v1" FROM )"
     R"("_Document9" AS "T1" WHERE "T1"."_Number" = 'A-1        ' COLLATE LX_NOCASE) AS "_s" WHERE )"
     R"("_t".rowid = "_s"."_rid")"},
    {u"DELETE FROM _Document9_VT1\n"
     u"FROM #K5TmpTable\n"
     u"INNER JOIN _Document9_VT1 ON #K5TmpTable.K = _Document9_VT1._Document9_IDRRef",
     R"(DELETE FROM "_Document9_VT1" WHERE rowid IN (SELECT "_Document9_VT1".rowid FROM )"
     R"("temp"."#K5TmpTable" AS "#K5TmpTable" INNER JOIN "_Document9_VT1" AS )"
     R"("_Document9_VT1" ON "#K5TmpTable"."K" = "_Document9_VT1"."_Document9_IDRRef"))"},
    {u"DELETE FROM _Reference5 WHERE _Reference5._IDRRef = ?",
     R"(DELETE FROM "_Reference5" AS "_Reference5" WHERE "_Reference5"."_IDRRef" = ?1)"},
    {u"SELECT COUNT(*) FROM _Reference5 WHERE _IDRRef IN (\n"
     u"0x00000000000000000000000000000001,\n"
     u"0x00000000000000000000000000000002)",
     R"(SELECT COUNT(*) FROM "_Reference5" AS "_Reference5" WHERE "_Reference5"."_IDRRef" IN )"
     R"((X'00000000000000000000000000000001', X'00000000000000000000000000000002'))"},
    {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Marked = CAST(NULL AS BINARY(1))",
     R"(SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" WHERE "T1"."_Marked" = NULL)"},
    {u"SELECT T1.f_1 FROM #K5TmpTable1 T1 WHERE T1._ = 3 AND T1.f_1 > 2",
     R"(SELECT "T1"."f_1" AS "f_1" FROM "temp"."#K5TmpTable1" AS "T1" WHERE ("T1"."_" = '3' )"
     R"(COLLATE BINARY) AND ("T1"."f_1" > '2' COLLATE LX_NUMERIC))"},
    {u"SELECT CAST(T1._Amount AS NVARCHAR(20)) a, CAST(N'' AS NVARCHAR(50)) b, N'   ' c FROM "
     u"_Reference5 T1",
     R"(SELECT lx_cast_string("T1"."_Amount", 2, 20, 0) AS "a", '' AS "b", '   ' AS "c" FROM )"
     R"("_Reference5" AS "T1")"},
    {u"SELECT\n"
     u"COUNT(*) f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"UNION ALL\n"
     u"SELECT\n"
     u"T1._Amount f_1\n"
     u"FROM\n"
     u"_Reference5 T1\n"
     u"ORDER BY\n"
     u"f_1",
     R"(SELECT lx_num(COUNT(*)) AS "f_1" FROM "_Reference5" AS "T1" UNION ALL SELECT )"
     R"("T1"."_Amount" AS "f_1" FROM "_Reference5" AS "T1" ORDER BY "f_1" COLLATE LX_NUMERIC)"},
    {u"SELECT TOP 1 T1._Code f_1 FROM _Reference5 T1\n"
     u"UNION\n"
     u"SELECT TOP 2 T2._Number f_1 FROM _Document9 T2",
     R"(SELECT * FROM (SELECT "T1"."_Code" AS "f_1" FROM "_Reference5" AS "T1" LIMIT 1) )"
     R"(UNION SELECT * FROM (SELECT "T2"."_Number" AS "f_1" FROM "_Document9" AS "T2" LIMIT )"
     R"(2))"},
    {u"SELECT T1._Amount - 0.5 a, -5 b, 1 - -5 c, T1._Code + N'x' d, T1._Fld7_RTRef + "
     u"T1._Fld7_RRRef e FROM _Reference5 T1",
     R"(SELECT lx_sub("T1"."_Amount", '0.5') AS "a", -5 AS "b", 6 AS "c", "T1"."_Code" || )"
     R"('x' AS "d", lx_concat("T1"."_Fld7_RTRef", "T1"."_Fld7_RRRef") AS "e" FROM )"
     R"("_Reference5" AS "T1")"},
    {u"SELECT 1 + 2 + T1._Amount - 0.5 - T1._Amount a, T1._Amount * 2 / 3 * T1._Amount b, "
     u"T1._Amount * T1._Amount * 2 c, T1._Code + N'x' + T1._Description d, T1._Fld7_RTRef + "
     u"T1._Fld7_RRRef + T1._Fld7_RTRef e FROM _Reference5 T1 WHERE T1._Amount > 1 OR "
     u"T1._Amount < 0 OR T1._Marked = TRUE AND T1._Amount = 2 AND T1._Amount <> 3",
     R"(SELECT lx_arith('+--', 3, "T1"."_Amount", '0.5', "T1"."_Amount") AS "a", )"
     R"(lx_arith('*/*', "T1"."_Amount", 2, 3, "T1"."_Amount") AS "b", lx_mul("T1"."_Amount", )"
     R"("T1"."_Amount", 2) AS "c", "T1"."_Code" || 'x' || "T1"."_Description" AS "d", )"
     R"(lx_concat("T1"."_Fld7_RTRef", "T1"."_Fld7_RRRef", "T1"."_Fld7_RTRef") AS "e" FROM )"
     R"("_Reference5" AS "T1" WHERE ("T1"."_Amount" > '1' COLLATE LX_NUMERIC) OR ("T1"."_Amount" < )"
     R"('0' COLLATE LX_NUMERIC) OR (("T1"."_Marked" = 1) AND ("T1"."_Amount" = '2' COLLATE )"
     R"(BINARY) AND ("T1"."_Amount" <> '3' COLLATE BINARY)))"},
    {u"SELECT CAST(CAST(CAST(T1._Amount AS NUMERIC(16,8)) * 2 AS NUMERIC(19,10)) * T1._Amount AS "
     u"NUMERIC(20,10)) a, CAST(CAST(T1._Amount AS NUMERIC(16,8)) / 3 AS NUMERIC(18,10)) / 7 b, "
     u"CAST(CAST(1.25 AS NUMERIC(5,1)) * 2 AS NUMERIC(5,1)) c, CAST(T1._Code + N'1' AS NUMERIC(5,0)) d, "
     u"CAST(CAST(T1._Amount - 1 AS NUMERIC(9,2)) AS NUMERIC(8,1)) e FROM _Reference5 T1",
     R"(SELECT lx_arith('*(19,10)*(20,10)', lx_cast_numeric("T1"."_Amount", 16, 8), 2, )"
     R"("T1"."_Amount") AS "a", lx_arith('/(18,10)/', lx_cast_numeric("T1"."_Amount", 16, 8), 3, 7) )"
     R"(AS "b", '2.6' AS "c", lx_cast_numeric("T1"."_Code" || '1', 5, 0) AS "d", )"
     R"(lx_arith('-(9,2)(8,1)', "T1"."_Amount", 1) AS "e" FROM "_Reference5" AS "T1")"},
    {u"INSERT INTO _Document9 (_IDRRef, _Sum) SELECT T1._IDRRef, T1._Amount FROM _Reference5 "
     u"T1 WHERE T1._Marked = ?",
     R"(INSERT INTO "_Document9" ("_IDRRef", "_Sum", "_Number", "_Date_Time", "_Posted", )"
     R"("_Fld20RRef", "_Version") SELECT *, '           ', NULL, 0, NULL, ?2 FROM (SELECT )"
     R"(lx_fit_binary("T1"."_IDRRef", 16, 1) AS "_IDRRef", lx_cast_numeric("T1"."_Amount", )"
     R"(15, 2) AS "_Amount" FROM "_Reference5" AS "T1" WHERE "T1"."_Marked" = ?1))"},
    {u"UPDATE _Document9 SET _Posted = TRUE WHERE _Number = ?",
     R"(UPDATE "_Document9" AS "_Document9" SET "_Posted" = 1, "_Version" = ?2 WHERE )"
     R"("_Document9"."_Number" = ?1 COLLATE LX_NOCASE)"},
};

// Every pair goes through the parser and the translator, so a change in either shows here as a
// different text. A deliberate change of the output form has to be made in each expected text that
// contains it.
TEST(SqlTranslatorTest, StatementsTranslateToTheExpectedSqliteText) {
    test::TestCatalog catalog;
    // The DELETE that joins #K5TmpTable compares its column K with a document reference, so K is a
    // 16-byte binary like that reference. The translation places the table in SQLite's "temp"
    // schema. The tables #K5TmpTable2 and #K5TmpTable3 are not created here, because their
    // statements make them through INTO.
    catalog.createTemporaryTable(u"#K5TmpTable", {test::TestCatalog::col(u"K", SqlType::binary(16, false))});
    // The declared types decide how the literals are written. Both columns are numeric, so in the
    // WHERE of that case 3 and 2 become the texts '3' and '2'. Equality compares the texts as
    // bytes, with COLLATE BINARY, but "greater than" needs COLLATE LX_NUMERIC, since by bytes '10'
    // would sort before '2'.
    catalog.createTemporaryTable(u"#K5TmpTable1", {test::TestCatalog::col(u"_", SqlType::numeric(10, 0)),
                                                   test::TestCatalog::col(u"f_1", SqlType::numeric(15, 2))});
    // One translator serves all the pairs in turn, so anything it carried over from one statement,
    // such as a parameter count, would turn up as a wrong text in a later one.
    SqlTranslator translator(catalog);
    for (const auto& c : kTranslateCases) {
        // The try stands inside the loop so that a statement refused with an exception is reported
        // by its own text and the remaining pairs still run.
        try {
            // Parsing happens inside the try as well, so a statement the parser refuses is
            // reported in the same way as one the translator refuses.
            SqlTranslation t = translator.translate(SqlParser::parse(c.engineSql));
            std::string text = t.sql;
            // EXPECT rather than ASSERT lets the loop go on, so one run lists every pair that
            // differs.
            EXPECT_EQ(text, c.sqlite) << core::to_utf8(c.engineSql);
        } catch (const core::Exception& e) {
            ADD_FAILURE() << core::to_utf8(c.engineSql) << ": " << e.what();
        }
    }
}

// A grouped join whose one side is used only through SUM of its columns sums that side by the
// join's column first; anything else that could tell the rows apart keeps the row-by-row form.
TEST(SqlTranslatorTest, ASideUsedOnlyThroughSumIsSummedBeforeTheJoin) {
    // The subquery keeps the alias "T2" and the column names, so the outer SELECT and the ON
    // condition read the same over it. Summing first leaves one row per document, and the outer
    // sum over it gives the same total: lines of 2 and 3 give 5 either way. A count would not
    // survive this, as COUNT(*) would fall from 2 to 1, and neither would a sum from the other
    // side, where a document sum of 10 counts twice in the joined rows but once after summing.
    const char* summed = R"((SELECT "_Document9_IDRRef", lx_sum("_Qty") AS "_Qty" FROM "_Document9_VT1" GROUP BY )"
                         R"("_Document9_IDRRef" COLLATE BINARY) AS "T2")";
    // This fragment cannot be found in the summed form: there the table's name is followed by
    // GROUP BY, and AS "T2" comes only after the closing parenthesis. Finding one of the two
    // fragments therefore tells the forms apart.
    const char* plain = R"("_Document9_VT1" AS "T2")";
    // The first entry is the plain case of the rewrite, and its statement is translated again
    // after the loop for a whole-text comparison, so it has to stay first and keep its summed
    // form.
    struct {
        // Names what sets the entry apart from the first one; it is printed with the translation
        // when the check fails.
        const char* form;
        // Most entries differ from the first in one respect, so a failure points at one condition
        // of the rewrite. SUM(T2._Qty) * 2 still qualifies, because the multiplication is applied
        // to the finished sum, while SUM(T2._Qty * 2) does not. The WHERE entry filters only the
        // other table and still keeps the plain form.
        const char16_t* engineSql;
        const char* from;  // how the lines' table appears in the translation
    } cases[] = {
        {"SUM of one side, grouped by the other",
         u"SELECT T1._Number f_1, SUM(T2._Qty) f_2 FROM _Document9 T1 INNER JOIN _Document9_VT1 T2 "
         u"ON T2._Document9_IDRRef = T1._IDRRef GROUP BY T1._Number",
         summed},
        {"the summed side on the left of the equality, HAVING and ORDER BY on sums",
         u"SELECT T1._Number f_1, SUM(T2._Qty) * 2 f_2 FROM _Document9 T1 INNER JOIN "
         u"_Document9_VT1 T2 "
         u"ON T1._IDRRef = T2._Document9_IDRRef GROUP BY T1._Number HAVING SUM(T2._Qty) > 1 "
         u"ORDER BY SUM(T2._Qty) DESC",
         summed},
        {"COUNT(*) counts the joined rows",
         u"SELECT T1._Number f_1, SUM(T2._Qty) f_2, COUNT(*) f_3 "
         u"FROM _Document9 T1 INNER JOIN _Document9_VT1 T2 ON T2._Document9_IDRRef = T1._IDRRef "
         u"GROUP BY T1._Number",
         plain},
        {"a SUM of the other side counts each joined row",
         u"SELECT T1._Number f_1, SUM(T2._Qty) f_2, SUM(T1._Sum) f_3 FROM _Document9 T1 INNER JOIN "
         u"_Document9_VT1 T2 ON T2._Document9_IDRRef = T1._IDRRef GROUP BY T1._Number",
         plain},
        {"a SUM of an expression",
         u"SELECT T1._Number f_1, SUM(T2._Qty * 2) f_2 FROM _Document9 T1 "
         u"INNER JOIN _Document9_VT1 T2 ON T2._Document9_IDRRef = T1._IDRRef GROUP BY T1._Number",
         plain},
        {"a column of the summed side grouped",
         u"SELECT T2._LineNo5 f_1, SUM(T2._Qty) f_2 FROM _Document9 T1 INNER JOIN _Document9_VT1 "
         u"T2 "
         u"ON T2._Document9_IDRRef = T1._IDRRef GROUP BY T2._LineNo5",
         plain},
        {"WHERE",
         u"SELECT T1._Number f_1, SUM(T2._Qty) f_2 FROM _Document9 T1 INNER JOIN "
         u"_Document9_VT1 T2 ON T2._Document9_IDRRef = T1._IDRRef WHERE T1._Posted = TRUE "
         u"GROUP BY T1._Number",
         plain},
        {"an outer join",
         u"SELECT T1._Number f_1, SUM(T2._Qty) f_2 FROM _Document9 T1 LEFT OUTER JOIN "
         u"_Document9_VT1 T2 ON T2._Document9_IDRRef = T1._IDRRef GROUP BY T1._Number",
         plain},
        {"a column without its table's name",
         u"SELECT _Number f_1, SUM(T2._Qty) f_2 FROM _Document9 T1 INNER JOIN _Document9_VT1 T2 "
         u"ON T2._Document9_IDRRef = T1._IDRRef GROUP BY _Number",
         plain},
        {"no GROUP BY",
         u"SELECT SUM(T2._Qty) f_1 FROM _Document9 T1 INNER JOIN _Document9_VT1 T2 "
         u"ON T2._Document9_IDRRef = T1._IDRRef",
         plain},
    };
    // The statements here read only _Document9 and _Document9_VT1, so no temporary table is
    // created first.
    test::TestCatalog catalog;
    SqlTranslator translator(catalog);
    for (const auto& c : cases) {
        SqlTranslation t = translator.translate(SqlParser::parse(c.engineSql));
        // Only the fragment for the lines' table is searched for, which leaves these entries
        // unaffected by how the rest of the statement is written. The rest is covered by the
        // whole-text comparison after the loop.
        EXPECT_NE(t.sql.find(c.from), std::string::npos) << c.form << ": " << t.sql;
    }
    // One whole text.
    EXPECT_EQ(translator.translate(SqlParser::parse(cases[0].engineSql)).sql,
              R"(SELECT "T1"."_Number" AS "f_1", lx_sum("T2"."_Qty") AS "f_2" FROM "_Document9" AS )"
              R"("T1" INNER JOIN )" +
                  std::string(summed) +
                  R"( ON "T2"."_Document9_IDRRef" = "T1"."_IDRRef" GROUP BY lx_group_key("T1"."_Number"))");
}

// Running out of stack cannot be caught and would end the whole test program, so nesting has to be
// refused with an ordinary SqlError. The three texts nest in different places: parentheses in an
// expression, a chain of unary minuses, and parentheses in FROM.
TEST(SqlParserTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // The parentheses balance around a single 1, so the depth is the only thing that sets this
    // text apart from SELECT (1).
    std::u16string deep = u"SELECT ";
    for (int i = 0; i < 100000; ++i) deep += u"(";
    deep += u"1";
    for (int i = 0; i < 100000; ++i) deep += u")";
    EXPECT_THROW(SqlParser::parse(deep), SqlError);
    std::u16string minus = u"SELECT ";
    // The blank after each minus matters: in SQL two minus signs in a row begin a comment, and the
    // text would then hold no chain of operators.
    for (int i = 0; i < 100000; ++i) minus += u"- ";
    minus += u"1";
    EXPECT_THROW(SqlParser::parse(minus), SqlError);
    // FROM accepts parentheses around a nested join, so sources can nest like expressions. These
    // are never closed, which makes the text an error at any depth; what counts is that the parser
    // reports it instead of overflowing the stack.
    std::u16string sources = u"SELECT 1 FROM ";
    for (int i = 0; i < 100000; ++i) sources += u"(";
    EXPECT_THROW(SqlParser::parse(sources), SqlError);
}

TEST(SqlParserTest, ShapesOfStatements) {
    // One statement gathers many clauses, with a closing semicolon that the parser has to accept.
    // The checks below read the tree directly, without a translator.
    auto st = SqlParser::parse(
        u"SELECT DISTINCT TOP 5 a, b x FROM t1 T, t2 INNER JOIN t3 ON t2.a = "
        u"t3.a WHERE ? = ? UNION ALL SELECT 1, 2 ORDER BY x DESC, a;");
    EXPECT_EQ(st.kind, SqlStatementKind::Select);
    // ASSERT stops the test here when the count is wrong, since the lines below index parts[0] and
    // would read past the end of an empty list.
    ASSERT_EQ(st.select->parts.size(), 2u);
    EXPECT_TRUE(st.select->parts[0].distinct);
    EXPECT_EQ(st.select->parts[0].top, 5);
    // The comma separates two sources: t1 is one, and t2 INNER JOIN t3 is the other, a single Join
    // node that holds both tables.
    EXPECT_EQ(st.select->parts[0].from.size(), 2u);
    EXPECT_EQ(st.select->parts[0].from[1]->kind, SqlTableRef::Kind::Join);
    // There is one flag for each UNION between two parts, so two parts give one flag, and it is
    // true because the statement says UNION ALL.
    EXPECT_EQ(st.select->unionAll, std::vector<bool>{true});
    // ORDER BY stands after the last part but is kept on the whole select, beside the list of
    // parts: x DESC and a give two terms, of which the first is descending.
    EXPECT_EQ(st.select->orderBy.size(), 2u);
    EXPECT_TRUE(st.select->orderBy[0].descending);
    // Parameters are counted over the whole statement; both come from the condition ? = ? in the
    // first part.
    EXPECT_EQ(st.parameterCount, 2);

    // Each text breaks off or goes wrong in its own way: a second number with no comma, a
    // parenthesis that was never opened, an empty SET list, the type MONEY, SUBSTRING with two
    // arguments instead of three, an IDENTITY that starts at 2, nothing after VALUES, and no text
    // at all. They have to fail in the parser itself, as no catalogue is involved.
    const char16_t* bad[] = {u"SELECT 1 2",
                             u"SELECT a FROM t WHERE a = 1 )",
                             u"UPDATE t SET",
                             u"SELECT CAST(a AS MONEY) FROM t",
                             u"SELECT SUBSTRING(a, 1) FROM t",
                             u"SELECT IDENTITY (INT, 2, 1) a INTO #t",
                             u"INSERT t VALUES",
                             u""};
    for (auto text : bad) EXPECT_THROW(SqlParser::parse(text), SqlError) << core::to_utf8(text);
}

}  // namespace
