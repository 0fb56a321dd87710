// Every statement form of the engine's physical SQL through IDatabase::execute on a real data
// file: one case per form, each on a fresh file with a few rows, its rows (and, after a write, the
// count and the rows it leaves) compared whole; forms the engine does not run fail naming them.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_test_support.h"
#include "platform/core/file.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_value_codec.h"
#include "result_rows_text.h"

namespace {

using namespace lodrix;
using namespace lodrix::test;

// A result's rows, dates as "YYYY-MM-DD hh:mm:ss".
std::string rows_with_date_text(ITable* result) {
    // The callback is asked about each value and answers whether it has written it. False leaves
    // the value to result_rows_text, so numbers, strings, logicals and binaries keep the common
    // notation and dates alone are written here.
    return result_rows_text(result, [](IRecordExchange* x, int i, int kind, std::string& row) {
        if (kind != kind_datetime) return false;
        // The date is read into v together with a null flag, and the flag has to be tested first:
        // v holds no value worth printing for a NULL. Returning true after "NULL" tells
        // result_rows_text that the cell is done.
        Date v;
        bool isNull = false;
        x->date(i, v, &isNull);
        if (isNull) {
            row += "NULL";
            return true;
        }
        // The ticks are split into calendar parts by the engine's own date_parts, so the text
        // shows the stored moment without any time zone step in between.
        SqlDateParts p = date_parts(int64_t(v.ticks()));
        char buf[32];
        // Fields are zero-padded to a fixed width, so 5 January 2005 at 9 o'clock reads
        // "2005-01-05 09:00:00", and expected rows can be compared as plain text. A four-digit
        // year takes 19 characters and the terminator, well inside the 32 bytes, and snprintf
        // would cut a longer text rather than overrun.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
        row += buf;
        return true;
    });
}

// Runs one statement and returns its whole result as text. A write comes back as a table too,
// holding the count of rows it touched, so reads and writes go through the same path. Exceptions
// from the engine pass through to the caller, and the tests for refused statements depend on that.
std::string run_form(IDatabase* db, const std::u16string& sql, const std::vector<Parameter>& params) {
    core::InterfacePtr<ITable> result;
    // Statements without parameters take the shorter overload of execute, so both overloads are
    // exercised by the tests in this file.
    if (params.empty()) {
        db->execute(result, sql, {});
    } else {
        db->execute(result, sql, {}, params);
    }
    // The rows are read out while result still holds the table; the returned string doesn't depend
    // on it any more.
    return rows_with_date_text(result.get());
}

// Schemas given to make_table, which must all exist before kFormsFill runs. _Fld7 is one field
// spread over four columns: in the rows inserted below, _Fld7_TYPE 0x03 goes with a number in
// _Fld7_N and NULL reference columns, while 0x08 goes with a table number in _Fld7_RTRef and an id
// in _Fld7_RRRef. The INSERT names no _Version, so the engine has to supply the ROWVERSION column
// itself. Changing a column or a row here shifts the expected rows of many cases.
const char16_t* kTables[] = {
    u"_Reference5 (_IDRRef BINARY(16), _Code NVARCHAR(9) NOCASE, _Description NVARCHAR(50) "
    u"NOCASE, _Marked LOGICAL, _Amount NUMERIC(15,2), _Date DATETIME NULL, _Fld7_TYPE BINARY(1), "
    u"_Fld7_N NUMERIC(10,0), _Fld7_RTRef BINARY(4) NULL, _Fld7_RRRef BINARY(16) NULL, _Version "
    u"ROWVERSION)",
    u"_Document9 (_IDRRef BINARY(16), _Number NCHAR(5) NOCASE, _Date_Time DATETIME, _Sum "
    u"NUMERIC(15,2), _Posted LOGICAL, _Fld20RRef BINARY(16) NULL)",
    u"_Document9_VT1 (_Document9_IDRRef BINARY(16), _KeyField BINARY(4), _LineNo5 NUMERIC(5,0), "
    u"_Qty NUMERIC(20,10))",
    u"_Reference6 (_Description NVARCHAR(20) NOCASE)",
    u"_CONSTTABLE_ (_RS_ NUMERIC(1,0))",
};

// Three references, two documents with three lines, five Russian words, one constant row.
const char16_t* kFormsFill[] = {
    u"INSERT INTO _Reference5 (_IDRRef, _Code, _Description, _Marked, _Amount, _Date, _Fld7_TYPE, "
    u"_Fld7_N, _Fld7_RTRef, _Fld7_RRRef)\nSELECT 0x00000000000000000000000000000001, N'A1', "
    u"N'Apple', FALSE, 10.5, {ts '2004-02-29 10:20:30'}, 0x03, 5, CAST(NULL AS BINARY(4)), NULL\n"
    u"UNION ALL\nSELECT 0x00000000000000000000000000000002, N'b2', N'banana', TRUE, 2.25, "
    u"{ts '2005-01-03 00:00:00'}, 0x08, 0, 0x00000009, 0x000000000000000000000000000000AA\n"
    u"UNION ALL\nSELECT 0x00000000000000000000000000000003, N'C3', N'Cherry', 0x00, 100, "
    u"{ts '2003-12-31 23:59:59'}, 0x08, 0, 0x00000007, 0x000000000000000000000000000000FF",
    u"INSERT INTO _Document9 (_IDRRef, _Number, _Date_Time, _Sum, _Posted, _Fld20RRef)\n"
    u"SELECT 0x000000000000000000000000000000D1, N'D-1', {ts '2005-01-10 09:00:00'}, 30.10, "
    u"0x01, 0x00000000000000000000000000000001\nUNION ALL\n"
    u"SELECT 0x000000000000000000000000000000D2, N'D-2', {ts '2005-02-11 09:00:00'}, 5, FALSE, "
    u"0x00000000000000000000000000000002",
    u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _KeyField, _LineNo5, _Qty)\n"
    u"SELECT 0x000000000000000000000000000000D1, 0x00000001, 1, 1.5\nUNION ALL\n"
    u"SELECT 0x000000000000000000000000000000D1, 0x00000002, 2, 0.0000000001\nUNION ALL\n"
    u"SELECT 0x000000000000000000000000000000D2, 0x00000001, 1, 3",
    u"INSERT INTO _Reference6 (_Description) SELECT N'яблоко' UNION ALL SELECT N'Ёж' UNION ALL "
    u"SELECT N'ель' UNION ALL SELECT N'Банан' UNION ALL SELECT N'апельсин'",
    u"INSERT INTO _CONSTTABLE_ (_RS_) SELECT 1",
};

// Counts of groups of texts longer than a group key made on the stack, in both cases and alphabets.
std::u16string long_texts_grouped() {
    // The lengths are in UTF-16 units. Both are far beyond the short codes used elsewhere, which
    // is what makes these texts too long for the stack key.
    const std::u16string latin(200, u'A'), cyrillic(150, u'\u0416');
    // Ignoring case, the six texts form three groups: the two runs of 200 Latin letters, the three
    // runs of 150 Cyrillic ones, and the Latin run with a "b" at its end. The last shares its
    // first 200 letters with the first group, so a key cut short would merge them and give 3 and 3
    // in place of 1, 2 and 3.
    const std::u16string texts[] = {
        latin, std::u16string(200, u'a'), cyrillic, std::u16string(150, u'\u0436'), cyrillic, latin + u"b"};
    std::u16string sql = u"SELECT\nCOUNT(*) f_1\nFROM\n(\n";
    for (const std::u16string& text : texts) {
        // Comparing addresses finds the first element without a counter. It works only because the
        // loop variable is a reference into texts; a copy would have another address, and the list
        // would start with a stray UNION ALL.
        if (&text != texts) sql += u"UNION ALL\n";
        sql += u"SELECT\nN'" + text + u"' f_1\n";
    }
    // f_1 in the ORDER BY is the outer column, the count, and not Q.f_1. The groups therefore come
    // sorted by size, and the expected "1; 2; 3" doesn't depend on how the long texts collate.
    return sql + u") Q\nGROUP BY\nQ.f_1\nORDER BY\nf_1";
}
// Must stay above kForms and keep its value: kForms stores the pointer from c_str(), and
// namespace-scope objects of one source file are initialised in the order they are defined. Moved
// below, the case would take its pointer from a string that isn't built yet.
const std::u16string kLongTextsGrouped = long_texts_grouped();

// One row of the table of cases. The members are filled by position, so their order matters to
// every entry. The statement pointers own nothing; they point at literals or at kLongTextsGrouped,
// which live as long as the program.
struct FormCase {
    // Label printed with a failure; it is the only thing that tells which entry of kForms went
    // wrong, since all of them run inside one test.
    const char* form;
    // Statements run in turn; the rows of each are joined by " / " (a write gives its count).
    std::vector<const char16_t*> steps;
    // Expected text of all steps: "|" parts columns, "; " parts rows and " / " parts steps. A step
    // without rows adds nothing between its separators, so "112.75 / " means one row and then
    // none. The comparison is ordered, so a case without ORDER BY also fixes the order in which
    // the engine yields its rows.
    const char* rows;
};

// Expected values follow from the fill. The amounts 10.5, 2.25 and 100 sum to 112.75, which passes
// HAVING > 100 and fails > 1000. In the full join only D-1 is posted, so D-2 and b2 stay unmatched
// although their ids agree, and NULL sorts first. FLOOR(-10.5) is -11, rounding down and not
// towards zero. 3 January 2005 is a Monday, so it gives weekday 1 and already week 2, as the year
// began on a Saturday. The minimum over _Fld7_RTRef + _Fld7_RRRef skips A1's NULLs and picks table
// 7 before 9.
const FormCase kForms[] = {
    // ---- SELECT and its clauses ----
    {"SELECT … FROM … WHERE … ORDER BY … DESC, with aliases",
     {u"SELECT\nT1._Code f_1,\nT1._Amount f_2\nFROM\n_Reference5 T1\nWHERE\nT1._Amount > 2.25\n"
      u"ORDER BY\nT1._Amount DESC"},
     "'C3'|100; 'A1'|10.5"},
    {"SELECT DISTINCT",
     {u"SELECT DISTINCT\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nORDER BY\nT1._Fld7_TYPE"},
     "0x03; 0x08"},
    {"SELECT TOP n", {u"SELECT TOP 2\nT1._Code f_1\nFROM\n_Reference5 T1\nORDER BY\nT1._Amount DESC"}, "'C3'; 'A1'"},
    {"SELECT … INTO #table with IDENTITY (INT, 1, 1)",
     {u"SELECT\nIDENTITY (INT, 1, 1) _,\nT1._IDRRef K,\nT1._Amount f_1\nINTO #K5TmpTable1\nFROM\n"
      u"_Reference5 T1\nORDER BY\nT1._Amount DESC",
      u"SELECT\nT._ f_1,\nT.f_1 f_2\nFROM\n#K5TmpTable1 T\nORDER BY\nT._"},
     "3 / 1|100; 2|10.5; 3|2.25"},
    {"FROM list",
     {u"SELECT\nT1._Code f_1,\nT2._Number f_2\nFROM\n_Reference5 T1,\n_Document9 T2\nWHERE\n"
      u"T2._Fld20RRef = T1._IDRRef\nORDER BY\nT2._Number"},
     "'A1'|'D-1  '; 'b2'|'D-2  '"},
    {"INNER JOIN … ON",
     {u"SELECT\nT1._Number f_1,\nT2._LineNo5 f_2\nFROM\n_Document9 T1\nINNER JOIN "
      u"_Document9_VT1 T2\nON T2._Document9_IDRRef = T1._IDRRef\nORDER BY\nT1._Number, "
      u"T2._LineNo5 DESC"},
     "'D-1  '|2; 'D-1  '|1; 'D-2  '|1"},
    {"LEFT OUTER JOIN",
     {u"SELECT\nT1._Code f_1,\nT2._Number f_2\nFROM\n_Reference5 T1\nLEFT OUTER JOIN "
      u"_Document9 T2\nON T2._Fld20RRef = T1._IDRRef\nORDER BY\nT1._Code"},
     "'A1'|'D-1  '; 'b2'|'D-2  '; 'C3'|NULL"},
    {"RIGHT OUTER JOIN",
     {u"SELECT\nT1._Number f_1,\nT2._Code f_2\nFROM\n_Document9 T1\nRIGHT OUTER JOIN "
      u"_Reference5 T2\nON T1._Fld20RRef = T2._IDRRef\nORDER BY\nT2._Code"},
     "'D-1  '|'A1'; 'D-2  '|'b2'; NULL|'C3'"},
    {"FULL OUTER JOIN",
     {u"SELECT\nT1._Number f_1,\nT2._Code f_2\nFROM\n_Document9 T1\nFULL OUTER JOIN "
      u"_Reference5 T2\nON T1._Fld20RRef = T2._IDRRef AND T1._Posted = TRUE\nORDER BY\n"
      u"T2._Code, T1._Number"},
     "'D-2  '|NULL; 'D-1  '|'A1'; NULL|'b2'; NULL|'C3'"},
    {"derived table",
     {u"SELECT\nQ.f_1 f_1\nFROM\n(\nSELECT\nT1._Amount * 2 f_1\nFROM\n_Reference5 T1\n) Q\n"
      u"WHERE\nQ.f_1 < 30\nORDER BY\nQ.f_1"},
     "4.5; 21"},
    {"DISTINCT wrapper FROM (…) _IntUniNickName1",
     {u"SELECT\n_IntUniNickName1.f_1 f_1\nFROM\n(\nSELECT DISTINCT\nT1._Fld7_TYPE f_1\nFROM\n"
      u"_Reference5 T1\n) _IntUniNickName1\nORDER BY\n_IntUniNickName1.f_1 DESC"},
     "0x08; 0x03"},
    {"GROUP BY with aggregates",
     {u"SELECT\nT1._Number f_1,\nSUM(T2._Qty) f_2,\nCOUNT(*) f_3,\nMAX(T2._LineNo5) f_4\nFROM\n"
      u"_Document9 T1\nINNER JOIN _Document9_VT1 T2\nON T2._Document9_IDRRef = T1._IDRRef\n"
      u"GROUP BY\nT1._Number\nORDER BY\nT1._Number"},
     "'D-1  '|1.5000000001|2|2; 'D-2  '|3|1|1"},
    {"GROUP BY of strings without regard to case",
     {u"SELECT\nCOUNT(*) f_1\nFROM\n(\nSELECT\nT1._Code f_1\nFROM\n_Reference5 T1\nUNION ALL\n"
      u"SELECT\nN'a1' f_1\nUNION ALL\nSELECT\nN'Ё' f_1\nUNION ALL\nSELECT\nN'ё' f_1\n) Q\n"
      u"GROUP BY\nQ.f_1\nORDER BY\nf_1"},
     "1; 1; 2; 2"},
    {"GROUP BY of strings: a letter outside ASCII that folds into it groups with the ASCII text",
     {u"SELECT\nCOUNT(*) f_1\nFROM\n(\nSELECT\nN'kelvin' f_1\nUNION ALL\nSELECT\nN'KELVIN' f_1\n"
      u"UNION ALL\nSELECT\nN'\u212Aelvin' f_1\nUNION ALL\nSELECT\nN'\u00E9t\u00E9' f_1\nUNION ALL\n"
      u"SELECT\nN'\u00C9T\u00C9' f_1\nUNION ALL\nSELECT\nN'ete' f_1\nUNION ALL\nSELECT\nN'' f_1\n) Q\n"
      u"GROUP BY\nQ.f_1\nORDER BY\nf_1"},
     "1; 1; 2; 3"},
    {"GROUP BY of long strings without regard to case", {kLongTextsGrouped.c_str()}, "1; 2; 3"},
    {"GROUP BY of strings without ORDER BY: the groups come in the order of their folded units",
     {u"SELECT\nQ.f_1 f_1,\nCOUNT(*) f_2\nFROM\n(\nSELECT\nN'b' f_1\nUNION ALL\nSELECT\nN'a' f_1\n"
      u"UNION ALL\nSELECT\nN'ab' f_1\nUNION ALL\nSELECT\nN'B' f_1\nUNION ALL\nSELECT\nN'' f_1\n"
      u"UNION ALL\nSELECT\nN'~' f_1\nUNION ALL\nSELECT\nN' z' f_1\nUNION ALL\nSELECT\nN'\tt' f_1\n"
      u"UNION ALL\nSELECT\nN'\u0161' f_1\nUNION ALL\nSELECT\nN'\u0101' f_1\nUNION ALL\nSELECT\n"
      u"N'\u044F' f_1\nUNION ALL\nSELECT\nN'\u0401' f_1\nUNION ALL\nSELECT\nN'\u00E9' f_1\n"
      u"UNION ALL\nSELECT\nN'\u4E00' f_1\nUNION ALL\nSELECT\nN'0' f_1\nUNION ALL\nSELECT\n"
      u"N'\u0430' f_1\n) Q\nGROUP BY\nQ.f_1"},
     "''|1; '\xE4\xB8\x80'|1; '\xC4\x81'|1; '\tt'|1; ' z'|1; '0'|1; '\xD0\xB0'|1; '\xD1\x8F'|1; "
     "'\xD0\x81'|1; 'a'|1; 'ab'|1; '\xC5\xA1'|1; 'b'|2; '~'|1; '\xC3\xA9'|1"},
    {"GROUP BY … HAVING",
     {u"SELECT\nT2._Document9_IDRRef f_1,\nCOUNT(*) f_2\nFROM\n_Document9_VT1 T2\nGROUP BY\n"
      u"T2._Document9_IDRRef\nHAVING\nCOUNT(*) > 1"},
     "0x000000000000000000000000000000D1|2"},
    {"HAVING without GROUP BY",
     {u"SELECT\nSUM(T1._Amount) f_1\nFROM\n_Reference5 T1\nHAVING\nSUM(T1._Amount) > 100",
      u"SELECT\nSUM(T1._Amount) f_1\nFROM\n_Reference5 T1\nHAVING\nSUM(T1._Amount) > 1000"},
     "112.75 / "},
    {"EXISTS with HAVING and no GROUP BY inside",
     {u"SELECT T1._Number f_1 FROM _Document9 T1 WHERE EXISTS(SELECT 1 FROM _Document9_VT1 T2 "
      u"WHERE T2._Document9_IDRRef = T1._IDRRef AND\nT2._Qty > 0 HAVING SUM(T2._Qty) > 2)"},
     "'D-2  '"},
    {"EXISTS and NOT EXISTS",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE EXISTS(SELECT 1 FROM _Document9 T2 WHERE "
      u"T2._Fld20RRef = T1._IDRRef AND\nT2._Posted = TRUE) OR\nNOT EXISTS(SELECT 1 FROM "
      u"_Document9 T2 WHERE T2._Fld20RRef = T1._IDRRef) ORDER BY T1._Code"},
     "'A1'; 'C3'"},
    {"UNION removes duplicates; the first part's ORDER BY at the end",
     {u"SELECT\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nUNION\nSELECT\n0x03 f_1\nORDER BY\nf_1"},
     "0x03; 0x08"},
    {"DISTINCT and UNION over computed strings compare them without regard to case",
     {u"SELECT COUNT(*) n FROM (SELECT DISTINCT CASE WHEN T1._Amount > 5 THEN N'Big' ELSE "
      u"N'big' END f_1 FROM _Reference5 T1) Q",
      u"SELECT COUNT(*) n FROM (SELECT SUBSTRING(T1._Code, 1, 1) f_1 FROM _Reference5 T1 UNION "
      u"SELECT N'a' f_1 UNION SELECT CASE WHEN 1 = 1 THEN N'c' ELSE N'x' END f_1) Q",
      u"SELECT COUNT(*) n FROM (SELECT SUBSTRING(T1._Code, 1, 1) f_1 FROM _Reference5 T1 UNION "
      u"ALL SELECT N'a' f_1) Q"},
     "1 / 3 / 4"},
    {"UNION ALL keeps them",
     {u"SELECT\nT1._Fld7_TYPE f_1\nFROM\n_Reference5 T1\nUNION ALL\nSELECT\n0x03 f_1\n"
      u"ORDER BY\nf_1 DESC"},
     "0x08; 0x08; 0x03; 0x03"},
    {"pseudo-table _CONSTTABLE_",
     {u"SELECT\nT1._Code f_1\nFROM\n_CONSTTABLE_ C\nINNER JOIN _Reference5 T1\nON "
      u"T1._Fld7_N = C._RS_ * 5"},
     "'A1'"},

    // ---- writes ----
    {"INSERT INTO t (cols) SELECT … FROM",
     {u"INSERT INTO _Document9_VT1 (_Document9_IDRRef, _KeyField, _LineNo5, _Qty)\nSELECT\n"
      u"T1._IDRRef,\n0x00000009,\nT1._Sum,\nT1._Sum / 3\nFROM\n_Document9 T1\nWHERE\n"
      u"T1._Posted = 0x01",
      u"SELECT T1._LineNo5 a, T1._Qty b FROM _Document9_VT1 T1 WHERE T1._KeyField = 0x00000009"},
     "1 / 30|10.0333333333"},
    {"INSERT … SELECT without FROM",
     {u"INSERT INTO _Reference6 (_Description)\nSELECT N'it''s'",
      u"SELECT T._Description f_1 FROM _Reference6 T WHERE T._Description LIKE N'%''%'"},
     "1 / 'it's'"},
    {"UPDATE T SET … FROM … INNER JOIN",
     {u"UPDATE T1\nSET\n_Sum = T1._Sum + T2._Qty,\n_Posted = TRUE\nFROM\n_Document9 T1\n"
      u"INNER JOIN _Document9_VT1 T2\nON T2._Document9_IDRRef = T1._IDRRef\nWHERE\n"
      u"T2._LineNo5 = 1",
      u"SELECT T1._Number a, T1._Sum b, T1._Posted c FROM _Document9 T1 ORDER BY T1._Number"},
     "2 / 'D-1  '|31.6|TRUE; 'D-2  '|8|TRUE"},
    {"UPDATE with nothing assigned but K=T.K",
     {u"UPDATE T\nSET\n_IDRRef=T._IDRRef\nFROM\n_Reference5 T\nWHERE\nT._Marked = FALSE",
      u"SELECT COUNT(*) f_1 FROM _Reference5 T1"},
     "2 / 3"},
    {"DELETE FROM T FROM … INNER JOIN",
     {u"DELETE FROM T2\nFROM _Document9 T1\nINNER JOIN _Document9_VT1 T2 ON "
      u"T2._Document9_IDRRef = T1._IDRRef\nWHERE\nT1._Number = N'D-1'",
      u"SELECT T1._Qty f_1 FROM _Document9_VT1 T1"},
     "2 / 3"},
    {"key table: SELECT … INTO #K5TmpTable, DELETE FROM P FROM #K5TmpTable INNER JOIN P, "
     "DROP TABLE",
     {u"SELECT A._IDRRef K,\nA._Code C INTO #K5TmpTable\nFROM _Reference5 A WHERE A._Amount < 50",
      u"SELECT DISTINCT K FROM #K5TmpTable ORDER BY K",
      u"DELETE FROM _Reference5\nFROM #K5TmpTable\nINNER JOIN _Reference5 ON #K5TmpTable.K = "
      u"_Reference5._IDRRef\n",
      u"SELECT T1._Code f_1 FROM _Reference5 T1", u"DROP TABLE #K5TmpTable\n",
      u"SELECT A._IDRRef K INTO #K5TmpTable FROM _Reference5 A"},
     "2 / 0x00000000000000000000000000000001; 0x00000000000000000000000000000002 / 2 / 'C3' / 0 "
     "/ 1"},
    {"by-key statements: WHERE P.parent = 0x…, COUNT(*) … K IN (\\n0x…,\\n0x…), K,RV … IN",
     {u"SELECT T._LineNo5 f_1 FROM _Document9_VT1 T WHERE T._Document9_IDRRef = "
      u"0x000000000000000000000000000000D1 ORDER BY T._LineNo5",
      u"SELECT COUNT(*) FROM _Reference5 WHERE _IDRRef IN (\n0x00000000000000000000000000000001,\n"
      u"0x00000000000000000000000000000003)",
      u"SELECT _IDRRef,_Code\nFROM _Reference5\nWHERE _IDRRef IN (\n"
      u"0x00000000000000000000000000000002\n,0x00000000000000000000000000000003\n) ORDER BY _Code"},
     "1; 2 / 2 / 0x00000000000000000000000000000002|'b2'; "
     "0x00000000000000000000000000000003|'C3'"},

    // ---- predicates and operators ----
    {"OR, AND, NOT and every comparison",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Amount = 100 OR\nT1._Amount <> 100 "
      u"AND T1._Amount < 10.5 AND T1._Amount <= 2.25 AND T1._Amount >= 2.25 AND NOT "
      u"T1._Amount > 2.25 ORDER BY T1._Code"},
     "'b2'; 'C3'"},
    {"IN with a line feed after every 8th comma, NOT IN",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_N IN (1,2,3,4,5,6,7,8,\n9,10) "
      u"AND T1._Code NOT IN (N'b2',N'c3')",
      u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Code NOT IN (N'a1',N'B2') ORDER BY "
      u"T1._Code"},
     "'A1' / 'C3'"},
    {"IN (SELECT …)",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef IN (SELECT T2._Fld20RRef FROM "
      u"_Document9 T2) ORDER BY T1._Code"},
     "'A1'; 'b2'"},
    {"IS NULL, IS NOT NULL",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef IS NULL",
      u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Fld7_RTRef IS NOT NULL ORDER BY "
      u"T1._Code"},
     "'A1' / 'b2'; 'C3'"},
    {"LIKE … ESCAPE, without regard to case",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description LIKE N'%AN%' OR "
      u"T1._Description LIKE N'a_ple' ORDER BY T1._Code",
      u"SELECT T._Description f_1 FROM _Reference6 T WHERE T._Description LIKE N'ЯБЛ%'",
      u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description LIKE N'%!%' ESCAPE N'!'"},
     "'A1'; 'b2' / 'яблоко' / "},
    {"CASE WHEN … THEN … ELSE … END",
     {u"SELECT\nT1._Code f_1,\nCASE\nWHEN T1._Fld7_TYPE = 0x03\nTHEN T1._Fld7_N\nELSE "
      u"CAST(0 AS NUMERIC(10,0))\nEND f_2\nFROM\n_Reference5 T1\nORDER BY\nT1._Code"},
     "'A1'|5; 'b2'|0; 'C3'|0"},
    {"arithmetic and unary minus, parenthesised by precedence",
     {u"SELECT T1._Amount - (T1._Amount - 1) a, (T1._Amount + 1) * 2 b, T1._Amount / (2 * 5) c, "
      u"- T1._Amount d, T1._Amount - 1 - 1 e FROM _Reference5 T1 WHERE T1._Code = N'A1'"},
     "1|23|1.05|-10.5|8.5"},
    {"+ on binaries: MIN over table number and id",
     {u"SELECT\nSUBSTRING(MIN(T1._Fld7_RTRef + T1._Fld7_RRRef), 1, 4) f_1,\n"
      u"SUBSTRING(MIN(T1._Fld7_RTRef + T1._Fld7_RRRef), 5, 16) f_2\nFROM\n_Reference5 T1"},
     "0x00000007|0x000000000000000000000000000000FF"},
    {"SUBSTRING of a string",
     {u"SELECT SUBSTRING(T1._Description, 2, 3) f_1 FROM _Reference5 T1 "
      u"WHERE T1._Code = N'a1'"},
     "'ppl'"},

    // ---- functions ----
    {"DATEPART of every part, WEEKDAY from Monday = 1",
     {u"SELECT DATEPART(YEAR, T1._Date) a, DATEPART(QUARTER, T1._Date) b, DATEPART(MONTH, "
      u"T1._Date) c, DATEPART(DAYOFYEAR, T1._Date) d, DATEPART(DAY, T1._Date) e, DATEPART(WEEK, "
      u"T1._Date) f, DATEPART(WEEKDAY, T1._Date) g, DATEPART(HOUR, T1._Date) h, "
      u"DATEPART(MINUTE, T1._Date) i, DATEPART(SECOND, T1._Date) j FROM _Reference5 T1 ORDER BY "
      u"T1._Date"},
     "2003|4|12|365|31|53|3|23|59|59; 2004|1|2|60|29|9|7|10|20|30; 2005|1|1|3|3|2|1|0|0|0"},
    {"DATEADD of every part",
     {u"SELECT DATEADD(YEAR, 1, {ts '2004-02-29 00:00:00'}) a, DATEADD(QUARTER, -1, "
      u"{ts '2004-05-31 12:00:00'}) b, DATEADD(MONTH, 1, {ts '2004-01-31 00:00:00'}) c, "
      u"DATEADD(WEEK, 2, {ts '2004-12-25 00:00:00'}) d, DATEADD(DAY, -1, {ts '2005-03-01 "
      u"00:00:00'}) e, DATEADD(HOUR, 25, {ts '2004-12-31 00:00:00'}) f, DATEADD(MINUTE, -1, "
      u"{ts '2005-01-01 00:00:00'}) g, DATEADD(SECOND, 86399, {ts '2004-12-31 00:00:00'}) h"},
     "2005-02-28 00:00:00|2004-02-29 12:00:00|2004-02-29 00:00:00|2005-01-08 00:00:00|"
     "2005-02-28 00:00:00|2005-01-01 01:00:00|2004-12-31 23:59:00|2004-12-31 23:59:59"},
    {"MAKEDATE lowered to DATEADD chains from 20000101000000",
     {u"SELECT DATEADD(SECOND, 5, DATEADD(MINUTE, 4, DATEADD(HOUR, 3, DATEADD(DAY, 29 - 1, "
      u"DATEADD(MONTH, 2 - 1, DATEADD(YEAR, T1._Fld7_N + 1999 - 2000, "
      u"{ts '2000-01-01 00:00:00'})))))) f_1 FROM _Reference5 T1 WHERE T1._Code = N'A1'"},
     "2004-02-29 03:04:05"},
    {"FLOOR",
     {u"SELECT FLOOR(T1._Amount / 4) f_1, FLOOR(- T1._Amount) f_2 FROM _Reference5 T1 "
      u"ORDER BY T1._Amount"},
     "0|-3; 2|-11; 25|-100"},
    {"SUM, AVG, MIN, MAX",
     {u"SELECT SUM(T1._Amount) a, AVG(T1._Amount) b, MIN(T1._Amount) c, MAX(T1._Amount) d, "
      u"MIN(T1._Code) e, MAX(T1._Date) f FROM _Reference5 T1"},
     "112.75|37.58333333333333333333|2.25|100|'A1'|2005-01-03 00:00:00"},
    {"COUNT(*), COUNT(x), COUNT(DISTINCT x)",
     {u"SELECT COUNT(*) a, COUNT(T1._Fld7_RTRef) b, COUNT(DISTINCT T1._Fld7_TYPE) c FROM "
      u"_Reference5 T1"},
     "3|2|2"},
    {"COUNT(DISTINCT CASE … END)",
     {u"SELECT COUNT(DISTINCT CASE WHEN T1._Fld7_TYPE = 0x08 THEN T1._Fld7_RTRef + "
      u"T1._Fld7_RRRef ELSE NULL END) f_1 FROM _Reference5 T1"},
     "2"},
    {"COUNT at a further level counts alias._KeyField",
     {u"SELECT\nCOUNT(Q._KeyField) f_1\nFROM\n(\nSELECT\nT2._KeyField _KeyField\nFROM\n"
      u"_Document9_VT1 T2\nWHERE\nT2._Qty < 2\n) Q"},
     "2"},
    {"CAST to every engine type",
     {u"SELECT CAST(T1._Marked AS LOGICAL) a, CAST(T1._Amount AS NUMERIC(5,1)) b, "
      u"CAST(T1._Fld7_N AS NUMERIC(1,0)) c, CAST(N'20010203040506' AS DATETIME) d, "
      u"CAST(T1._Code AS NCHAR(4)) e, CAST(T1._Amount AS NVARCHAR(10)) f, CAST(T1._Code AS "
      u"NTEXT) g, CAST(T1._IDRRef AS BINARY(2)) h, CAST(T1._Fld7_TYPE AS VARBINARY(4)) i, "
      u"CAST(T1._Fld7_TYPE AS IMAGE) j FROM _Reference5 T1 WHERE T1._Code = N'b2'"},
     "TRUE|2.3|0|2001-02-03 04:05:06|'b2  '|'2.25'|'b2'|0x0000|0x08|0x08"},

    // ---- literals ----
    {"TRUE, FALSE, 0x00, 0x01 and CAST(NULL AS BINARY(1)) as LOGICAL",
     {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Marked = TRUE OR T1._Marked = 0x01",
      u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._Marked = FALSE AND NOT T1._Marked = "
      u"0x01",
      u"SELECT CASE WHEN T1._Amount > 50 THEN TRUE WHEN T1._Amount > 5 THEN 0x00 ELSE "
      u"CAST(NULL AS BINARY(1)) END f_1 FROM _Reference5 T1 ORDER BY T1._Amount"},
     "'b2' / 2 / NULL; FALSE; TRUE"},
    {"N'…' with '' doubling, 0x…, {ts '…'}, numbers, no FROM",
     {u"SELECT N'it''s' a, 0x0A0B b, 1.50 c, -7 d, {ts '2001-01-01 00:00:00'} e"},
     "'it's'|0x0A0B|1.5|-7|2001-01-01 00:00:00"},
    {"typed forms: type codes, table numbers, NULL codes",
     {u"SELECT CASE WHEN T1._Fld7_TYPE = 0x08 THEN T1._Fld7_RTRef ELSE CAST(NULL AS BINARY(4)) "
      u"END f_1, CASE WHEN T1._Fld7_TYPE = 0x08 THEN 0x08 ELSE CAST(NULL AS BINARY(1)) END f_2 "
      u"FROM _Reference5 T1 WHERE T1._Fld7_RTRef = 0x00000009 OR T1._Fld7_TYPE = 0x03 ORDER BY "
      u"T1._Code"},
     "NULL|NULL; 0x00000009|0x08"},
    {"empty values",
     {u"SELECT CAST(0 AS NUMERIC(15,2)) a, N'   ' b, CAST(N'' AS NVARCHAR(5)) c, 0x0000 d, "
      u"0x00000000000000000000000000000000 e",
      u"SELECT COUNT(*) f_1 FROM _Document9 T1 WHERE T1._Fld20RRef <> "
      u"0x00000000000000000000000000000000 AND T1._Number <> N'     '"},
     "0|'   '|''|0x0000|0x00000000000000000000000000000000 / 2"},

    // ---- strings ----
    {"NOCASE comparison and the locale's order",
     {u"SELECT T._Description f_1 FROM _Reference6 T ORDER BY T._Description",
      u"SELECT T._Description f_1 FROM _Reference6 T WHERE T._Description = N'ЯБЛОКО' OR "
      u"T._Description = N'ёж'",
      u"SELECT T._Description f_1 FROM _Reference6 T WHERE T._Description > N'Я'"},
     // "ё" is "е" with a mark: it orders by the letters that follow first, as the locale does.
     "'апельсин'; 'Банан'; 'Ёж'; 'ель'; 'яблоко' / 'яблоко'; 'Ёж' / 'яблоко'"},
};

// googletest builds a new fixture object for each TEST_F, so every test starts with its own
// directory and with the file counter at 0. Tests share no database; only the read-only cases
// inside one test do.
class SqlFormsTest : public ::testing::Test {
protected:
    // Builds a complete database in a new file and hands the caller a counted pointer to it. Each
    // call repeats the whole setup, so the result is the same starting state however many
    // statements ran on earlier databases.
    core::InterfacePtr<IDatabase> freshDatabase() {
        // The counter is raised before use, giving forms1.z7d, forms2.z7d and so on. Distinct
        // names matter because the shared database can still be open when a writing case asks for
        // another.
        auto db = create_file(dir.file("forms" + std::to_string(++files) + ".z7d"));
        for (auto t : kTables) make_table(db.get(), t);
        // The fill uses the engine's own INSERT … SELECT … UNION ALL, so it relies on forms that
        // are under test as well. The counts returned are dropped, but a refused statement throws,
        // and the test stops before it compares anything.
        for (auto f : kFormsFill) run_form(db.get(), f, {});
        return db;
    }
    // Whether a case changes the file, and so needs one of its own.
    static bool writes(const FormCase& c) {
        // One writing step is enough to give the whole case its own file, as its other steps have
        // to see that change.
        for (std::u16string_view step : c.steps) {
            // A plain search for upper-case words anywhere in the text, which errs on the side of
            // a new file: a match inside a literal would cost only time. INTO also catches SELECT
            // … INTO #table, which starts with SELECT but leaves a table behind. A new kind of
            // writing statement needs its word here, or its changes would reach the cases that
            // follow on the shared file.
            for (auto word : {u"INSERT", u"UPDATE", u"DELETE", u"INTO", u"DROP"}) {
                if (step.find(word) != std::u16string_view::npos) return true;
            }
        }
        return false;
    }
    // /dev/shm is memory-backed on Linux, which keeps the many fresh files quick. The tests hold
    // their databases in local variables, so these are released before the fixture, and with it
    // the directory, is destroyed.
    TempDir dir{"/dev/shm"};
    // Number of the last file made by this fixture object; freshDatabase is its only user.
    int files = 0;
};

// Runs kForms from top to bottom and reports each mismatch by its label. Failures are recorded
// without ending the test, so one run shows every form that is broken.
TEST_F(SqlFormsTest, EveryFormGivesTheExpectedRows) {
    // Serves all cases that only read, which saves building a database for each of them. Its rows
    // must stay as the fill left them.
    auto shared = freshDatabase();
    for (const auto& c : kForms) {
        // A writing case gets a file of its own. The UPDATE with a join, for example, turns the
        // sums 30.1 and 5 into 31.6 and 8, and later cases reading _Document9 would see those.
        // This line stands outside the try, so a failing setup ends the test and isn't blamed on
        // one form.
        auto db = writes(c) ? freshDatabase() : shared;
        std::string got;
        try {
            // All steps of a case run on the same database, each seeing what the earlier ones did.
            // The key table case needs this: two keys go into #K5TmpTable, the DELETE removes
            // those two references, DROP TABLE gives 0, and filling the table again gives 1,
            // because only C3 is left.
            for (size_t i = 0; i < c.steps.size(); ++i) {
                // The separator goes before every step but the first, whether or not the step
                // gives rows, so an empty result still keeps its place.
                if (i) got += " / ";
                got += run_form(db.get(), c.steps[i], {});
            }
        } catch (const core::Exception& e) {
            // The rows gathered so far are dropped, as comparing them would only add a second
            // failure for the same cause. The loop then goes on with the next case.
            ADD_FAILURE() << c.form << ": " << e.what();
            continue;
        }
        EXPECT_EQ(got, c.rows) << c.form;
    }
}

// Values reach the statement through "?" in the order of the vector. The test covers bytes from a
// stream, integers in one and two words, a text that would change the query if it were pasted in,
// and a value that is missing.
TEST_F(SqlFormsTest, ParametersAreBoundNeverSpliced) {
    auto db = freshDatabase();
    auto key = core::create_memory_file();
    // The 16 bytes in stored order, the last one 2, equal the literal
    // 0x00000000000000000000000000000002, which is the id of banana with code b2.
    const char id[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    key->write(id, 16);
    Parameter bytes;
    // key stays in scope to the end of the test, so the stream is alive whenever a statement reads
    // it. The same holds for text further down.
    bytes.stream = key.get();
    Parameter hundred;
    hundred.word1 = 100;
    // Each placeholder accounts for one row: the id finds b2 and the amount 100 finds C3. Swapped
    // or misread parameters would lose at least one of them.
    EXPECT_EQ(run_form(db.get(),
                       u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._IDRRef = ? OR T1._Amount = ? "
                       u"ORDER BY T1._Code",
                       {bytes, hundred}),
              "'b2'; 'C3'");
    // A value that reads like SQL is only a value.
    auto text = core::create_memory_file();
    const char hostile[] = "x' OR 1=1 --";
    // The size leaves out the terminating zero, so exactly the 12 visible characters are bound.
    text->write(hostile, sizeof hostile - 1);
    Parameter evil;
    evil.stream = text.get();
    // Pasted into the text, the OR 1=1 could make the condition true for all three references.
    // Bound as bytes it equals no id, so the count is 0.
    EXPECT_EQ(run_form(db.get(), u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._IDRRef = ?", {evil}), "0");
    // Two words make one 64-bit integer, the first word low.
    Parameter big;
    // Low word 0 and high word 1 make 4294967296. The scaled amounts are 1050000000, 225000000 and
    // 10000000000, so two lie below it. With the words swapped the limit would be 1, and with the
    // high word ignored 0; either way the count would be 0.
    big.word1 = 0;
    big.word2 = 1;
    EXPECT_EQ(run_form(db.get(), u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._Amount * 100000000 < ?", {big}),
              "2");
    // The statement has two placeholders and the vector one value. error_code gives -1 when the
    // call raises nothing, so any other result means that the statement was refused.
    EXPECT_NE(error_code([&] { run_form(db.get(), u"SELECT ? f_1, ? f_2", {big}); }), -1)
        << "a missing parameter is an error";
}

// "?N" names parameter N: a value used at several places is bound once, and "?" takes the number
// after the highest so far. A string is bound as a string (a cast to a varying string types it),
// its quotes and SQL words only characters.
TEST_F(SqlFormsTest, NumberedParametersAndStringsAreBound) {
    auto db = freshDatabase();
    // Parameter::text holds the address of a string, not its characters, so both strings must
    // outlive every statement in the table below.
    const core::wstring banana = u"banana", hostile = u"x' OR 1=1 --";
    Parameter one;
    one.word1 = 1;
    Parameter two;
    two.word1 = 2;
    Parameter fruit;
    fruit.text = &banana;
    Parameter evil;
    evil.text = &hostile;
    // A row of the table in this test: the statement, the values for its placeholders and the
    // expected text.
    struct Case {
        const char16_t* text;
        std::vector<Parameter> params;
        const char* rows;  // null: refused
    };
    // In the first case ?2 and ?1 are seen before the bare "?", which so becomes number 3 and
    // takes the third value, 1; the last ?2 reads the second value again. In the next case CAST(?)
    // is number 1 and ?1 reuses it, so a single value serves both; "banana" matches the
    // description of b2 and no code. The cast lengths 6 and 12 are just the lengths of the two
    // strings, so nothing is cut off.
    const Case cases[] = {
        {u"SELECT ?2 f_1, ?1 f_2, ? f_3, ?2 f_4", {one, two, one}, "'2'|'1'|'1'|'2'"},
        {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Description = CAST(? AS NVARCHAR(6)) OR "
         u"T1._Code = ?1 ORDER BY T1._Code",
         {fruit},
         "'b2'"},
        {u"SELECT COUNT(*) f_1 FROM _Reference5 T1 WHERE T1._Description = CAST(? AS NVARCHAR(12))", {evil}, "0"},
        {u"SELECT CAST(? AS NVARCHAR(12)) f_1", {evil}, "'x' OR 1=1 --'"},
        {u"SELECT ?2 f_1", {one}, nullptr},      // a parameter that is not given
        {u"SELECT ?0 f_1", {one}, nullptr},      // numbers start at 1
        {u"SELECT ?32767 f_1", {one}, nullptr},  // past SQLite's highest number
        {u"SELECT ?1x f_1", {one}, nullptr},
    };
    for (const Case& c : cases) {
        // Adds the statement's text to every failure reported in this pass of the loop, as the
        // cases have no label of their own.
        SCOPED_TRACE(core::to_utf8(c.text));
        if (c.rows) {
            EXPECT_EQ(run_form(db.get(), c.text, c.params), c.rows);
            // Leaves the pass here, since the check below is meant for the refused statements
            // alone.
            continue;
        }
        EXPECT_NE(error_code([&] { run_form(db.get(), c.text, c.params); }), -1);
    }
}

// Reads one row through a binder that asks for other kinds than the columns have: the count as a
// 32-bit integer, the amount as a string and the logical as a number.
TEST_F(SqlFormsTest, ResultsAreReadInTheCallersKinds) {
    auto db = freshDatabase();
    core::InterfacePtr<ITable> result;
    db->execute(result,
                u"SELECT COUNT(*) n, T1._Amount a, T1._Marked m FROM _Reference5 T1 WHERE "
                u"T1._Code = N'b2' GROUP BY T1._Amount, T1._Marked",
                {});
    // Starting values that differ from the expected ones, so a binder that isn't called can't pass
    // for a correct read.
    int32_t count = 0;
    core::wstring amount;
    Numeric marked;
    // The binder captures the three variables by reference and writes into them, so they must live
    // as long as the cursor can call it. Columns are numbered from 0 in the order of the SELECT
    // list. No null flag is asked for, as none of the three values is NULL in this row.
    auto binder = row_binder([&](IRecordExchange* x, bool) {
        x->int32(0, count, nullptr);
        x->string(1, amount, nullptr);
        x->numeric(2, marked, nullptr);
    });
    core::InterfacePtr<ICursor> cursor;
    result->openCursor(cursor);
    // Set before first(), because moving to a row is what delivers its values to the binder.
    cursor->setBinder(binder.get());
    // An ASSERT and not an EXPECT: without a row, the checks below would only compare the starting
    // values.
    ASSERT_TRUE(cursor->first());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(amount, u"2.25");
    // TRUE read as a number is 1. This differs from the text that run_form gives for a logical,
    // which is the word TRUE.
    EXPECT_EQ(core::to_utf8(marked.toText()), "1");
    // The WHERE leaves only b2, and so a single group; a second row would mean that the grouping
    // or the filter went wrong.
    EXPECT_FALSE(cursor->next());
}

// Each refusal has to be a DatabaseException8 with the code error_bad_definition and a message
// that names the offending part, so that the writer of the query can find it.
TEST_F(SqlFormsTest, FormsTheEngineDoesNotRunFailNamingThem) {
    // All statements run on this one database, so the count at the end covers them together.
    // _Reference6 was filled with five words, and 5 shows that the refused DROP TABLE left it
    // whole.
    auto db = freshDatabase();
    struct {
        const char16_t* text;
        // Text that must occur somewhere in the message; the rest of the wording is free to
        // change. For tables that aren't temporary it is the reason, "permanent table", and not
        // the table's name.
        const char* names;
    } cases[] = {
        {u"SELECT T1._Code f_1 FROM _Reference5 T1 WITH(NOLOCK)", "WITH("},
        {u"SELECT LEN(T1._Code) f_1 FROM _Reference5 T1", "LEN"},
        {u"SELECT T1._Code f_1 FROM _Reference5 T1 WHERE T1._Amount BETWEEN 1 AND 2", "BETWEEN"},
        {u"SELECT DATEPART(ERA, T1._Date) f_1 FROM _Reference5 T1", "ERA"},
        {u"SELECT T1._Code f_1 INTO _Permanent FROM _Reference5 T1", "permanent table"},
        {u"DROP TABLE _Reference6", "permanent table"},
        {u"CREATE TABLE x (a NUMERIC(10,0))", "CREATE"},
    };
    for (const auto& c : cases) {
        try {
            run_form(db.get(), c.text, {});
            // Reached only if the statement ran without an exception. The failure is recorded and
            // the loop goes on to the next statement.
            ADD_FAILURE() << "accepted: " << core::to_utf8(c.text);
        } catch (const DatabaseException8& e) {
            EXPECT_EQ(e.code(), error_bad_definition) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
    }
    // Nothing was changed by the refused statements.
    EXPECT_EQ(run_form(db.get(), u"SELECT COUNT(*) f_1 FROM _Reference6 T", {}), "5");
}

}  // namespace
