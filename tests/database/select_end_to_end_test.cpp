// End to end: SELECT statements read by the batch, written as engine SQL and run on the real file
// engine over tables made with CREATE, rows put in through the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dataaccess/file_engine_storage.h"
#include "database/parser/token.h"
#include "database/run/batch_runner.h"
#include "database/run/select_handler.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "platform/core/language.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/engine/interfaces.h"
#include "platform/host/message_table.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;

namespace {

class SelectEndToEnd : public SelectRunnerTest {
protected:
    void SetUp() override {
        SelectRunnerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0), "
            u"FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(15,2)); "
            u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Item REF(Goods), FIELD Qty NUMERIC(15,2))");
        engineSql(
            u"INSERT INTO _Goods (_IDRRef, _A, _Name, _Price)\n"
            u"SELECT 0x00000000000000000000000000000001, 1, N'яблоко', 10.10\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000002, 2, N'Ёж', 0.05\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000003, 3, N'арбуз', 1234567890123.45\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000004, 4, N'Банан', 0.01");
        engineSql(
            u"INSERT INTO _Sales (_IDRRef, _ItemRRef, _Qty)\n"
            u"SELECT 0x00000000000000000000000000000011, 0x00000000000000000000000000000001, 0.10\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000012, 0x00000000000000000000000000000001, 0.20\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000013, 0x00000000000000000000000000000003, "
            u"9999999999999.99\n"
            u"UNION ALL\nSELECT 0x00000000000000000000000000000014, 0x00000000000000000000000000000003, 0.01");
    }
};

TEST_F(SelectEndToEnd, SelectedColumnsComeBackUnderTheirNames) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT T.A AS X FROM Goods T ORDER BY T.A", &names), u"1;2;3;4");
    EXPECT_EQ(names, (std::vector<core::wstring>{u"X"}));
}

TEST_F(SelectEndToEnd, AnUngroupedColumnBesideAnAggregateIsRefused) {
    try {
        run(u"SELECT SUM(Price), Name FROM Goods");
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 376);
    }
}

TEST_F(SelectEndToEnd, GroupedByTheOtherColumnTheSumIsAccepted) {
    EXPECT_EQ(rows(u"SELECT SUM(Price) AS S, A FROM Goods GROUP BY A ORDER BY A DESC"),
              u"0.01|4;1234567890123.45|3;0.05|2;10.1|1");
}

// A select item is grouped by a GROUP BY entry of its form, the brackets around either aside; an
// expression that no entry groups is still refused.
TEST_F(SelectEndToEnd, GroupedByAnExpressionInBrackets) {
    struct Case {
        const char16_t* text;
        const char16_t* rows;  // null: refused with message 376
    };
    const Case cases[] = {
        {u"SELECT A + 1 AS B, SUM(Price) AS S FROM Goods GROUP BY (A + 1) ORDER BY B",
         u"2|10.1;3|0.05;4|1234567890123.45;5|0.01"},
        {u"SELECT (A + 1) AS B, SUM(Price) AS S FROM Goods GROUP BY A + 1 ORDER BY B",
         u"2|10.1;3|0.05;4|1234567890123.45;5|0.01"},
        {u"SELECT ((A + 1)) AS B, COUNT(*) AS C FROM Goods WHERE A < 3 GROUP BY ((A + 1)) ORDER BY B", u"2|1;3|1"},
        {u"SELECT A + 2 AS B, SUM(Price) AS S FROM Goods GROUP BY (A + 1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        if (c.rows) {
            EXPECT_EQ(rows(c.text), c.rows);
            continue;
        }
        try {
            run(c.text);
            ADD_FAILURE() << "no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 376);
        }
    }
}

TEST_F(SelectEndToEnd, UnionPartsAreOneResult) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT A AS N FROM Goods WHERE A < 3 UNION ALL SELECT A FROM Goods WHERE A > 3 "
                   u"ORDER BY N DESC",
                   &names),
              u"4;2;1");
    EXPECT_EQ(names, (std::vector<core::wstring>{u"N"}));
}

TEST_F(SelectEndToEnd, GroupedSumsAreExact) {
    EXPECT_EQ(rows(u"SELECT G.Name, SUM(S.Qty) AS Total FROM Sales S INNER JOIN Goods G "
                   u"ON S.Item = G.ID GROUP BY G.Name ORDER BY G.Name"),
              u"арбуз|10000000000000;яблоко|0.3");
}

// A quotient whose operands' decimals together pass the engine's 38 digits keeps its integer
// digits and as many decimals as fit beside them.
TEST_F(SelectEndToEnd, AQuotientOfLongLiteralsKeepsTheDecimalsThatFit) {
    EXPECT_EQ(rows(u"SELECT 2.7182818284590452353602874713526624977 / 0.3333333333333333333 AS Q FROM Goods T "
                   u"WHERE T.A = 1"),
              u"8.154845485377135707");
}

TEST_F(SelectEndToEnd, ARussianStringColumnOrdersByTheLocale) {
    EXPECT_EQ(rows(u"SELECT Name FROM Goods ORDER BY Name"), u"арбуз;Банан;Ёж;яблоко");
    EXPECT_EQ(rows(u"SELECT TOP 2 Name FROM Goods ORDER BY Name DESC"), u"яблоко;Ёж");
}

// A followed reference joins its table on the main level: aggregated and grouped like a column.
TEST_F(SelectEndToEnd, FollowedReferencesAreAggregatedAndGrouped) {
    EXPECT_EQ(rows(u"SELECT SUM(S.Item.Price) AS P FROM Sales S"), u"2469135780267.1");
    EXPECT_EQ(rows(u"SELECT S.Item.Name AS N, SUM(S.Qty) AS Q FROM Sales S GROUP BY S.Item.Name "
                   u"ORDER BY N"),
              u"арбуз|10000000000000;яблоко|0.3");
}

TEST_F(SelectEndToEnd, AJoinReadsBothTables) {
    EXPECT_EQ(rows(u"SELECT G.Name, S.Qty FROM Sales S LEFT JOIN Goods G ON S.Item = G.ID "
                   u"WHERE S.Qty < 1 ORDER BY S.Qty"),
              u"арбуз|0.01;яблоко|0.1;яблоко|0.2");
}

TEST_F(SelectEndToEnd, SelectIntoFillsATableTheBatchReadsAgain) {
    select_->setScopeDepth([] { return 1; });
    auto batch =
        run(u"SELECT A, Name INTO #Cheap FROM Goods WHERE Price < 1; "
            u"SELECT C.Name FROM #Cheap C ORDER BY C.A");
    ASSERT_TRUE(batch->next());
    int32_t stored = 0;
    ASSERT_TRUE(batch->getInt32(0, stored));
    EXPECT_EQ(stored, 2);
    ASSERT_TRUE(batch->next());
    core::InterfacePtr<IRecordReader> result;
    ASSERT_TRUE(batch->getTable(0, result));
    core::wstring names;
    while (result->next()) {
        core::wstring s;
        result->getString(0, s);
        names += (names.empty() ? u"" : u";") + s;
    }
    EXPECT_EQ(names, u"Ёж;Банан");
}

TEST_F(SelectEndToEnd, DerivedTablesAreReadLikeTables) {
    EXPECT_EQ(rows(u"SELECT N FROM (SELECT A AS N FROM Goods WHERE A > 2) Q ORDER BY N"), u"3;4");
    EXPECT_EQ(rows(u"SELECT Q.A, Q.Name FROM (SELECT TOP 1 A, Name FROM Goods ORDER BY A DESC) AS Q"), u"4|Банан");
    EXPECT_EQ(rows(u"SELECT SUM(Q.Qty) AS S FROM (SELECT S.Qty FROM Sales S WHERE S.Qty < 1) Q"), u"0.31");
}

TEST_F(SelectEndToEnd, TopZeroGivesTheColumnsWithoutRows) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT TOP 0 Name, A FROM Goods", &names), u"");
    // Columns without a name are named by their text.
    EXPECT_EQ(names, (std::vector<core::wstring>{u"Goods.Name", u"Goods.A"}));
}

}  // namespace

namespace {

// A constant table is read from no table: in the select list it is a nested table without rows,
// one empty set in the one row without FROM, beside a table one per row.
TEST_F(SelectEndToEnd, ConstantTablesReadNoTable) {
    std::vector<core::wstring> names;
    EXPECT_EQ(rows(u"SELECT CONSTTABLE.(X, Y)", &names), u"[]");
    EXPECT_EQ(names, (std::vector<core::wstring>{u"_INTCONSTTABLE_"}));
    EXPECT_EQ(rows(u"SELECT G.A, CONSTTABLE.(X) FROM Goods G WHERE G.A < 3 ORDER BY G.A"), u"1|[];2|[]");
    // It stands where another part of a UNION reads a nested table.
    EXPECT_EQ(rows(u"SELECT G.A, CONSTTABLE.(X) FROM Goods G WHERE G.A = 1 UNION ALL "
                   u"SELECT G.A, CONSTTABLE.(Y) FROM Goods G WHERE G.A = 3"),
              u"1|[];3|[]");
    // In a subquery in FROM, written in place as one statement, it stays its cells.
    EXPECT_EQ(rows(u"SELECT Q.A FROM (SELECT G.A A, CONSTTABLE.(X) FROM Goods G WHERE G.A < 3) Q ORDER BY Q.A"),
              u"1;2");
}

}  // namespace

namespace {

// A name path that stops short of a field (here a source alias) is no value: every function that
// takes it, and every CASE value, refuses it with the system's message before the engine sees the
// statement; so does a CASE without any branch. The texts are the host's, compared whole.
TEST_F(SelectEndToEnd, ANamePathThatStopsShortOfAFieldIsNoArgument) {
    const HostTextsInEnglish texts;
    const struct {
        const char16_t* statement;
        const char16_t* message;  // null: runs, giving `rows`
        const char16_t* rows = nullptr;
    } cases[] = {
        {u"SELECT FLOOR(S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=14)"},
        {u"SELECT COUNT(S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=14)"},
        {u"SELECT COUNT(ALL S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=18)"},
        {u"SELECT COUNT(DISTINCT S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=23)"},
        {u"SELECT SUM(S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=12)"},
        {u"SELECT MIN(S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=12)"},
        {u"SELECT S.Qty FROM Sales S WHERE FLOOR(S) > 0",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=39)"},
        {u"SELECT DATEADD(DAY, 1, S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=24)"},
        {u"SELECT DATEPART(YEAR, S) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=23)"},
        {u"SELECT SUBSTRING(S, 1, 2) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=18)"},
        {u"SELECT MAKEDATE(2024, S, 1) FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=23)"},
        {u"SELECT CASE WHEN S.Qty > 1 THEN S END FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=34)"},
        {u"SELECT CASE WHEN S.Qty > 1 THEN 1 ELSE S END FROM Sales S",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=41)"},
        // CASE END reads; the engine refuses what it writes.
        {u"SELECT CASE END FROM Sales S",
         u"Database engine error\nsyntax error: expected an expression, found 'FROM' at offset 8"},
        // The operands of comparisons, IN, IS and LIKE are values too: no condition on an alias
        // answers no rows.
        {u"SELECT S.Qty FROM Sales S WHERE S = 1",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=37)"},
        {u"SELECT S.Qty FROM Sales S WHERE S.Item IN (S)",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=45)"},
        {u"SELECT S.Qty FROM Sales S WHERE S IS NULL",
         u"Error in the database statement\nThe argument Sales:S is not a field (pos=41)"},
        // A CASE with only an ELSE is that value.
        {u"SELECT CASE S.Qty ELSE 7 END AS X FROM Sales S", nullptr, u"7;7;7;7"},
        {u"SELECT COUNT(DISTINCT S.Item) AS N FROM Sales S", nullptr, u"2"},
        {u"SELECT COUNT(S.ID) AS N FROM Sales S WHERE FLOOR(S.Qty) > 0", nullptr, u"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.statement));
        try {
            const core::wstring got = rows(c.statement);
            EXPECT_EQ(c.message, nullptr) << "ran: " << core::to_utf8(got);
            if (c.rows != nullptr) {
                EXPECT_EQ(got, c.rows);
            }
        } catch (const DataBaseException& e) {
            ASSERT_NE(c.message, nullptr) << core::to_utf8(e.text());
            EXPECT_EQ(e.text(), c.message);
        }
    }
}

}  // namespace
