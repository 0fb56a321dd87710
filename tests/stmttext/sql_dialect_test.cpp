// Dialect texts side by side (file engine | SQL Server): column types, typed literals, constants,
// empty values, casts, DATEPART with the year offset, and lock hints.
#include "stmttext/sql_dialect.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_date_converter.h"
#include "infobase/file_date_converter.h"
#include "schema/database_exception.h"
#include "stmtmodel/sql_fragment.h"
#include "stmtmodel/sql_text_writer.h"
#include "stmttext/column_type_text.h"
#include "utf8_text.h"

namespace korvane {
namespace {

using K = SqlFragmentKind;

using korvane::testing::utf8;

// The second and third constructor arguments carry precision and scale for a numeric component;
// string() and binary() below use the second one for the length. A precision of 0 is allowed and
// comes out as NUMERIC(1,0).
SqlTypeComponent dialectNumeric(int32_t p, int32_t s) { return SqlTypeComponent(sql_numeric, p, s, false, 0, {}, 0); }
// Length 0 means unlimited text: the column is NTEXT whatever the varying flag says. For a
// positive length the flag chooses between NVARCHAR(n) and NCHAR(n).
SqlTypeComponent string(int32_t n, bool varying) { return SqlTypeComponent(sql_string, n, 0, varying, 0, {}, 0); }
// Follows the same rule as string(): length 0 gives IMAGE, a positive length gives VARBINARY(n) or
// BINARY(n) by the varying flag.
SqlTypeComponent binary(int32_t n, bool varying) { return SqlTypeComponent(sql_binary, n, 0, varying, 0, {}, 0); }
// For kinds whose column text depends on neither length nor precision, and for the two kinds that
// have no column text at all, sql_undefined and sql_kind_none.
SqlTypeComponent plain(int32_t kind) { return SqlTypeComponent(kind, 0, 0, false, 0, {}, 0); }
// A reference to one table passes its name with ref_table; a reference to any table passes an
// empty name with ref_any. The width of the column does not come from here but from the
// tableNumber flag of the call: 4 bytes for the table number, 16 for the id.
SqlTypeComponent ref(const char16_t* table, int32_t refKind) {
    return SqlTypeComponent(sql_ref, 0, 0, false, 0, table, refKind);
}

// Holds one dialect of each kind so that a test can give both the same input. They differ in the
// DBMS kind, the date converter and the year offset. GoogleTest builds a new fixture for each
// test, so nothing carries over between tests.
class BothDialects : public ::testing::Test {
protected:
    // The dialects below receive raw pointers to the two converters. Members are initialised in
    // the order of declaration and destroyed in reverse, so the converters must stay declared
    // before the dialects.
    core::InterfacePtr<IDateConverter> engineDates = core::make_object<FileDateConverter, IDateConverter>();
    // The year offset is given twice: here it shifts the date literals, and in the server dialect
    // it is subtracted again from DATEPART(YEAR). The two numbers must agree, or a date written as
    // a literal would read back with another year.
    core::InterfacePtr<testing::FakeDateConverter> serverDates = testing::FakeDateConverter::create(2000);
    SqlDialect engine{dbms_file_engine, engineDates.get(), 0};
    SqlDialect server{dbms_sql_server, serverDates.get(), 2000};

    // Each call starts with an empty string, so the result holds the text of this one literal. The
    // conversion to UTF-8 lets it be compared with plain char literals and printed by GoogleTest.
    std::string literal(const SqlDialect& d, const char16_t* value, int32_t kind) {
        core::wstring out;
        d.writeTypedLiteral(value, kind, out);
        return utf8(out);
    }
};

// The dialects part only on the boolean, which is LOGICAL in the file engine and BINARY(1) on SQL
// Server. The undefined kind and the empty kind give an empty text, not an error.
TEST_F(BothDialects, ColumnTypeTexts) {
    struct Case {
        SqlTypeComponent component;
        bool tableNumber;
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {dialectNumeric(0, 0), false, "NUMERIC(1,0)", "NUMERIC(1,0)"},
        {dialectNumeric(15, 2), false, "NUMERIC(15,2)", "NUMERIC(15,2)"},
        {dialectNumeric(38, 10), false, "NUMERIC(38,10)", "NUMERIC(38,10)"},
        {string(0, false), false, "NTEXT", "NTEXT"},
        {string(0, true), false, "NTEXT", "NTEXT"},
        {string(10, true), false, "NVARCHAR(10)", "NVARCHAR(10)"},
        {string(10, false), false, "NCHAR(10)", "NCHAR(10)"},
        {binary(0, false), false, "IMAGE", "IMAGE"},
        {binary(7, true), false, "VARBINARY(7)", "VARBINARY(7)"},
        {binary(7, false), false, "BINARY(7)", "BINARY(7)"},
        {plain(sql_boolean), false, "LOGICAL", "BINARY(1)"},
        {plain(sql_datetime), false, "DATETIME", "DATETIME"},
        {plain(sql_rowversion), false, "BINARY(8)", "BINARY(8)"},
        {ref(u"Goods", ref_table), false, "BINARY(16)", "BINARY(16)"},
        {ref(u"", ref_any), true, "BINARY(4)", "BINARY(4)"},
        {plain(sql_undefined), false, "", ""},
        {plain(sql_kind_none), false, "", ""},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(utf8(engine.columnTypeText(t.component, t.tableNumber)), t.engineText) << t.engineText;
        EXPECT_EQ(utf8(server.columnTypeText(t.component, t.tableNumber)), t.serverText) << t.serverText;
    }
    // The free function takes the DBMS kind as a number. For 7 it returns an empty text even for a
    // boolean, a type that has a text in both dialects.
    EXPECT_EQ(utf8(columnTypeText(plain(sql_boolean), false, 7)), "");
}

// A boolean is decided by a value of exactly one character: "1" is true, "0" is false, another
// single character such as "2" is NULL, while the longer "10" is written unchanged. SQL Server
// types that NULL as BINARY(1), its boolean column type. An empty binary or reference value
// becomes NULL, but an empty string stays N''. The date is read as fourteen digits, year to
// second; 2004 + 2000 gives 4004, also a leap year, so 29 February stays valid.
TEST_F(BothDialects, TypedLiterals) {
    struct Case {
        const char16_t* value;
        int32_t kind;
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {u"a'b", sql_string, "N'a''b'", "N'a''b'"},
        {u"", sql_string, "N''", "N''"},
        {u"Молоко", sql_string, "N'Молоко'", "N'Молоко'"},
        {u"1", sql_boolean, "TRUE", "0x01"},
        {u"0", sql_boolean, "FALSE", "0x00"},
        {u"2", sql_boolean, "NULL", "CAST(NULL AS BINARY(1))"},
        {u"10", sql_boolean, "10", "10"},
        {u"-12.50", sql_numeric, "-12.50", "-12.50"},
        {u"20040229133005", sql_datetime, "{ts '2004-02-29 13:30:05'}",
         "CONVERT(DATETIME, '4004-02-29 13:30:05', 120)"},
        {u"0x00FF", sql_binary, "0x00FF", "0x00FF"},
        {u"", sql_binary, "NULL", "NULL"},
        {u"", sql_ref, "NULL", "NULL"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(literal(engine, t.value, t.kind), t.engineText) << t.engineText;
        EXPECT_EQ(literal(server, t.value, t.kind), t.serverText) << t.serverText;
    }
}

// A NUMERIC value text (a number token's text) is written as it is, in both dialects; a DATETIME
// value text goes to the date converter as it is.
TEST_F(BothDialects, NumberAndDateTextsAreWrittenAsTheyAre) {
    // The text 1.2.3 is no number and still comes out unchanged, and .5 gets no leading zero.
    // Valid number text is therefore the caller's duty.
    for (const char16_t* text : {u".5", u"-0.25", u"12", u"1.2.3"}) {
        EXPECT_EQ(literal(engine, text, sql_numeric), utf8(text));
        EXPECT_EQ(literal(server, text, sql_numeric), utf8(text));
    }
    // Year 1 plus the offset of 2000 gives 2001. Without the shift the date could not be stored,
    // as DATETIME on SQL Server begins with the year 1753.
    EXPECT_EQ(literal(server, u"00010101000000", sql_datetime), "CONVERT(DATETIME, '2001-01-01 00:00:00', 120)");
}

// Unlike a typed literal, a numeric constant is cast on SQL Server to the precision and scale of
// its component, while the file engine takes the bare number. Strings and booleans are the same as
// their typed literals.
TEST_F(BothDialects, ConstantValueColumns) {
    struct Case {
        const char16_t* value;
        SqlTypeComponent component;
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {u"5", dialectNumeric(10, 0), "5", "CAST(5 AS NUMERIC(10,0))"},
        {u"-3", dialectNumeric(1, 0), "-3", "CAST(-3 AS NUMERIC(1,0))"},
        {u"a'b", string(3, false), "N'a''b'", "N'a''b'"},
        {u"1", plain(sql_boolean), "TRUE", "0x01"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(utf8(writeFragment(engine.constantValueFragment(t.value, t.component))), t.engineText);
        EXPECT_EQ(utf8(writeFragment(server.constantValueFragment(t.value, t.component))), t.serverText);
    }
    // A negative constant subtracted: no comment opener on either side.
    const SqlFragmentRef a = makeTextFragment(K::Column, scope_main, u"T.a");
    // Two adjacent minus signs start a comment in SQL and would cut off the rest of the line. The
    // space the writer puts after the operator keeps them apart.
    EXPECT_EQ(
        utf8(writeFragment(makeFragment(K::Subtract, {a, engine.constantValueFragment(u"-3", dialectNumeric(1, 0))}))),
        "T.a - -3");
    EXPECT_EQ(
        utf8(writeFragment(makeFragment(K::Subtract, {a, server.constantValueFragment(u"-3", dialectNumeric(1, 0))}))),
        "T.a - CAST(-3 AS NUMERIC(1,0))");
}

// A fixed-length value is filled to its full length: three spaces for NCHAR(3), two zero bytes for
// BINARY(2). Varying and unlimited strings, varying binaries and numbers have no such form and get
// their type through a CAST. References are zero bytes, 32 hex digits for the id and 8 for the
// table number. The empty date is 1 January of year 1, shifted on SQL Server like other dates.
TEST_F(BothDialects, EmptyValues) {
    struct Case {
        SqlTypeComponent component;
        bool tableNumber;
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {dialectNumeric(15, 2), false, "CAST(0 AS NUMERIC(15,2))", "CAST(0 AS NUMERIC(15,2))"},
        {string(50, true), false, "CAST(N'' AS NVARCHAR(50))", "CAST(N'' AS NVARCHAR(50))"},
        {string(0, false), false, "CAST(N'' AS NTEXT)", "CAST(N'' AS NTEXT)"},
        {string(3, false), false, "N'   '", "N'   '"},
        {binary(2, false), false, "0x0000", "0x0000"},
        {binary(2, true), false, "CAST(0x AS VARBINARY(2))", "CAST(0x AS VARBINARY(2))"},
        {plain(sql_boolean), false, "FALSE", "0x00"},
        {plain(sql_datetime), false, "{ts '0001-01-01 00:00:00'}", "CONVERT(DATETIME, '2001-01-01 00:00:00', 120)"},
        {ref(u"Goods", ref_table), false, "0x00000000000000000000000000000000", "0x00000000000000000000000000000000"},
        {ref(u"", ref_any), true, "0x00000000", "0x00000000"},
        {plain(sql_rowversion), false, "NULL", "NULL"},
        {plain(sql_undefined), false, "NULL", "NULL"},
    };
    for (const Case& t : cases) {
        const SqlFragmentRef e = engine.emptyValueFragment(t.component, t.tableNumber);
        EXPECT_EQ(utf8(writeFragment(e)), t.engineText) << t.engineText;
        EXPECT_EQ(utf8(writeFragment(server.emptyValueFragment(t.component, t.tableNumber))), t.serverText);
        // An empty value reads no source, so its scope is constant in each row, including those
        // that give NULL.
        EXPECT_EQ(e->scope(), scope_constant);
    }
}

TEST_F(BothDialects, CastToComponent) {
    const SqlFragmentRef x = makeTextFragment(K::Column, scope_further, u"L2._Name_S");
    const SqlFragmentRef same = server.castToComponent(string(10, false), string(10, false), false, x);
    // Equal types need no conversion: the very same fragment comes back, hence the comparison of
    // pointers and not of texts.
    EXPECT_EQ(same.get(), x.get());
    // A difference in the varying flag alone is enough to require a CAST, even with equal lengths.
    const SqlFragmentRef varying = server.castToComponent(string(10, false), string(10, true), false, x);
    EXPECT_EQ(utf8(writeFragment(varying)), "CAST(L2._Name_S AS NVARCHAR(10))");
    // The cast takes over the scope of its operand, so wrapping a column does not hide which query
    // level it belongs to.
    EXPECT_EQ(varying->scope(), scope_further);
    // The shortcut for equal types does not apply to sql_kind_none: both sides are the same here,
    // yet a new fragment is built.
    const SqlFragmentRef fromNull = engine.castToComponent(plain(sql_kind_none), plain(sql_kind_none), false, x);
    EXPECT_NE(fromNull.get(), x.get());
    EXPECT_EQ(utf8(writeFragment(engine.castToComponent(plain(sql_boolean), dialectNumeric(5, 0), false, x))),
              "CAST(L2._Name_S AS NUMERIC(5,0))");
    EXPECT_EQ(utf8(writeFragment(engine.castToComponent(plain(sql_kind_none), plain(sql_boolean), false, x))),
              "CAST(L2._Name_S AS LOGICAL)");
    EXPECT_EQ(utf8(writeFragment(server.castToComponent(plain(sql_kind_none), plain(sql_boolean), false, x))),
              "CAST(L2._Name_S AS BINARY(1))");
}

TEST_F(BothDialects, CountAndDatePart) {
    const SqlFragmentRef d = makeTextFragment(K::Column, scope_main, u"T._D");
    const SqlFragmentRef count = makeFragment(K::CountAll, std::vector<SqlFragmentRef>{});
    // Each row holds a function that builds its fragment from a dialect, so one row serves both.
    // The lambdas capture nothing and therefore convert to the plain function pointer; each uses
    // either the date or the count and ignores the other.
    struct Case {
        SqlFragmentRef (*build)(const SqlDialect&, const SqlFragmentRef&, const SqlFragmentRef&);
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {[](const SqlDialect& s, const SqlFragmentRef& date, const SqlFragmentRef&) {
             // On SQL Server a stored year of 4004 reads as 4004 - 2000 = 2004. The other parts
             // are not affected by the shift and get only the cast to NUMERIC(10,0).
             return s.datePartFragment(makeLiteral("YEAR"), date);
         },
         "DATEPART(YEAR, T._D)", "CAST(DATEPART(YEAR, T._D) - 2000 AS NUMERIC(10,0))"},
        {[](const SqlDialect& s, const SqlFragmentRef& date, const SqlFragmentRef&) {
             return s.datePartFragment(makeLiteral("MONTH"), date);
         },
         "DATEPART(MONTH, T._D)", "CAST(DATEPART(MONTH, T._D) AS NUMERIC(10,0))"},
        {[](const SqlDialect& s, const SqlFragmentRef& date, const SqlFragmentRef&) {
             // Only the exact upper-case YEAR is shifted.
             return s.datePartFragment(makeLiteral("year"), date);
         },
         "DATEPART(year, T._D)", "CAST(DATEPART(year, T._D) AS NUMERIC(10,0))"},
        {[](const SqlDialect& s, const SqlFragmentRef&, const SqlFragmentRef& c) { return s.countResult(c); },
         "COUNT(*)", "CAST(COUNT(*) AS NUMERIC(10,0))"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(utf8(writeFragment(t.build(engine, d, count))), t.engineText);
        EXPECT_EQ(utf8(writeFragment(t.build(server, d, count))), t.serverText);
    }
    // The offset is written with its own sign, and the space again keeps the two minus signs from
    // opening a comment. A date part is built without the converter, so a null one is enough.
    const SqlDialect negative(dbms_sql_server, nullptr, -300);
    EXPECT_EQ(utf8(writeFragment(negative.datePartFragment(makeLiteral("YEAR"), d))),
              "CAST(DATEPART(YEAR, T._D) - -300 AS NUMERIC(10,0))");
}

// A first field of 0 gives NOLOCK whatever the flags are. Otherwise the second field chooses
// REPEATABLEREAD when true and SERIALIZABLE when false, and the third adds UPDLOCK. Each hint
// starts with a space so that it can directly follow a table name.
TEST_F(BothDialects, LockHints) {
    struct Case {
        LockHintQuery query;
        const char* serverText;
    } cases[] = {
        {{0, true, true}, " WITH(NOLOCK)"},
        {{0, false, false}, " WITH(NOLOCK)"},
        {{1, true, true}, " WITH(REPEATABLEREAD, UPDLOCK)"},
        {{2, true, false}, " WITH(REPEATABLEREAD)"},
        {{1, false, false}, " WITH(SERIALIZABLE)"},
        {{1, false, true}, " WITH(SERIALIZABLE, UPDLOCK)"},
    };
    for (const Case& t : cases) {
        // The file engine has no table hints, so its text is empty for each query in the table.
        EXPECT_EQ(utf8(engine.tableLockHint(t.query)), "");
        EXPECT_EQ(utf8(server.tableLockHint(t.query)), t.serverText);
    }
}

}  // namespace
}  // namespace korvane
