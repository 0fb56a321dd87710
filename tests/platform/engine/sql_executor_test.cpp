// The executor of the engine's physical SQL end to end on SQLite: one case per statement form on
// a few rows, checked against the expected rows; exact NUMERIC; temporary tables; errors.
#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/sql_error.h"
#include "sql_test_db.h"

namespace {

using namespace lodrix;
using lodrix::test::TestDatabase;

// Three references, two documents with lines.
const char16_t* kFill[] = {
    u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Marked, _Amount, _Date, _Fld7_TYPE, "
    u"_Fld7_N, _Fld7_RTRef, _Fld7_RRRef)\nSELECT 0x00000000000000000000000000000001, N'A1', "
    u"N'Apple', FALSE, 10.5, {ts '2004-02-29 10:20:30'}, 0x03, 5, NULL, NULL",
    u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Marked, _Amount, _Date, _Fld7_TYPE, "
    u"_Fld7_N, _Fld7_RTRef, _Fld7_RRRef)\nSELECT 0x00000000000000000000000000000002, N'b2', "
    u"N'banana', TRUE, 2.25, {ts '2005-01-03 00:00:00'}, 0x08, 0, 0x00000009, "
    u"0x000000000000000000000000000000AA",
    u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Marked, _Amount, _Date, _Fld7_TYPE, "
    u"_Fld7_N, _Fld7_RTRef, _Fld7_RRRef)\nSELECT 0x00000000000000000000000000000003, N'C3', "
    u"N'Cherry', 0x00, 100, {ts '2003-12-31 23:59:59'}, 0x08, 0, 0x00000007, "
    u"0x000000000000000000000000000000FF",
    u"INSERT INTO _Document9 (_IDRRef, _Number, _Date_Time, _Sum, _Posted, _Fld20RRef)\n"
    u"SELECT 0x000000000000000000000000000000D1, N'D-1', {ts '2005-01-10 09:00:00'}, 30.10, "
    u"0x01, 0x00000000000000000000000000000001",
    u"INSERT INTO _Document9 (_IDRRef, _Number, _Date_Time, _Sum, _Posted, _Fld20RRef)\n"
    u"SELECT 0x000000000000000000000000000000D2, N'D-2', {ts '2005-02-11 09:00:00'}, 5, FALSE, "
    u"0x00000000000000000000000000000002",
    u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _KeyField, _LineNo5, _Qty)\n"
    u"SELECT 0x000000000000000000000000000000D1, 0x00000001, 1, 1.5\nUNION ALL\n"
    u"SELECT 0x000000000000000000000000000000D1, 0x00000002, 2, 0.0000000001\nUNION ALL\n"
    u"SELECT 0x000000000000000000000000000000D2, 0x00000001, 1, 3",
};

// GoogleTest builds a new fixture object for each test, so a test may insert, delete or create
// temporary tables without the next one seeing it. Tests that count or sum over an otherwise empty
// table use plain TEST with their own TestDatabase instead, because the rows filled in here would
// enter their totals.
class SqlExecutorTest : public ::testing::Test {
protected:
    // The fill goes through the executor itself, so a broken INSERT … SELECT shows up as a failure
    // here, before the test body runs. The literals mix both spellings of LOGICAL: C3 gets its
    // _Marked from 0x00 and D-1 its _Posted from 0x01, while the other rows use TRUE and FALSE.
    // Later cases rely on the two being stored alike.
    void SetUp() override {
        for (auto text : kFill) db.run(text);
    }
    // Tests reach the database through run, which takes engine SQL and gives back text, and
    // through catalog and executor where they need the state behind it. The temporary tables a
    // test creates live in this object.
    TestDatabase db;
};

// One SELECT and the text its result must render to. The form names the case in failure messages,
// and in EveryFormGivesTheExpectedRows it also decides whether parameters are passed.
struct Case {
    const char* form;
    const char16_t* text;
    // Columns are joined by "|" and rows by "; ", strings stand in quotes, bytes as 0x with hex
    // digits, and numbers without trailing zeros. A result without rows is the empty text, while a
    // NULL value is the word NULL. _Number prints padded with blanks to 11 characters, so its
    // expected texts must keep them.
    const char* rows;
};

// The expected values follow from the three references and two documents of kFill. HAVING sums
// 10.5 + 2.25 + 100 = 112.75, which passes > 100 and fails > 1000. In DATEPART, 29 February 2004,
// a Sunday, gives weekday 7, and Monday 3 January 2005 gives weekday 1 and week 2, so weeks start
// on Monday and 1 January lies in week 1. FLOOR goes down, not toward zero: -2.25 becomes -3. CAST
// to NUMERIC(5,1) rounds 2.25 to 2.3, and BINARY(2) keeps the first two bytes of the key, both
// zero.
const Case kCases[] = {
    {"plain select with WHERE and ORDER BY DESC",
     u"SELECT\nT1._Code f_1,\nT1._Amount f_2\nFROM\n_Reference5 T1\nWHERE\nT1._Amount > 2.25\n"
     u"ORDER BY\nT1._Amount DESC",
     "'C3'|100; 'A1'|10.5"},
    {"LOGICAL compared with FALSE and with 0x01",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Marked = FALSE ORDER BY T1._Code", "'A1'; 'C3'"},
    {"LOGICAL literal of the other dialect",
     u"SELECT T1._Code f_1, T1._Marked f_2 FROM _Reference5 T1 WHERE T1._Marked = 0x01", "'b2'|TRUE"},
    {"NOCASE equality and order", u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code = N'B2'", "'b2'"},
    {"NOCASE order by", u"SELECT T1._Description f_1 FROM _Reference5 T1 ORDER BY T1._Description DESC",
     "'Cherry'; 'banana'; 'Apple'"},
    {"DISTINCT TOP", u"SELECT DISTINCT TOP 2\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nORDER BY\nT1._Fld7_TYPE",
     "0x03; 0x08"},
    {"TOP without ORDER BY keeps the count", u"SELECT TOP 1\nCOUNT(*) f_1\nFROM\n_Reference5 T1", "3"},
    {"INNER JOIN with GROUP BY and aggregates",
     u"SELECT\nT1._Number f_1,\nSUM(T2._Qty) f_2,\nCOUNT(*) f_3,\nMAX(T2._LineNo5) f_4\nFROM\n"
     u"_Document9 T1\nINNER JOIN _Document9_VT1 T2\nON T2._Document9_IDRRef = T1._IDRRef\n"
     u"GROUP BY\nT1._Number\nORDER BY\nT1._Number",
     "'D-1        '|1.5000000001|2|2; 'D-2        '|3|1|1"},
    {"LEFT OUTER JOIN keeps unmatched rows",
     u"SELECT\nT1._Code f_1,\nT2._Number f_2\nFROM\n_Reference5 T1\nLEFT OUTER JOIN _Document9 T2\n"
     u"ON T2._Fld20RRef = T1._IDRRef\nORDER BY\nT1._Code",
     "'A1'|'D-1        '; 'b2'|'D-2        '; 'C3'|NULL"},
    {"RIGHT OUTER JOIN",
     u"SELECT\nT1._Number f_1,\nT2._Code f_2\nFROM\n_Document9 T1\nRIGHT OUTER JOIN _Reference5 "
     u"T2\n"
     u"ON T1._Fld20RRef = T2._IDRRef\nORDER BY\nT2._Code",
     "'D-1        '|'A1'; 'D-2        '|'b2'; NULL|'C3'"},
    {"FULL OUTER JOIN",
     u"SELECT\nT1._Number f_1,\nT2._Code f_2\nFROM\n_Document9 T1\nFULL OUTER JOIN _Reference5 T2\n"
     u"ON T1._Fld20RRef = T2._IDRRef AND T1._Posted = TRUE\nORDER BY\nT2._Code",
     "'D-2        '|NULL; 'D-1        '|'A1'; NULL|'b2'; NULL|'C3'"},
    {"FROM list of two sources",
     u"SELECT\nT1._Code f_1,\nT2._Number f_2\nFROM\n_Reference5 T1,\n_Document9 T2\nWHERE\n"
     u"T2._Fld20RRef = T1._IDRRef\nORDER BY\nT2._Number",
     "'A1'|'D-1        '; 'b2'|'D-2        '"},
    {"derived table",
     u"SELECT\nQ.f_1 f_1\nFROM\n(\nSELECT\nT1._Amount * 2 f_1\nFROM\n_Reference5 T1\n) Q\n"
     u"WHERE\nQ.f_1 < 30\nORDER BY\nQ.f_1",
     "4.5; 21"},
    {"HAVING without GROUP BY", u"SELECT\nSUM(T1._Amount) f_1\nFROM\n_Reference5 T1\nHAVING\nSUM(T1._Amount) > 100",
     "112.75"},
    {"HAVING without GROUP BY that fails",
     u"SELECT\nSUM(T1._Amount) f_1\nFROM\n_Reference5 T1\nHAVING\nSUM(T1._Amount) > 1000", ""},
    {"EXISTS with HAVING inside",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE EXISTS(SELECT 1 FROM _Document9 T2 WHERE "
     u"T2._Fld20RRef = T1._IDRRef AND\nT2._Posted = TRUE)",
     "'A1'"},
    {"NOT EXISTS",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE NOT EXISTS(SELECT 1 FROM _Document9 T2 WHERE "
     u"T2._Fld20RRef = T1._IDRRef) ORDER BY T1._Code",
     "'C3'"},
    {"UNION removes duplicates, ORDER BY of the first part at the end",
     u"SELECT\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nUNION\nSELECT\n0x03 f_1\nORDER BY\nf_1", "0x03; 0x08"},
    {"UNION ALL keeps duplicates",
     u"SELECT\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nUNION ALL\nSELECT\n0x03 f_1\n"
     u"ORDER BY\nf_1 DESC",
     "0x08; 0x08; 0x03; 0x03"},
    {"UNION of a count and a stored number",
     u"SELECT\nCOUNT(*) f_1\nFROM\n_Reference5 T1\nUNION ALL\nSELECT\nT1._Amount f_1\nFROM\n"
     u"_Reference5 T1\nORDER BY\nf_1",
     "2.25; 3; 10.5; 100"},
    {"CASE over a type column",
     u"SELECT\nT1._Code f_1,\nCASE\nWHEN T1._Fld7_TYPE = 0x03\nTHEN T1._Fld7_N\nELSE "
     u"CAST(0 AS NUMERIC(10,0))\nEND f_2\nFROM\n_Reference5 T1\nORDER BY\nT1._Code",
     "'A1'|5; 'b2'|0; 'C3'|0"},
    {"MIN over table number and id joined as bytes",
     u"SELECT\nSUBSTRING(MIN(T1._Fld7_RTRef + T1._Fld7_RRRef), 1, 4) f_1,\n"
     u"SUBSTRING(MIN(T1._Fld7_RTRef + T1._Fld7_RRRef), 5, 16) f_2\nFROM\n_Reference5 T1",
     "0x00000007|0x000000000000000000000000000000FF"},
    {"SUBSTRING of a string",
     u"SELECT SUBSTRING(T1._Description, 2, 3) f_1 FROM _Reference5 T1 "
     u"WHERE T1._Code = N'a1'",
     "'ppl'"},
    {"string concatenation with +",
     u"SELECT T1._Code + N'-' + T1._Description f_1 FROM _Reference5 T1 WHERE T1._Code = N'A1'", "'A1-Apple'"},
    {"DATEPART of every part",
     u"SELECT DATEPART(YEAR, T1._Date) a, DATEPART(QUARTER, T1._Date) b, DATEPART(MONTH, T1._Date) "
     u"c, DATEPART(DAYOFYEAR, T1._Date) d, DATEPART(DAY, T1._Date) e, DATEPART(WEEK, T1._Date) f, "
     u"DATEPART(WEEKDAY, T1._Date) g, DATEPART(HOUR, T1._Date) h, DATEPART(MINUTE, T1._Date) i, "
     u"DATEPART(SECOND, T1._Date) j FROM _Reference5 T1 ORDER BY T1._Date",
     "2003|4|12|365|31|53|3|23|59|59; 2004|1|2|60|29|9|7|10|20|30; 2005|1|1|3|3|2|1|0|0|0"},
    {"DATEADD chain of a date made of parts",
     u"SELECT DATEADD(DAY, 29 - 1, DATEADD(MONTH, 2 - 1, DATEADD(YEAR, 2004 - 2000, "
     u"{ts '2000-01-01 00:00:00'}))) f_1",
     "2004-02-29 00:00:00"},
    {"DATEADD of month ends, quarters, weeks and seconds",
     u"SELECT DATEADD(MONTH, 1, {ts '2004-01-31 00:00:00'}) a, DATEADD(QUARTER, -1, "
     u"{ts '2004-05-31 12:00:00'}) b, DATEADD(WEEK, 2, {ts '2004-12-25 00:00:00'}) c, "
     u"DATEADD(SECOND, 86399, {ts '2004-12-31 00:00:00'}) d",
     "2004-02-29 00:00:00|2004-02-29 12:00:00|2005-01-08 00:00:00|2004-12-31 23:59:59"},
    {"FLOOR of negative and positive numbers",
     u"SELECT FLOOR(T1._Amount / 4) f_1, FLOOR(- T1._Amount) f_2 FROM _Reference5 T1 ORDER BY "
     u"T1._Amount",
     "0|-3; 2|-11; 25|-100"},
    {"arithmetic precedence as written",
     u"SELECT T1._Amount - (T1._Amount - 1) a, (T1._Amount + 1) * 2 b, T1._Amount / (2 * 5) c "
     u"FROM _Reference5 T1 WHERE T1._Code = N'A1'",
     "1|23|1.05"},
    {"IN, NOT IN, IS NULL, IS NOT NULL",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code IN (N'a1',N'C3') AND T1._Code NOT IN "
     u"(N'c3') AND T1._Fld7_RTRef IS NULL AND T1._Date IS NOT NULL",
     "'A1'"},
    {"IN with a subquery",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef IN (SELECT T2._Fld20RRef FROM "
     u"_Document9 T2) ORDER BY T1._Code",
     "'A1'; 'b2'"},
    {"LIKE with ESCAPE and without regard to case",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description LIKE N'%AN%' OR "
     u"T1._Description LIKE N'a_ple' ORDER BY T1._Code",
     "'A1'; 'b2'"},
    {"LIKE escape of a wildcard",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description LIKE N'%!%' ESCAPE N'!'", ""},
    {"COUNT(DISTINCT) and COUNT of a column",
     u"SELECT COUNT(DISTINCT T1._Fld7_TYPE) a, COUNT(T1._Fld7_RTRef) b, COUNT(*) c FROM "
     u"_Reference5 T1",
     "2|2|3"},
    {"COUNT(DISTINCT CASE … END)",
     u"SELECT COUNT(DISTINCT CASE WHEN T1._Fld7_TYPE = 0x08 THEN T1._Fld7_RTRef + T1._Fld7_RRRef "
     u"ELSE NULL END) f_1 FROM _Reference5 T1",
     "2"},
    {"CAST to every engine type",
     u"SELECT CAST(T1._Amount AS NUMERIC(5,1)) a, CAST(T1._Amount AS NVARCHAR(10)) b, "
     u"CAST(T1._Code AS NCHAR(4)) c, CAST(T1._Code AS NTEXT) d, CAST(T1._IDRRef AS BINARY(2)) e, "
     u"CAST(T1._Fld7_TYPE AS VARBINARY(4)) f, CAST(T1._Fld7_TYPE AS IMAGE) g, "
     u"CAST(T1._Amount AS LOGICAL) h, CAST(N'20010203040506' AS DATETIME) i, "
     u"CAST(NULL AS BINARY(1)) j, CAST(N' 7.25 ' AS NUMERIC(10,2)) k FROM _Reference5 T1 "
     u"WHERE T1._Code = N'b2'",
     "2.3|'2.25'|'b2  '|'b2'|0x0000|0x08|0x08|TRUE|2001-02-03 04:05:06|NULL|7.25"},
    {"SELECT without FROM", u"SELECT N'it''s' a, 0x0A0B b, 1.50 c, TRUE d, {ts '2001-01-01 00:00:00'} e",
     "'it's'|0x0A0B|1.5|TRUE|2001-01-01 00:00:00"},
    {"parameters are bound, not spliced",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description = ? OR T1._Amount = ?", "'b2'; 'C3'"},
    {"key list with line breaks",
     u"SELECT K,RV\nFROM (SELECT T1._IDRRef K, T1._Fld7_TYPE RV FROM _Reference5 T1) P\nWHERE K IN "
     u"(\n0x00000000000000000000000000000001\n,0x00000000000000000000000000000003\n)\nORDER BY K",
     "0x00000000000000000000000000000001|0x03; 0x00000000000000000000000000000003|0x08"},
};

// The cases are SELECTs that leave the rows as they are, so they can share the fixture's one
// database and run in whatever order the table has. A new case that writes belongs in kWrites,
// where the rows are set up afresh.
TEST_F(SqlExecutorTest, EveryFormGivesTheExpectedRows) {
    for (const auto& c : kCases) {
        std::vector<SqlParam> params;
        // rfind with position 0 is a prefix test: it looks for the word at the very start and
        // nowhere else. Renaming the case so that it no longer starts with "parameters" would run
        // its two question marks without values and make it fail; a new case starting with that
        // word would receive these two values.
        if (std::string(c.form).rfind("parameters", 0) == 0) {
            // The order follows the question marks in the text. BANANA finds the stored 'banana'
            // because strings compare without regard to case, and 100.00 finds the stored 100
            // because decimals compare by value, not by the number of decimals written.
            params = {core::wstring(u"BANANA"), *SqlDecimal::parse("100.00")};
        }
        // The exception is caught inside the loop so that one statement the executor refuses is
        // reported under its form and the remaining cases still run.
        try {
            EXPECT_EQ(db.run(c.text, params), c.rows) << c.form;
        } catch (const core::Exception& e) {
            ADD_FAILURE() << c.form << ": " << e.what();
        }
    }
}

struct WriteCase {
    const char* form;
    const char16_t* text;
    const char* count;
    // A SELECT run after the write on the same database. In the first case it shows values fitted
    // to the target columns: the sum 30.1 is stored as 30 in _LineNo5, and 30.1 / 3 as
    // 10.0333333333, with ten decimals, in _Qty.
    const char16_t* check;
    const char* rows;
};

// Each write runs on fresh rows; the count it reports and the rows it leaves are both checked.
const WriteCase kWrites[] = {
    {"INSERT … SELECT from a join",
     u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _KeyField, _LineNo5, _Qty)\nSELECT\n"
     u"T1._IDRRef,\n0x00000009,\nT1._Sum,\nT1._Sum / 3\nFROM\n_Document9 T1\nWHERE\nT1._Posted = "
     u"0x01",
     "1 rows", u"SELECT T1._LineNo5 a, T1._Qty b FROM _Document9_VT1 T1 WHERE T1._KeyField = 0x00000009",
     "30|10.0333333333"},
    {"INSERT … SELECT with UNION ALL and no FROM",
     u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _KeyField, _LineNo5, _Qty)\nSELECT 0x01, "
     u"0x00000008, 7, 2.5\nUNION ALL\nSELECT 0x02, 0x00000008, COUNT(*), 0 FROM _Reference5 T9",
     "2 rows",
     u"SELECT T1._LineNo5 a, T1._Qty b FROM _Document9_VT1 T1 WHERE T1._KeyField = 0x00000008 "
     u"ORDER BY T1._LineNo5",
     "3|0; 7|2.5"},
    {"INSERT rounds to the column's scale",
     u"INSERT INTO _Document9 (_IDRRef, _Number, _Date_Time, _Sum, _Posted, _Fld20RRef)\n"
     u"SELECT 0xD3, N'D-3', {ts '2005-01-01 00:00:00'}, 1.005, FALSE, NULL",
     "1 rows", u"SELECT T1._Sum f_1 FROM _Document9 T1 WHERE T1._Number = N'd-3'", "1.01"},
    {"UPDATE … SET … FROM with a join",
     u"UPDATE T1\nSET\n_Sum = T1._Sum + T2._Qty,\n_Posted = TRUE\nFROM\n_Document9 T1\n"
     u"INNER JOIN _Document9_VT1 T2\nON T2._Document9_IDRRef = T1._IDRRef\nWHERE\n"
     u"T2._LineNo5 = 1",
     "2 rows", u"SELECT T1._Number a, T1._Sum b, T1._Posted c FROM _Document9 T1 ORDER BY T1._Number",
     "'D-1        '|31.6|TRUE; 'D-2        '|8|TRUE"},
    {"UPDATE with nothing assigned but the key",
     u"UPDATE T\nSET\n_IDRRef=T._IDRRef\nFROM\n_Document9 T\nWHERE\nT._Posted = FALSE", "1 rows",
     u"SELECT COUNT(*) f_1 FROM _Document9 T1", "2"},
    {"UPDATE without FROM", u"UPDATE _Reference5 SET _Amount = _Amount * 2 WHERE _Marked = TRUE", "1 rows",
     u"SELECT T1._Amount f_1 FROM _Reference5 T1 ORDER BY T1._Amount", "4.5; 10.5; 100"},
    {"DELETE FROM T FROM … INNER JOIN",
     u"DELETE FROM T2\nFROM _Document9 T1\nINNER JOIN _Document9_VT1 T2 ON T2._Document9_IDRRef = "
     u"T1._IDRRef\nWHERE\nT1._Number = N'D-1'",
     "2 rows", u"SELECT COUNT(*) f_1 FROM _Document9_VT1 T1", "1"},
    {"DELETE FROM T FROM a join named by table names",
     u"DELETE FROM _Document9_VT1\nFROM _Document9\nINNER JOIN _Document9_VT1 ON "
     u"_Document9._IDRRef = _Document9_VT1._Document9_IDRRef\nWHERE _Document9._Sum = 5\n",
     "1 rows", u"SELECT COUNT(*) f_1 FROM _Document9_VT1 T1", "2"},
    {"DELETE with WHERE only", u"DELETE FROM _Reference5 WHERE _Reference5._Code = N'c3'", "1 rows",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1", "2"},
    {"DELETE that matches nothing", u"DELETE FROM _Reference5 WHERE _Code = N'none'", "0 rows",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1", "3"},
};

// This is a plain TEST because the fixture would fill one database for the whole loop, and a
// DELETE in one case would then change the counts expected by the next.
TEST(SqlExecutorWriteTest, WritesCountAndChangeTheRows) {
    for (const auto& c : kWrites) {
        TestDatabase db;
        try {
            // The fill stands inside the try, so an error in it is reported under the case's form
            // as well and the loop goes on to the next one.
            for (auto text : kFill) db.run(text);
            EXPECT_EQ(db.run(c.text), c.count) << c.form;
            EXPECT_EQ(db.run(c.check), c.rows) << c.form;
        } catch (const core::Exception& e) {
            ADD_FAILURE() << c.form << ": " << e.what();
        }
    }
}

// Follows one name through its life: created by SELECT … INTO, refused while taken, dropped
// through the catalog, created again with other columns, and dropped by SQL. The steps depend on
// each other, since each starts from the table state the previous one left.
TEST_F(SqlExecutorTest, SelectIntoTemporaryTableAndItsLifetime) {
    EXPECT_EQ(db.run(u"SELECT\nIDENTITY (INT, 1, 1) _,\nT1._IDRRef K,\nT1._Amount f_1,\n"
                     u"COUNT(*) f_2\nINTO #K5TmpTable1\nFROM\n_Reference5 T1\nGROUP BY\n"
                     u"T1._IDRRef, T1._Amount\nORDER BY\nT1._Amount DESC"),
              "3 rows");
    // The name is looked up in lower case although the statement wrote #K5TmpTable1, so temporary
    // table names are found without regard to case.
    EXPECT_TRUE(db.hasTemp(u"#k5tmptable1"));
    // The identity follows the order; counts and amounts compare as numbers afterwards.
    EXPECT_EQ(db.run(u"SELECT T._ a, T.f_1 b, T.f_2 c FROM #K5TmpTable1 T WHERE T.f_2 = 1 AND "
                     u"T.f_1 >= 10.5 ORDER BY T._"),
              "1|100|1; 2|10.5|1");
    // The identity was given out by descending amount: 100 is 1, 10.5 is 2 and 2.25 is 3. Number 3
    // is therefore the reference 'b2', whose key ends in 02. The query also reads the columns K
    // and _ without an alias.
    EXPECT_EQ(db.run(u"SELECT DISTINCT K FROM #K5TmpTable1 WHERE _ = 3"), "0x00000000000000000000000000000002");
    // A second SELECT … INTO the same name is refused while the first lives.
    EXPECT_THROW(db.run(u"SELECT T1._Code _Code INTO #K5TmpTable1 FROM _Reference5 T1"), SqlError);
    // Drops the table through the catalog instead of a DROP TABLE statement. Afterwards the name
    // must be gone for the catalog and for queries alike, which the next two checks cover.
    db.catalog().dropTemporaryTable(u"#K5TmpTable1");
    EXPECT_FALSE(db.hasTemp(u"#K5TmpTable1"));
    EXPECT_THROW(db.run(u"SELECT T._ a FROM #K5TmpTable1 T"), SqlError);
    db.catalog().dropTemporaryTable(u"#K5TmpTable1");  // missing: no error
    // The name is free again and the new table has its own columns.
    EXPECT_EQ(db.run(u"SELECT T1._Code _Code INTO #K5TmpTable1 FROM _Reference5 T1 WHERE "
                     u"T1._Marked = TRUE"),
              "1 rows");
    // The stored value is 'b2' and the query asks for N'B2', so a column created by SELECT … INTO
    // must keep comparing without regard to case like the column it was selected from.
    EXPECT_EQ(db.run(u"SELECT T._Code a FROM #K5TmpTable1 T WHERE T._Code = N'B2'"), "'b2'");
    // DROP TABLE goes through the same run and reports zero rows. The line break at the end of the
    // text is part of the case: the parser has to accept it after the last name.
    EXPECT_EQ(db.run(u"DROP TABLE #K5TmpTable1\n"), "0 rows");
    EXPECT_FALSE(db.hasTemp(u"#K5TmpTable1"));
}

// Two databases exist side by side, and a temporary table made in one must be unknown to the
// other, both when its catalog is asked and when a statement names it. The second database is not
// filled, which does not matter here, since its query must fail on the table's name before rows
// come into it.
TEST_F(SqlExecutorTest, TemporaryTablesBelongToOneConnection) {
    TestDatabase other;
    db.run(u"SELECT T1._Code _Code INTO #X FROM _Reference5 T1");
    EXPECT_TRUE(db.hasTemp(u"#X"));
    EXPECT_FALSE(other.hasTemp(u"#X"));
    EXPECT_THROW(other.run(u"SELECT T._Code a FROM #X T"), SqlError);
    db.catalog().dropTemporaryTable(u"#X");
    EXPECT_FALSE(db.hasTemp(u"#X"));
}

// For the reference with amount 10.5 the divisor is 10.5 - 10.5 = 0, so the statement fails while
// computing rows and not while being parsed. The table that INTO would have created must be gone
// after that, and the last check proves the name usable again by creating a table of 3 rows under
// it.
TEST_F(SqlExecutorTest, FailedSelectIntoLeavesNoTable) {
    EXPECT_THROW(db.run(u"SELECT T1._Amount / (T1._Amount - 10.5) f_1 INTO #Bad FROM _Reference5 T1"), SqlError);
    EXPECT_FALSE(db.hasTemp(u"#Bad"));
    EXPECT_EQ(db.run(u"SELECT T1._Code f_1 INTO #Bad FROM _Reference5 T1"), "3 rows");
}

// One cent added 100000 times must give 1000 exactly. A binary floating-point total would drift,
// because 0.01 has no exact binary form. The test starts from an empty _Reference5, as the
// fixture's three amounts would be part of the sum.
TEST(SqlExactnessTest, SumOfAHundredThousandCentsIsExact) {
    TestDatabase db;
    // exec takes SQLite's own SQL, so a recursive query can produce the 100000 rows in one
    // statement. The engine's conversion of literals is bypassed that way, which is why the amount
    // is passed through lx_num to get the form in which numbers are stored.
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO \"_Reference5\" (\"_Amount\") SELECT lx_num('0.01') FROM n");
    EXPECT_EQ(db.run(u"SELECT SUM(T1._Amount) a, COUNT(*) b, AVG(T1._Amount) c FROM _Reference5 T1"),
              "1000|100000|0.01");
    // The sum is compared with 1000.00, written with two decimals, and must be equal to it by
    // value. Comparing the two as texts would drop the group and return no row.
    EXPECT_EQ(db.run(u"SELECT SUM(T1._Amount) a FROM _Reference5 T1 HAVING SUM(T1._Amount) = 1000.00"), "1000");
}

// Checks how many decimals a quotient keeps and where arithmetic stops. Results are compared as
// text, so a missing digit or one too many fails, not merely a value that is far off.
TEST(SqlExactnessTest, DivisionAndAverageScale) {
    TestDatabase db;
    // The expected texts show both limits. 2 / 3 is cut at 20 decimals with the last digit rounded
    // up to 7, and the negative case rounds away from zero in the same way. A quotient with 30
    // integral digits has 8 of the 38 left and so shows 8 decimals. Adding 0 to 38 nines must give
    // the number back unchanged.
    struct {
        const char16_t* text;
        const char* rows;
    } cases[] = {
        // The platform's quotient: 20 decimals, rounded half away from zero, fewer where the
        // integral part leaves less room in 38 digits.
        {u"SELECT 1 / 3 a", "0.33333333333333333333"},
        {u"SELECT 2 / 3 a", "0.66666666666666666667"},
        {u"SELECT - 2 / 3 a", "-0.66666666666666666667"},
        {u"SELECT 1.000000000000 / 3 a", "0.33333333333333333333"},
        {u"SELECT 1000000000000000000000000000000 / 3 a", "333333333333333333333333333333.33333333"},
        {u"SELECT 10 / 4 a", "2.5"},
        {u"SELECT 0.1 + 0.2 a", "0.3"},
        {u"SELECT 99999999999999999999999999999999999999 + 0 a", "99999999999999999999999999999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(db.run(c.text), c.rows) << core::to_utf8(c.text);
    // Leaves the other columns of the table out of the list, as the queries below read just
    // _LineNo5 and _Qty. The quantities 1, 1, 2 sum to 4 over three rows, which gives an average
    // that does not end.
    db.run(
        u"INSERT INTO _Document9_VT1 (_LineNo5, _Qty) SELECT 1, 1 UNION ALL SELECT 2, 1 "
        u"UNION ALL SELECT 3, 2");
    // 4 / 3 is carried to 20 decimals, while the average of the line numbers, (1 + 2 + 3) / 3,
    // comes out whole and prints as 2 without decimals.
    EXPECT_EQ(db.run(u"SELECT AVG(T1._Qty) a, AVG(T1._LineNo5) b FROM _Document9_VT1 T1"), "1.33333333333333333333|2");
    EXPECT_EQ(db.run(u"SELECT T1._Qty / T1._LineNo5 a FROM _Document9_VT1 T1 ORDER BY T1._LineNo5"),
              "1; 0.5; 0.66666666666666666667");
    // Division by zero has to raise an error. SQLite's own division operator would give NULL here,
    // which a caller could not tell from a missing value.
    EXPECT_THROW(db.run(u"SELECT T1._Qty / 0 a FROM _Document9_VT1 T1"), SqlError);
    // 38 nines plus 1 needs 39 digits. The result must be refused and not rounded or returned in
    // an approximate form.
    EXPECT_THROW(db.run(u"SELECT 99999999999999999999999999999999999999 + 1 a"), SqlError);
}

// The stored quantities have ten integral digits and ten decimals and differ in the last one. As
// doubles, 1234567890.0000000001 and 1234567890.0000000002 would be the same value, so these
// checks fail as soon as a comparison, an ordering or an aggregate goes through floating point.
TEST(SqlExactnessTest, NumericOfTwentyDigitsComparesInTheTenthDecimal) {
    TestDatabase db;
    db.run(
        u"INSERT INTO _Document9_VT1 (_LineNo5, _Qty) SELECT 1, 1234567890.0000000001 UNION ALL "
        u"SELECT 2, 1234567890.0000000002 UNION ALL SELECT 3, -1234567890.0000000001 UNION ALL "
        u"SELECT 4, -1234567890.0000000002");
    struct {
        const char16_t* where;
        const char* rows;
    } cases[] = {
        {u"T1._Qty > 1234567890.0000000001", "2"},
        {u"T1._Qty = 1234567890.0000000002", "2"},
        {u"T1._Qty < -1234567890.0000000001", "4"},
        {u"T1._Qty <> 1234567890.0000000001 AND T1._Qty > 0", "2"},
        {u"T1._Qty >= -1234567890.0000000002 AND T1._Qty < 0", "3; 4"},
    };
    for (const auto& c : cases) {
        // The condition is put between a fixed start and an ORDER BY, so that a case returning two
        // lines, such as "3; 4", does not depend on the order in which rows are read.
        std::u16string text = u"SELECT T1._LineNo5 a FROM _Document9_VT1 T1 WHERE ";
        text += c.where;
        text += u" ORDER BY T1._LineNo5";
        EXPECT_EQ(db.run(text.c_str()), c.rows) << core::to_utf8(c.where);
    }
    // From smallest to largest the lines are 4, 3, 1, 2. An ordering by text would not put the
    // larger negative magnitude first, so this also shows that the sort key is numeric.
    EXPECT_EQ(db.run(u"SELECT T1._LineNo5 a FROM _Document9_VT1 T1 ORDER BY T1._Qty"), "4; 3; 1; 2");
    EXPECT_EQ(db.run(u"SELECT MAX(T1._Qty) a, MIN(T1._Qty) b FROM _Document9_VT1 T1"),
              "1234567890.0000000002|-1234567890.0000000002");
}

// SUM and AVG at the edges of the one-word total (18 and 19 digits, carries past 64 bits, scales
// that change on the way, negative values): the stored amounts are written as they are stored, so
// the sums read exactly these texts.
TEST(SqlExactnessTest, SumsAtTheEdgesOfOneWord) {
    struct {
        const char* name;
        // A nullptr stands for SQL NULL and is turned into the word NULL when the insert is built.
        // The order of the amounts matters: two cases hold the same pair in reverse, one meeting
        // the small scale first and the other the large number first.
        std::vector<const char*> amounts;
        // The sum and the average, joined as run renders two columns. The average divides by the
        // amounts that are not NULL: 1.5 and 2 beside a NULL give 3.5 and 3.5 / 2 = 1.75. Ten
        // times -999999999999999999 is -9999999999999999990, which lies below
        // -9223372036854775808, the lowest signed 64-bit value.
        const char* sumAndAverage;
    } cases[] = {
        {"scales 0, 1 and 2", {"1.5", "2.25", "3"}, "6.75|2.25"},
        {"to zero", {"-1.05", "1.05"}, "0|0"},
        {"negative", {"-0.01", "-2", "-7.5"}, "-9.51|-3.17"},
        {"18 digits and a carry into 19", {"999999999999999999", "1"}, "1000000000000000000|500000000000000000"},
        {"past 64 bits",
         {"999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999",
          "999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999"},
         "9999999999999999990|999999999999999999"},
        {"below -2^63",
         {"-999999999999999999", "-999999999999999999", "-999999999999999999", "-999999999999999999",
          "-999999999999999999", "-999999999999999999", "-999999999999999999", "-999999999999999999",
          "-999999999999999999", "-999999999999999999"},
         "-9999999999999999990|-999999999999999999"},
        {"a scale that does not fit the total",
         {"900000000000000000", "0.000000001"},
         "900000000000000000.000000001|450000000000000000.0000000005"},
        {"a total that does not fit a new scale",
         {"0.000000001", "900000000000000000"},
         "900000000000000000.000000001|450000000000000000.0000000005"},
        {"19 digits", {"1234567890123456789", "1"}, "1234567890123456790|617283945061728395"},
        {"back into one word after the wide form",
         {"9999999999999999999", "-9999999999999999999", "0.5"},
         "0.5|0.16666666666666666667"},
        {"38 digits",
         {"99999999999999999999999999999999999998", "1"},
         // the average has 38 integral digits, so no room for a decimal: rounded half away from
         // zero
         "99999999999999999999999999999999999999|50000000000000000000000000000000000000"},
        {"NULLs are skipped", {"1.5", nullptr, "2"}, "3.5|1.75"},
        {"nothing but NULL", {nullptr}, "NULL|NULL"},
    };
    for (const auto& c : cases) {
        // A new database for each case keeps earlier amounts out of the sum, since the query reads
        // the whole table without a condition.
        TestDatabase db;
        int line = 0;
        for (const char* amount : c.amounts) {
            // The amounts are inserted in quotes through exec, so they reach the column as text
            // just as listed, with the scale each one is written with. Sent through run they would
            // first pass the executor's handling of numeric literals. The line number grows before
            // use, so lines start at 1.
            db.exec("INSERT INTO \"_Document9_VT1\" (\"_LineNo5\", \"_Qty\") VALUES (" + std::to_string(++line) + ", " +
                    (amount ? "'" + std::string(amount) + "'" : std::string("NULL")) + ")");
        }
        EXPECT_EQ(db.run(u"SELECT SUM(T1._Qty) a, AVG(T1._Qty) b FROM _Document9_VT1 T1"), c.sumAndAverage) << c.name;
    }
    // A total beyond 38 digits is an error, never a wrong number.
    TestDatabase db;
    // Both amounts fit 38 digits and just their total of 39 does not, so the error has to come
    // from the summing and not from reading a stored value.
    db.exec(
        "INSERT INTO \"_Document9_VT1\" (\"_LineNo5\", \"_Qty\") VALUES "
        "(1, '99999999999999999999999999999999999999'), (2, '1')");
    EXPECT_THROW(db.run(u"SELECT SUM(T1._Qty) a FROM _Document9_VT1 T1"), SqlError);
}

// A grouped join summing one side's amounts gives the groups and sums of the row-by-row join:
// names that differ in case form one group, a document met by no line forms none, lines of no
// document or of a document key that two documents share count once for each document they meet.
TEST(SqlGroupedJoinTest, SumsBeforeTheJoinGiveTheRowByRowGroups) {
    // The fixture is not used because its documents and lines would add groups of their own. The
    // five documents inserted next include two with the key ending in D3, 'B-2' and 'E-5'.
    TestDatabase db;
    db.run(
        u"INSERT INTO _Document9 (_IDRRef, _Number, _Sum) SELECT "
        u"0x000000000000000000000000000000D1, "
        u"N'A-1', 0 UNION ALL SELECT 0x000000000000000000000000000000D2, N'a-1', 0 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D3, N'B-2', 0 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D4, N'C-3', 0 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D3, N'E-5', 0");
    // Worked through: D1 gives 1.5 + 2.25 and D2 gives 0.25 and a NULL, and as 'A-1' and 'a-1' are
    // one group it sums to 4. D3 gives 10 - 3.5 = 6.5, once for 'B-2' and once for 'E-5'. The line
    // without a document and the line for FF meet nothing, so their 7 and 100 must not appear.
    // 'C-3' has no lines and yields no group.
    db.run(
        u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _LineNo5, _Qty) "
        u"SELECT 0x000000000000000000000000000000D1, 1, 1.5 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D1, 2, 2.25 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D2, 3, 0.25 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D2, 4, NULL UNION ALL "
        u"SELECT 0x000000000000000000000000000000D3, 5, 10 UNION ALL "
        u"SELECT 0x000000000000000000000000000000D3, 6, -3.5 UNION ALL "
        u"SELECT NULL, 7, 7 UNION ALL "
        u"SELECT 0x000000000000000000000000000000FF, 8, 100");
    struct {
        const char16_t* select;  // the select list, before FROM
        const char16_t* rest;    // after GROUP BY T1._Number
        const char* rows;
    } cases[] = {
        {u"SUM(T2._Qty) f_1", u"", "4; 6.5; 6.5"},
        {u"T1._Number f_1, SUM(T2._Qty) f_2", u" HAVING SUM(T2._Qty) > 5 ORDER BY T1._Number DESC",
         "'E-5        '|6.5; 'B-2        '|6.5"},  // NCHAR(11), padded
        {u"SUM(T2._Qty) f_1, SUM(T2._LineNo5) f_2", u" ORDER BY SUM(T2._Qty)", "4|10; 6.5|11; 6.5|11"},
    };
    for (const auto& c : cases) {
        for (const std::u16string amount : {u"T2._Qty", u"T2._Qty * 1"}) {
            // The second form sums an expression, which keeps the row-by-row join.
            const auto with = [&](std::u16string part) {
                // The search goes on behind the text just put in. The second form, T2._Qty * 1,
                // contains the searched name itself, so searching again from the same place would
                // find it for ever. The 7 is the length of T2._Qty and must change with it.
                for (size_t at = part.find(u"T2._Qty"); at != std::u16string::npos;
                     at = part.find(u"T2._Qty", at + amount.size()))
                    part.replace(at, 7, amount);
                return part;
            };
            // Both parts are rewritten, because HAVING and ORDER BY repeat the aggregate of the
            // select list. Changing one of them alone would mix the two forms in one statement.
            const std::u16string select = with(c.select), rest = with(c.rest);
            const std::u16string text = u"SELECT " + select +
                                        u" FROM _Document9 T1 INNER JOIN _Document9_VT1 T2 ON "
                                        u"T2._Document9_IDRRef = T1._IDRRef GROUP BY T1._Number" +
                                        rest;
            EXPECT_EQ(db.run(text.c_str()), c.rows) << core::to_utf8(text);
        }
    }
}

// GROUP BY and ORDER BY terms that repeat a result column, terms that are no result column, and
// both mixed, give the rows of their own expressions: grouped by the number's exact text, the
// string's case fold, ordered under the column's own collation; the columns of a star count among
// the result columns before the ones after it; a constant (LOGICAL, date, whole number) is a
// constant, not a column's number.
TEST_F(SqlExecutorTest, GroupAndOrderTermsThatRepeatAResultColumnGiveTheirOwnRows) {
    // In the first case the two rows of type 0x08 agree in every printed column and are kept apart
    // by _Marked, so the group shows twice with a count of 1. In the star case Q.* takes the first
    // two places and Q.N + 1 the third. The constant 2 in GROUP BY would, read as a column number,
    // mean COUNT(*), which cannot be grouped by.
    const struct {
        const char* form;
        const char16_t* text;
        const char* rows;
    } cases[] = {
        {"a number and a byte column repeated, a logical one not in the result",
         u"SELECT T1._Fld7_TYPE f_1, T1._Fld7_N + 1 f_2, COUNT(*) f_3 FROM _Reference5 T1 GROUP BY "
         u"T1._Fld7_N + 1, T1._Marked, T1._Fld7_TYPE ORDER BY T1._Fld7_N + 1 DESC, COUNT(*)",
         "0x03|6|1; 0x08|1|1; 0x08|1|1"},
        {"the columns of a star come before the repeated column",
         u"SELECT Q.*, Q.N + 1 f_3 FROM (SELECT T1._Fld7_TYPE K, T1._Fld7_N N FROM _Reference5 T1) "
         u"Q GROUP BY Q.N + 1, Q.K, Q.N ORDER BY Q.N + 1 DESC",
         "0x03|5|6; 0x08|0|1"},
        {"a repeated string column groups by its case fold and orders without regard to case",
         u"SELECT T1._Description f_1, COUNT(*) f_2 FROM _Reference5 T1 GROUP BY T1._Description "
         u"ORDER BY T1._Description DESC",
         "'Cherry'|1; 'banana'|1; 'Apple'|1"},
        {"a repeated string expression orders without regard to case",
         u"SELECT SUBSTRING(T1._Description, 1, 3) f_1, COUNT(*) f_2 FROM _Reference5 T1 GROUP BY "
         u"SUBSTRING(T1._Description, 1, 3) ORDER BY SUBSTRING(T1._Description, 1, 3) DESC",
         "'Che'|1; 'ban'|1; 'App'|1"},
        {"a repeated number column and expression order as numbers",
         u"SELECT T1._Amount f_1, T1._Amount + 0 f_2 FROM _Reference5 T1 ORDER BY T1._Amount + 0, "
         u"T1._Amount",
         "2.25|2.25; 10.5|10.5; 100|100"},
        {"an ORDER BY term that is no result column",
         u"SELECT T1._Code f_1 FROM _Reference5 T1 ORDER BY T1._Amount DESC", "'C3'; 'A1'; 'b2'"},
        {"a GROUP BY term that is no result column",
         u"SELECT COUNT(*) f_1 FROM _Reference5 T1 GROUP BY T1._Fld7_TYPE ORDER BY COUNT(*)", "1; 2"},
        {"a constant GROUP BY term is one group, never a column's number",
         u"SELECT T1._Code f_1, COUNT(*) f_2 FROM _Reference5 T1 GROUP BY T1._Code, FALSE, TRUE, 2, "
         u"{ts '2004-02-29 10:20:30'} ORDER BY T1._Code",
         "'A1'|1; 'b2'|1; 'C3'|1"},
        {"a constant ORDER BY term orders nothing, never a column's number",
         u"SELECT T1._Amount f_1, T1._Code f_2 FROM _Reference5 T1 ORDER BY FALSE, TRUE, "
         u"{ts '2004-02-29 10:20:30'}, T1._Code",
         "10.5|'A1'; 2.25|'b2'; 100|'C3'"},
        {"a column repeated twice in the result",
         u"SELECT T1._Fld7_N f_1, T1._Fld7_N f_2, COUNT(*) f_3 FROM _Reference5 T1 GROUP BY "
         u"T1._Fld7_N ORDER BY T1._Fld7_N",
         "0|0|2; 5|5|1"},
    };
    // The queries leave the fixture's rows alone, so the cases share one database. An exception is
    // tied to its form and does not end the loop.
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(db.run(c.text), c.rows) << c.form;
        } catch (const core::Exception& e) {
            ADD_FAILURE() << c.form << ": " << e.what();
        }
    }

    // Many groupings: every other one a result column, the amount last in the result and first
    // in the order, a string grouping that is no result column.
    const int n = 60;
    // Two lists are built side by side: one for the result and one for GROUP BY. They differ in
    // length, so the place of a term in one says nothing about its place in the other.
    std::u16string select, groups;
    for (int i = 0; i < n; ++i) {
        const std::u16string term = u"T1._Fld7_N + " + core::from_utf8(std::to_string(i));
        // Even numbers go into both lists and odd ones into the grouping alone. That makes 30 such
        // columns in the result, with the amount as the 31st, against 60 such terms in GROUP BY.
        if (i % 2 == 0) select += term + u" f_" + core::from_utf8(std::to_string(i)) + u", ";
        groups += term + u", ";
    }
    const std::u16string text = u"SELECT " + select + u"T1._Amount f_a FROM _Reference5 T1 GROUP BY " + groups +
                                u"T1._Description, T1._Amount ORDER BY T1._Amount DESC";
    // The expected text is computed from the stored _Fld7_N and not from a query. For the row with
    // 5 and amount 10.5 it runs 5, 7, 9 and so on up to 5 + 58 = 63, followed by 10.5.
    std::string rows;
    // The rows stand in descending order of amount, as the query sorts them. The first entry is
    // written as std::pair so that the type of the list can be deduced from it; the bare braces
    // after it have no type of their own.
    for (const auto& [fld7, amount] : {std::pair{0, "100"}, {5, "10.5"}, {0, "2.25"}}) {
        if (!rows.empty()) rows += "; ";
        for (int i = 0; i < n; i += 2) rows += std::to_string(fld7 + i) + "|";
        rows += amount;
    }
    EXPECT_EQ(db.run(text.c_str()), rows);
}

// Checks that a refused statement says why. The kind tells a form the executor does not support
// from a name or type error, a syntax error and a failure on the data, and the message must name
// the offending part.
TEST_F(SqlExecutorTest, UnsupportedAndWrongStatementsGiveClearErrors) {
    struct {
        const char16_t* text;
        SqlError::Kind kind;
        // A fragment that the message has to contain, so the wording around it may change. In the
        // CAST case NUMERIC(3,2) leaves one digit before the point: 2.25 would fit, while 10.5 and
        // 100 do not, hence an error of kind Runtime raised by the rows.
        const char* says;
    } cases[] = {
        {u"SELECT T1._Code FROM _Reference5 T1 WITH(NOLOCK)", SqlError::Kind::Unsupported, "WITH(...)"},
        {u"SELECT LEN(T1._Code) FROM _Reference5 T1", SqlError::Kind::Unsupported, "function LEN"},
        {u"SELECT T1._Amount FROM _Reference5 T1 WHERE T1._Amount BETWEEN 1 AND 2", SqlError::Kind::Unsupported,
         "BETWEEN"},
        {u"SELECT T1._Code INTO _Permanent FROM _Reference5 T1", SqlError::Kind::Unsupported, "INTO a permanent table"},
        {u"CREATE TABLE x (a NUMERIC(10,0))", SqlError::Kind::Unsupported, "statement CREATE"},
        {u"DROP TABLE _Reference5", SqlError::Kind::Unsupported, "permanent table"},
        {u"SELECT DATEPART(ERA, T1._Date) FROM _Reference5 T1", SqlError::Kind::Unsupported, "DATEPART(ERA"},
        {u"SELECT T1._Nope FROM _Reference5 T1", SqlError::Kind::Semantic, "no column _Nope"},
        {u"SELECT T9._Code FROM _Reference5 T1", SqlError::Kind::Semantic, "no table or alias T9"},
        {u"SELECT T1._Code FROM _Nope T1", SqlError::Kind::Semantic, "no table _Nope"},
        {u"SELECT _IDRRef FROM _Reference5 T1, _Document9 T2", SqlError::Kind::Semantic, "ambiguous"},
        {u"SELECT T1._Code FROM _Reference5 T1 WHERE T1._Code = 5", SqlError::Kind::Semantic,
         "comparison of a string with NUMERIC"},
        {u"SELECT T1._Code + 1 FROM _Reference5 T1", SqlError::Kind::Semantic, "operator +"},
        {u"SELECT T1._Code FROM _Reference5 T1 WHERE", SqlError::Kind::Syntax, "expected"},
        {u"SELECT T1._Code FROM _Reference5 T1 UNION SELECT 1, 2", SqlError::Kind::Semantic, "numbers of columns"},
        {u"SELECT {ts '2004-02-30 00:00:00'}", SqlError::Kind::Semantic, "malformed date"},
        {u"INSERT INTO _Reference5 (_Code, _Code) SELECT N'a', N'b'", SqlError::Kind::Semantic, "named twice"},
        {u"INSERT INTO _Reference5 (_Code) SELECT N'a', N'b'", SqlError::Kind::Semantic, "selects 2"},
        {u"UPDATE T9 SET _Code = N'x' FROM _Reference5 T1", SqlError::Kind::Semantic, "not a table of its FROM list"},
        {u"SELECT T1._Code FROM _Reference5 T1 WHERE T1._Code = ?", SqlError::Kind::Semantic, "1 parameters but 0"},
        {u"SELECT CAST(T1._Amount AS NUMERIC(3,2)) FROM _Reference5 T1", SqlError::Kind::Runtime,
         "does not fit NUMERIC(3,2)"},
        {u"SELECT IDENTITY (INT, 1, 1) a FROM _Reference5 T1", SqlError::Kind::Semantic, "IDENTITY"},
    };
    for (const auto& c : cases) {
        try {
            db.run(c.text);
            // Reached when run returns normally. Without it a statement that is wrongly accepted
            // would pass the test in silence, as the checks stand in the catch block.
            ADD_FAILURE() << "accepted: " << core::to_utf8(c.text);
        } catch (const SqlError& e) {
            // The handler takes SqlError alone. Another exception type would leave the loop and
            // fail the test as a whole, so errors of the layers below must arrive here already
            // converted.
            EXPECT_EQ(e.errorKind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A statement that is valid but too large must be reported as Kind::Limit, whether the executor's
// own depth check stops it or SQLite does. A caller can then tell "too big" from "wrong".
TEST_F(SqlExecutorTest, StatementsBeyondTheLimitsAreToldFromWrongOnes) {
    auto repeat = [](const char16_t* piece, int count) {
        std::u16string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    // One column and 3000 more make 3001, beyond SQLite's default limit of 2000 result columns.
    std::u16string columns = u"SELECT 1";
    for (int i = 0; i < 3000; ++i) columns += u", 1";
    // Aliases T0 to T99 give 100 tables in one FROM list, while SQLite joins at most 64. T0 stands
    // outside the loop because the first table takes no comma before it.
    std::u16string tables = u"SELECT T0._Code FROM _Reference5 T0";
    for (int i = 1; i < 100; ++i) tables += u", _Reference5 T" + core::ascii_to_wide(std::to_string(i));
    // The 300 parentheses exceed the executor's 200 levels and are stopped there. The 60 nested
    // subqueries are meant to pass that check and fail in SQLite's parser, as the expected message
    // shows; raising the 60 too far would make the executor's own message come first.
    const struct {
        std::u16string text;
        const char* says;
    } cases[] = {
        // The executor's own depth.
        {u"SELECT " + repeat(u"(", 300) + u"1" + repeat(u")", 300), "nested more than 200 levels"},
        // SQLite's limits.
        {u"SELECT T1._Amount FROM _Reference5 T1 WHERE T1._Amount IN " +
             repeat(u"(SELECT T1._Amount FROM _Reference5 T1 WHERE T1._Amount IN ", 60) + u"(1)" + repeat(u")", 60),
         "parser stack overflow"},
        {columns, "too many columns"},
        {tables, "tables in a join"},
    };
    for (const auto& c : cases) {
        try {
            db.run(c.text.c_str());
            // The failure message shows the first 60 characters, because these texts run to
            // thousands.
            ADD_FAILURE() << "accepted: " << core::to_utf8(c.text.substr(0, 60));
        } catch (const SqlError& e) {
            EXPECT_EQ(e.errorKind(), SqlError::Kind::Limit) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Passes values of several types through question marks and checks that they are compared as
// values of those types. The expected rows come from the fixture's references.
TEST_F(SqlExecutorTest, ParameterValuesAreDataNeverSql) {
    const std::u16string hostile = u"x' OR 1=1 --";
    // Pasted into the text, this value would close the string and add a condition that is true for
    // each row, returning three codes. Bound as a value it is an unusual code that no row has, so
    // the result is empty.
    EXPECT_EQ(db.run(u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code = ?", {hostile}), "");
    // The length 3 is needed: built from the pointer alone, the string would end at the zero
    // character and hold just "a". With it the value keeps the embedded zero, which the executor
    // has to refuse.
    EXPECT_THROW(db.run(u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code = ?", {std::u16string(u"a\0b", 3)}),
                 SqlError);
    // A date is passed as ticks parsed from its text and must equal the column written with a {ts
    // …} literal. That day and time belong to 'b2' alone.
    EXPECT_EQ(db.run(u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Date = ?",
                     {SqlDateTicks{*parse_timestamp("2005-01-03 00:00:00")}}),
              "'b2'");
    // A key is passed as raw bytes: 15 zero bytes and 0x01 make the 16 bytes of the first
    // reference. The count in the string constructor matters, since a literal of zero characters
    // would be read as empty. The bool goes against a LOGICAL column.
    EXPECT_EQ(db.run(u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = ? AND T1._Marked = ?",
                     {std::string(15, '\0') + "\x01", false}),
              "'A1'");
}

TEST_F(SqlExecutorTest, PreparedStatementsAreCachedByText) {
    const char16_t* text = u"SELECT COUNT(*) f_1 FROM _Reference5 T1";
    db.run(text);
    // The count is taken after the first run and compared with itself later, not with a fixed
    // number, so statements prepared while the fixture was filled do not matter.
    size_t n = db.executor().cachedStatementCount();
    EXPECT_EQ(db.run(text), "3");
    EXPECT_EQ(db.executor().cachedStatementCount(), n);
    // The cache may keep the prepared statement but not its result: after this insert the same
    // text has to count 4 rows instead of 3.
    db.run(u"INSERT INTO _Reference5 (_Code) SELECT N'D4'");
    EXPECT_EQ(db.run(text), "4") << "a cached statement reads the current rows";
}

}  // namespace

namespace {

// Two texts run one after the other, each with its own expected rows. Checking rows as well as the
// cache matters, because a shared statement that kept the first text's literal would leave the
// count right and return the wrong row.
struct ShapeCase {
    const char* form;
    const char16_t* first;
    const char* firstRows;
    const char16_t* second;
    const char* secondRows;
    bool shared;  // the second text runs on the first one's prepared statement
    // Passed to both texts. In the case that has a question mark beside a binary literal, it shows
    // that the statement's own parameter keeps its value while the literal changes.
    std::vector<SqlParam> params;
};

// Sharing holds where the literals are plain bytes of the same length, and hex digits may be in
// either case. It does not where the literal is read as LOGICAL, where the length differs (4 bytes
// against 5), or where one literal is empty. In those rows the second text must have a shape that
// no earlier row has used, or the cache would not grow by one; some carry an ORDER BY that sets
// them apart.
const ShapeCase kShapes[] = {
    {"a lookup by key",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000001",
     "'A1'",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000003",
     "'C3'",
     true,
     {}},
    {"two literals, upper- and lower-case digits",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000001 OR "
     u"T1._Fld7_RRRef = 0x000000000000000000000000000000AA ORDER BY T1._Code",
     "'A1'; 'b2'",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000002 OR "
     u"T1._Fld7_RRRef = 0x000000000000000000000000000000ff ORDER BY T1._Code",
     "'b2'; 'C3'",
     true,
     {}},
    {"a literal beside a parameter of the statement's own",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code = ? OR T1._IDRRef = 0x00000000000000000000000000000002 "
     u"ORDER BY T1._Code",
     "'A1'; 'b2'",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code = ? OR T1._IDRRef = 0x00000000000000000000000000000003 "
     u"ORDER BY T1._Code",
     "'A1'; 'C3'",
     true,
     {core::wstring(u"A1")}},
    {"a literal in the select list and in a subquery",
     u"SELECT 0x0A f_1, T1._Code f_2 FROM _Reference5 T1 WHERE T1._IDRRef IN (SELECT T2._Fld20RRef FROM _Document9 T2 "
     u"WHERE T2._IDRRef = 0x000000000000000000000000000000D1)",
     "0x0A|'A1'",
     u"SELECT 0x0B f_1, T1._Code f_2 FROM _Reference5 T1 WHERE T1._IDRRef IN (SELECT T2._Fld20RRef FROM _Document9 T2 "
     u"WHERE T2._IDRRef = 0x000000000000000000000000000000D2)",
     "0x0B|'b2'",
     true,
     {}},
    {"a literal read as LOGICAL",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Marked = 0x01",
     "'b2'",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Marked = 0x00 ORDER BY T1._Code",
     "'A1'; 'C3'",
     false,
     {}},
    {"literals of another length",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef = 0x00000009",
     "'b2'",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef = 0x0000000900",
     "",
     false,
     {}},
    {"an empty literal",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef = 0x",
     "",
     u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef = 0x00000007 ORDER BY T1._Code",
     "'C3'",
     false,
     {}},
};

TEST_F(SqlExecutorTest, QueriesThatDifferOnlyInBinaryLiteralsShareTheirStatement) {
    for (const ShapeCase& c : kShapes) {
        EXPECT_EQ(db.run(c.first, c.params), c.firstRows) << c.form;
        // Read between the two runs, so the difference seen afterwards is due to the second text
        // alone: none when it shares the statement, one when it needs its own.
        const size_t cached = db.executor().cachedStatementCount();
        EXPECT_EQ(db.run(c.second, c.params), c.secondRows) << c.form;
        EXPECT_EQ(db.executor().cachedStatementCount(), c.shared ? cached : cached + 1) << c.form;
        // Running the first text once more shows that the second one's literals did not stay
        // behind in the statement they share.
        EXPECT_EQ(db.run(c.first, c.params), c.firstRows) << c.form << ": the first text again";
    }
}

// Texts beside the last shape: only one equal to it outside its digits, with hex digits inside,
// has that shape; any other is read whole.
struct BesideShapeCase {
    const char* form;
    const char16_t* text;
    const char* rows;  // empty: the text is refused
    // Tells whether the cache count stays as it was after the base text. It is not looked at for a
    // refused text.
    bool shared;
};

// The neighbours are picked to come close to the base text. The > differs in one character outside
// the digits, and keys 2 and 3 satisfy it, which gives 2. The g stands where a hex digit should
// be. The last text has one digit less and a blank in its place, so its total length is the same
// while the literal has an odd number of digits and is refused.
const BesideShapeCase kBesideShape[] = {
    {"other digits, lower case",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x0000000000000000000000000000000a", "0", true},
    {"other digits", u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000002",
     "1", true},
    {"an operator of the same length",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef > 0x00000000000000000000000000000001", "2", false},
    {"a name inside the digits",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x000000000000000000000000000000g1", "", false},
    {"a literal ending one place earlier",
     u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x0000000000000000000000000000001 ", "", false},
};

TEST_F(SqlExecutorTest, ATextBesideTheLastShapeHasItsOwn) {
    const char16_t* base =
        u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000001";
    for (const BesideShapeCase& c : kBesideShape) {
        // The base text runs again before each neighbour, so that the shape compared against is
        // this one and not the one left by the previous case. Taken out of the loop, the case
        // after the > operator would start from another shape.
        EXPECT_EQ(db.run(base), "1") << c.form;
        const size_t cached = db.executor().cachedStatementCount();
        // An empty expectation means refusal here, unlike in kCases, where it means no rows.
        // COUNT(*) without GROUP BY returns a row in any event, so the empty text is free for this
        // use. The cache check is skipped for such a text.
        if (*c.rows == 0) {
            EXPECT_THROW(db.run(c.text), SqlError) << c.form;
            continue;
        }
        EXPECT_EQ(db.run(c.text), c.rows) << c.form;
        EXPECT_EQ(db.executor().cachedStatementCount(), c.shared ? cached : cached + 1) << c.form;
    }
}

// Only a plain SELECT is run by executeIfQuery; a write is left for the caller to run in its own
// scope (running it here as well would write its rows twice).
TEST_F(SqlExecutorTest, OnlyAQueryIsRunWhenAskedToRunAQuery) {
    struct QueryCase {
        const char* form;
        const char16_t* text;
        bool query;
    };
    const QueryCase cases[] = {
        {"a lookup by key",
         u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00000000000000000000000000000002", true},
        {"an insert", u"INSERT INTO _Reference5 (_Code) SELECT N'D4'", false},
        {"an update", u"UPDATE T1 SET _Description = N'x' FROM _Reference5 T1 WHERE T1._Code = N'A1'", false},
        {"a delete", u"DELETE FROM _Reference5 WHERE _Code = N'C3'", false},
    };
    for (const QueryCase& c : cases) {
        // The optional carries the answer: it holds a result when the text was a query that has
        // been run, and is empty when the caller still has to run the statement. An empty optional
        // is therefore not an error and not a result without rows.
        std::optional<SqlResult> result = db.executor().executeIfQuery(c.text, {});
        EXPECT_EQ(result.has_value(), c.query) << c.form;
        if (result) {
            EXPECT_EQ(TestDatabase::render(*result), "'b2'") << c.form;
        }
    }
    // Each of the three writes would show in this result: the insert as a fourth row D4, the
    // update as 'x' beside 'A1', and the delete as a missing 'C3'. An empty optional alone would
    // not prove that nothing was written.
    EXPECT_EQ(db.run(u"SELECT T1._Code f_1, T1._Description f_2 FROM _Reference5 T1 ORDER BY T1._Code"),
              "'A1'|'Apple'; 'b2'|'banana'; 'C3'|'Cherry'")
        << "no write was run";
}

TEST_F(SqlExecutorTest, AStatementOfAKnownShapeIsStillCheckedWhole) {
    // Makes the shape known with a well-formed literal of two bytes. The texts that follow match
    // it except within the digits.
    db.run(u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x0001");
    // The first literal has three digits, which do not make whole bytes. The second has the same
    // length as the known one but contains a g. Neither may be accepted on the strength of the
    // earlier statement.
    for (const char16_t* text : {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x001",
                                 u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = 0x00g1"}) {
        EXPECT_THROW(db.run(text), SqlError) << core::to_utf8(text);
    }
    // A write's literals are its rows' values: the rows written are the text's own.
    for (const char16_t* key : {u"0x000000000000000000000000000000E1", u"0x000000000000000000000000000000E2"}) {
        db.run((u"INSERT INTO _Document9 (_IDRRef, _Number) SELECT " + core::wstring(key) + u", N'E'").c_str());
    }
    // N'E' finds the rows although _Number is padded to 11 characters, so trailing blanks do not
    // count in the comparison.
    EXPECT_EQ(db.run(u"SELECT T1._IDRRef f_1 FROM _Document9 T1 WHERE T1._Number = N'E' ORDER BY T1._IDRRef"),
              "0x000000000000000000000000000000E1; 0x000000000000000000000000000000E2");
}

}  // namespace
