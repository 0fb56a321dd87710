// Definition texts: every accepted form, the canonical text, and the refusals.
#include "platform/engine/definition.h"

#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace lodrix {
namespace {

// Runs definition texts through the parser and printer and compares text, fields or error codes.
// Accepted texts must print in one canonical spelling, and refused ones must raise
// error_bad_definition, which test::error_code turns into a plain number (-1 when nothing is
// raised). The long-text test catches the exception itself, because it also compares the message.
// No database is opened and the tests share no state, so they can run in any order.
struct TableCase {
    const char16_t* text;
    // Null marks a text that must be refused; otherwise this is the exact printed form.
    const char16_t* canonical;
};

TEST(TableDefinition, AcceptsEveryFormAndPrintsTheCanonicalText) {
    // Printing puts keywords in capitals but keeps the case of names. NUMERIC(10) gains its scale
    // and becomes NUMERIC(10,0), "null nocase" comes out as NOCASE NULL, and RECORDLOCK OFF
    // disappears because it equals leaving the options out.
    const TableCase cases[] = {
        {u"_Goods (_IDRRef BINARY(16), _Qty NUMERIC(10,2), _N NVARCHAR(50) NOCASE NULL) OPTIONS (RECORDLOCK ON)",
         u"_Goods (_IDRRef BINARY(16), _Qty NUMERIC(10,2), _N NVARCHAR(50) NOCASE NULL) OPTIONS (RECORDLOCK ON)"},
        {u"ActiveUsers (ConnectID Numeric(10), UserID Binary(16), UserName NVarChar(48), UserFullName "
         u"NVarChar(96), Mode Numeric(1), ConnectedAt DateTime, HostName NVarChar(64), AppID NVarChar(64), "
         u"DBMode Numeric(1) Null) OPTIONS(RECORDLOCK ON)",
         u"ActiveUsers (ConnectID NUMERIC(10,0), UserID BINARY(16), UserName NVARCHAR(48), UserFullName "
         u"NVARCHAR(96), Mode NUMERIC(1,0), ConnectedAt DATETIME, HostName NVARCHAR(64), AppID NVARCHAR(64), "
         u"DBMode NUMERIC(1,0) NULL) OPTIONS (RECORDLOCK ON)"},
        {u"OperativeTS (TS DateTime) OPTIONS(RECORDLOCK OFF)", u"OperativeTS (TS DATETIME)"},
        {u"CodeLocks (UUID Binary(16), Code NVarChar(256)) OPTIONS(RECORDLOCK ON)",
         u"CodeLocks (UUID BINARY(16), Code NVARCHAR(256)) OPTIONS (RECORDLOCK ON)"},
        {u"Files1(FileName NVarChar(128), Creation DateTime, Modified DateTime, Attributes Numeric(5), "
         u"DataSize Numeric(10), BinaryData image)",
         u"Files1 (FileName NVARCHAR(128), Creation DATETIME, Modified DATETIME, Attributes NUMERIC(5,0), "
         u"DataSize NUMERIC(10,0), BinaryData IMAGE)"},
        {u"DBSchema (SerializedData image)", u"DBSchema (SerializedData IMAGE)"},
        {u"t (a LOGICAL, b NUMERIC(0,0), c NCHAR(3) NOCASE, d NTEXT NOCASE, e VARBINARY(7), f IMAGE NULL, "
         u"g ROWVERSION, h NUMERIC(38,10))",
         u"t (a LOGICAL, b NUMERIC(0,0), c NCHAR(3) NOCASE, d NTEXT NOCASE, e VARBINARY(7), f IMAGE NULL, "
         u"g ROWVERSION, h NUMERIC(38,10))"},
        {u"  t\t(\na logical null nocase_is_not_here_but_a_typo_free NUMERIC(3))", nullptr},
        {u"t (a nchar(2) null nocase)", u"t (a NCHAR(2) NOCASE NULL)"},
        {u"#tmp (a NUMERIC(5,2)) options ( recordlock on )", u"#tmp (a NUMERIC(5,2)) OPTIONS (RECORDLOCK ON)"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        if (c.canonical == nullptr) {
            EXPECT_EQ(test::error_code([&] { parse_table_definition(c.text); }), error_bad_definition);
            continue;
        }
        TableDefinition parsed = parse_table_definition(c.text);
        EXPECT_EQ(print_table_definition(parsed), c.canonical);
        // The canonical text must be a fixed point: parsing it and printing again changes nothing.
        EXPECT_EQ(print_table_definition(parse_table_definition(c.canonical)), c.canonical);
    }
}

TEST(TableDefinition, RefusesBadTexts) {
    // Several entries sit just past a limit: precision 39 where 38 is accepted above, scale 6 in 5
    // digits, and a scale of 2 with precision 0 although NUMERIC(0,0) is accepted. Column names
    // that differ only in case count as duplicates. The last number does not fit 32 bits and must
    // be refused, not wrapped.
    const char16_t* bad[] = {
        u"",
        u"t",
        u"t ()",
        u"t (a)",
        u"t (a NUMERIC(39,0))",
        u"t (a NUMERIC(5,6))",
        u"t (a NUMERIC(0,2))",
        u"t (a NVARCHAR(0))",
        u"t (a NVARCHAR)",
        u"t (a BINARY(8001))",
        u"t (a FLOAT)",
        u"t (a LOGICAL NOCASE)",
        u"t (a LOGICAL, A DATETIME)",
        u"t (a LOGICAL) OPTIONS (RECORDLOCK MAYBE)",
        u"t (a LOGICAL) OPTIONS (OTHER ON)",
        u"t (a LOGICAL) trailing",
        u"t; DROP TABLE x (a LOGICAL)",
        u"t\"x (a LOGICAL)",
        u"t (a' LOGICAL)",
        u"t (a LOGICAL,)",
        u"t (a NUMERIC(99999999999))",
    };
    for (const char16_t* text : bad) {
        SCOPED_TRACE(core::to_utf8(text));
        EXPECT_EQ(test::error_code([&] { parse_table_definition(text); }), error_bad_definition);
    }
}

// A failing definition is quoted around where it stopped, never whole (a table of thousands of
// fields made messages of hundreds of kilobytes).
TEST(TableDefinition, AnErrorQuotesTheTextAroundWhereItStopped) {
    std::u16string wide = u"t (a LOGICAL";
    // The list stays unclosed so that each case can add its own ending. The start has 12
    // characters and the 900 columns add 10 * 12 + 90 * 13 + 800 * 14 = 12490, so wide is 12502
    // long.
    for (int i = 0; i < 900; ++i) wide += u", c" + core::ascii_to_wide(std::to_string(i)) + u" LOGICAL";
    std::u16string wider = wide;
    for (int i = 900; i < 1200; ++i) wider += u", c" + core::ascii_to_wide(std::to_string(i)) + u" LOGICAL";
    struct Case {
        std::u16string text;
        std::string message;
    };
    // Positions count from 0, and a quote takes 40 UTF-16 units on each side. An unknown type or a
    // repeated name is reported at its end: c1 begins at 12504, so the position is 12506. Parsing
    // wider stops right after c999, at 12502 + 100 * 14 = 13902. In the last case a space and 38
    // letters leave one unit, which would split the pair.
    const Case cases[] = {
        {u"t (a FLOAT)", "unknown column type at position 10 in \"t (a FLOAT)\""},
        {wide + u", c1 LOGICAL)",
         "a column named twice at position 12506 in \"... LOGICAL, c898 LOGICAL, c899 LOGICAL, c1 LOGICAL)\""},
        {wide + u" FLOAT, more)",
         "expected \")\" after the columns at position 12503 in \"...897 LOGICAL, c898 LOGICAL, c899 LOGICAL "
         "FLOAT, more)\""},
        {wider + u")",
         "too many columns at position 13902 in \"...c997 LOGICAL, c998 LOGICAL, c999 LOGICAL, c1000 LOGICAL, "
         "c1001 LOGICAL, c1002 LO...\""},
        // The quote keeps a character whole where its end falls between the halves of a pair.
        {u"t (a FLOAT " + std::u16string(38, u'x') + u"\U0001F600tail)",
         "unknown column type at position 10 in \"t (a FLOAT " + std::string(38, 'x') + "\U0001F600...\""},
    };
    for (const Case& c : cases) {
        try {
            parse_table_definition(c.text);
            // Without this an accepted text would pass silently, as the checks are in the handler.
            // It records the failure and lets the other cases run.
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseException8& e) {
            EXPECT_EQ(e.code(), error_bad_definition);
            EXPECT_EQ(core::to_utf8(e.text()), c.message);
        }
    }
}

TEST(TableDefinition, ColumnsKeepTheirTypes) {
    TableDefinition t = parse_table_definition(u"t (a Numeric(10,2), b NVarChar(5) NoCase Null, c Binary(4))");
    // Stops the test here on a wrong count, since the lines below index the columns.
    ASSERT_EQ(t.columns.size(), 3u);
    EXPECT_EQ(t.columns[0].kind, kind_numeric);
    EXPECT_EQ(t.columns[0].length, 10);
    EXPECT_EQ(t.columns[0].scale, 2);
    EXPECT_TRUE(t.columns[1].nocase);
    EXPECT_TRUE(t.columns[1].nullable);
    EXPECT_EQ(t.columns[2].kind, kind_binary);
    EXPECT_FALSE(t.recordLock);
}

TEST(IndexDefinition, ParsesAndPrints) {
    // An index definition is parsed from its text alone, so the columns need not exist anywhere.
    // Repeated columns are found regardless of case, and "#" is refused in the name although a
    // table may have it.
    struct Case {
        const char16_t* text;
        const char16_t* canonical;
    } cases[] = {
        {u"CodeLocks(UUID, Code)", u"CodeLocks (UUID, Code)"},
        {u"ByName (FileName)", u"ByName (FileName)"},
        {u"_IDRRefIDX (_IDRRef)", u"_IDRRefIDX (_IDRRef)"},
        {u"i ( a ,b,  c )", u"i (a, b, c)"},
        {u"i (a, A)", nullptr},
        {u"i ()", nullptr},
        {u"#i (a)", nullptr},
        {u"i (a) x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        if (c.canonical == nullptr) {
            EXPECT_EQ(test::error_code([&] { parse_index_definition(c.text); }), error_bad_definition);
            continue;
        }
        EXPECT_EQ(print_index_definition(parse_index_definition(c.text)), c.canonical);
    }
}

// The second argument permits a leading "#", which still needs a name after it. Letters are not
// limited to Latin ones, and the longest name is 128 characters.
TEST(Names, AreLettersDigitsAndUnderscoreWithinTheLimit) {
    EXPECT_TRUE(is_valid_name(u"_Reference12", false));
    EXPECT_TRUE(is_valid_name(u"Таблица", false));
    EXPECT_TRUE(is_valid_name(u"#K5TmpTable1", true));
    EXPECT_FALSE(is_valid_name(u"#K5TmpTable1", false));
    EXPECT_FALSE(is_valid_name(u"#", true));
    EXPECT_FALSE(is_valid_name(u"a b", false));
    EXPECT_FALSE(is_valid_name(u"a-b", false));
    EXPECT_FALSE(is_valid_name(std::u16string(129, u'a'), false));
    EXPECT_TRUE(is_valid_name(std::u16string(128, u'a'), false));
}

}  // namespace
}  // namespace lodrix
