// Aggregates and functions over storage columns, both dialects side by side.
#include "stmttext/stored_value_aggregates.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_date_converter.h"
#include "infobase/file_date_converter.h"
#include "stmtmodel/sql_text_writer.h"
#include "stored_value_support.h"
#include "utf8_text.h"

namespace korvane {
namespace {

using K = SqlFragmentKind;

using korvane::testing::utf8;

// Lets a test state only the parts of a type it cares about. Length and scale reappear in the
// expected casts: 15 and 2 give NUMERIC(15,2).
SqlTypeComponent component(int32_t kind, int32_t length = 0, int32_t scale = 0, bool varying = false,
                           int32_t refKind = ref_kind_none) {
    return SqlTypeComponent(kind, length, scale, varying, 0, {}, refKind);
}

using korvane::testing::stored_value;

// Holds one set of aggregates per dialect, so a test can give both the same operand and compare
// the texts.
class AggregatesBothDialects : public ::testing::Test {
protected:
    // Declaration order matters: the dialects take raw pointers from the converters and the
    // aggregates are built from the dialects, so the converters must come first and, being
    // destroyed last, outlive their users.
    core::InterfacePtr<IDateConverter> engineDates = core::make_object<FileDateConverter, IDateConverter>();
    core::InterfacePtr<testing::FakeDateConverter> serverDates = testing::FakeDateConverter::create(2000);
    SqlDialect engineDialect{dbms_file_engine, engineDates.get(), 0};
    SqlDialect serverDialect{dbms_sql_server, serverDates.get(), 2000};
    StoredValueAggregates engine{engineDialect};
    StoredValueAggregates server{serverDialect};

    const SqlTypeComponent numeric = component(sql_numeric, 15, 2);
    const SqlTypeComponent text = component(sql_string, 10, 0, true);
    const SqlTypeComponent anyRef = component(sql_ref, 0, 0, false, ref_any);
    const SqlTypeComponent undefined = component(sql_undefined);
};

// In a composite value the type decides before the value does. If a group holds types 0x03 and
// 0x05, MAX of the type column is 0x05, so the string column gives the greatest string and the
// numeric column falls back to its typed default, 0.
TEST_F(AggregatesBothDialects, MinAndMaxPickTheTypeFirst) {
    // The column list starts with the type column when there are several types, then follows the
    // types in order. A reference of any table takes two columns, table number and id.
    const StoredValue ns = stored_value({numeric, text}, {"T._V_T", "T._V_N", "T._V_S"});
    const StoredValue a = stored_value({anyRef}, {"T._R_TRef", "T._R_RRef"});
    const StoredValue n = stored_value({numeric}, {"T._N"});
    // component indexes the operand's types and column its column list, which counts the type
    // column too: the string of ns is component 1 but column 2. The operand is held by reference,
    // so the values above must outlive the table.
    struct Case {
        const char* name;
        SqlFragmentKind m;
        SqlTypeComponent t;
        const StoredValue& operand;
        size_t component;
        int32_t column;
        bool tableNumber;
        const char* expected;
    } cases[] = {
        {"max of composite, numeric column", K::Max, numeric, ns, 0, 1, false,
         "CASE\nWHEN MAX(T._V_T) = 0x03\nTHEN MAX(CASE\nWHEN T._V_T = 0x03\nTHEN T._V_N\nELSE NULL\nEND)\n"
         "ELSE CAST(0 AS NUMERIC(15,2))\nEND"},
        {"max of composite, string column", K::Max, text, ns, 1, 2, false,
         "CASE\nWHEN MAX(T._V_T) = 0x05\nTHEN MAX(CASE\nWHEN T._V_T = 0x05\nTHEN T._V_S\nELSE NULL\nEND)\n"
         "ELSE CAST(N'' AS NVARCHAR(10))\nEND"},
        {"min of any reference, table number", K::Min, anyRef, a, 0, 0, true,
         "SUBSTRING(MIN(T._R_TRef + T._R_RRef), 1, 4)"},
        {"min of any reference, id", K::Min, anyRef, a, 0, 1, false, "SUBSTRING(MIN(T._R_TRef + T._R_RRef), 5, 16)"},
        {"min of one column", K::Min, numeric, n, 0, 0, false, "MIN(T._N)"},
    };
    for (const Case& t : cases) {
        const SqlFragmentRef e = engine.minMaxColumn(t.m, t.t, t.operand, t.component, t.column, t.tableNumber);
        const SqlFragmentRef s = server.minMaxColumn(t.m, t.t, t.operand, t.component, t.column, t.tableNumber);
        EXPECT_EQ(utf8(writeFragment(e)), t.expected) << t.name;
        EXPECT_EQ(utf8(writeFragment(s)), t.expected) << t.name;
    }
    // Table number and id are joined before MIN, so both halves come from the same row; separate
    // minimums could pair one row's table with another's id. Bytes 1 to 4 are then cut out as the
    // table number, and four zero bytes serve when another type wins.
    const StoredValue nra = stored_value({numeric, anyRef}, {"T._V_T", "T._V_N", "T._V_TRef", "T._V_RRef"});
    EXPECT_EQ(utf8(writeFragment(server.minMaxColumn(K::Min, anyRef, nra, 1, 2, true))),
              "CASE\nWHEN MIN(T._V_T) = 0x08\nTHEN SUBSTRING(MIN(CASE\nWHEN T._V_T = 0x08\nTHEN T._V_TRef + T._V_RRef\n"
              "ELSE NULL\nEND), 1, 4)\nELSE 0x00000000\nEND");
}

// Distinct values are counted per type and added up. COUNT skips NULL, so the CASE without a match
// drops rows of other types, and undefined counts as one constant. For undefined, undefined, 3, 3
// and "a" the sum is 1 + 1 + 1 = 3. The server text casts the whole sum once, not its terms.
TEST_F(AggregatesBothDialects, CountDistinctCountsEachType) {
    struct Case {
        const char* name;
        StoredValue x;
        const char* engineText;
        const char* serverText;
    } cases[] = {
        {"one column", stored_value({numeric}, {"T._N"}), "COUNT(DISTINCT T._N)",
         "CAST(COUNT(DISTINCT T._N) AS NUMERIC(10,0))"},
        {"any reference", stored_value({anyRef}, {"T._R_TRef", "T._R_RRef"}), "COUNT(DISTINCT T._R_TRef + T._R_RRef)",
         "CAST(COUNT(DISTINCT T._R_TRef + T._R_RRef) AS NUMERIC(10,0))"},
        {"composite with undefined", stored_value({undefined, numeric, text}, {"T._V_T", "T._V_N", "T._V_S"}),
         "COUNT(DISTINCT CASE\nWHEN T._V_T = 0x01\nTHEN 0x01\nELSE NULL\nEND) + COUNT(DISTINCT CASE\nWHEN T._V_T = "
         "0x03\n"
         "THEN T._V_N\nELSE NULL\nEND) + COUNT(DISTINCT CASE\nWHEN T._V_T = 0x05\nTHEN T._V_S\nELSE NULL\nEND)",
         "CAST(COUNT(DISTINCT CASE\nWHEN T._V_T = 0x01\nTHEN 0x01\nELSE NULL\nEND) + COUNT(DISTINCT CASE\nWHEN T._V_T "
         "= 0x03\n"
         "THEN T._V_N\nELSE NULL\nEND) + COUNT(DISTINCT CASE\nWHEN T._V_T = 0x05\nTHEN T._V_S\nELSE NULL\nEND) AS "
         "NUMERIC(10,0))"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(utf8(writeFragment(engine.countDistinct(t.x))), t.engineText) << t.name;
        EXPECT_EQ(utf8(writeFragment(server.countDistinct(t.x))), t.serverText) << t.name;
    }
}

// Only the server text casts the start and length to INT; the string itself is passed through in
// both.
TEST_F(AggregatesBothDialects, SubstringAndMakeDate) {
    const SqlFragmentRef s = makeTextFragment(K::Column, scope_main, u"T._S");
    EXPECT_EQ(utf8(writeFragment(engine.substring(s, makeLiteral("2"), makeLiteral("3")))), "SUBSTRING(T._S, 2, 3)");
    EXPECT_EQ(utf8(writeFragment(server.substring(s, makeLiteral("2"), makeLiteral("3")))),
              "SUBSTRING(T._S, CAST(2 AS INT), CAST(3 AS INT))");

    // Month and day are reduced by one because the base is already January 1. From 2000-01-01,
    // four years give 2004-01-01, one month 2004-02-01 and 28 days 2004-02-29. Years go innermost
    // and days outermost, so the days are counted within the right month of a leap year.
    const std::vector<SqlFragmentRef> date{makeLiteral("2004"), makeLiteral("2"), makeLiteral("29")};
    EXPECT_EQ(utf8(writeFragment(engine.makeDate(date))),
              "DATEADD(DAY, 29 - 1, DATEADD(MONTH, 2 - 1, DATEADD(YEAR, 2004 - 2000, {ts '2000-01-01 00:00:00'})))");
    // The server's base literal is shifted by the converter's 2000 years, while the year
    // difference is still taken from 2000. The result is thus a stored date in 4004.
    EXPECT_EQ(utf8(writeFragment(server.makeDate(date))),
              "DATEADD(DAY, 29 - 1, DATEADD(MONTH, 2 - 1, DATEADD(YEAR, 2004 - 2000, "
              "CONVERT(DATETIME, '4000-01-01 00:00:00', 120))))");
    // Hours, minutes and seconds are added without the minus one, since they start at zero, and
    // wrap around the finished date.
    const std::vector<SqlFragmentRef> time{makeLiteral("2004"), makeLiteral("2"), makeLiteral("29"),
                                           makeLiteral("13"),   makeLiteral("5"), makeLiteral("9")};
    EXPECT_EQ(utf8(writeFragment(engine.makeDate(time))),
              "DATEADD(SECOND, 9, DATEADD(MINUTE, 5, DATEADD(HOUR, 13, DATEADD(DAY, 29 - 1, DATEADD(MONTH, 2 - 1, "
              "DATEADD(YEAR, 2004 - 2000, {ts '2000-01-01 00:00:00'}))))))");
}

}  // namespace
}  // namespace korvane
