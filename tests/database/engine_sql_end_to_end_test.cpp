// End to end through the database component on the real file engine: number literals stored into
// the widest scales, aggregates inside aggregates, references to any table cast to one table and
// compared by UNION, TOP counts, and the tables that SELECT ... INTO makes, written to by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "schema/database_exception.h"

namespace korvane {
namespace {

class EngineSqlEndToEnd : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(15,2)); "
            u"CREATE TABLE Links (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD R REF ANY NULL, "
            u"FIELD C (NUMERIC(5,0), REF ANY) NULL); "
            u"CREATE TABLE Fine (FIELD F NUMERIC(38,37))");
        engineSql(
            u"INSERT INTO _Goods (_IDRRef, _Name, _Price)\n"
            u"SELECT 0x" +
            id(1) +
            u", N'apple', 10.10\n"
            u"UNION ALL\nSELECT 0x" +
            id(2) +
            u", N'pear', 0.05\n"
            u"UNION ALL\nSELECT 0x" +
            id(3) + u", N'plum', 0.01");
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        ASSERT_TRUE(schema);
        goods_ = number(schema->tableByName(u"Goods")->tableNumber());
        links_ = number(schema->tableByName(u"Links")->tableNumber());
        // Links to goods, to another table and to nothing; C also holds a number.
        run(u"INSERT INTO Links (N, R, C) VALUES (1, " + goods_ + u":" + id(2) + u", " + goods_ + u":" + id(1) +
            u"); INSERT INTO Links (N, R, C) VALUES (2, " + links_ + u":" + id(2) +
            u", 7); "
            u"INSERT INTO Links (N, R, C) VALUES (3, " +
            goods_ + u":" + id(3) + u", " + links_ + u":" + id(1) +
            u"); INSERT INTO Links (N, R, C) VALUES (4, NULL, NULL)");
    }
    // The record id 00...0n (n from 1 to 9) in hexadecimal digits.
    static core::wstring id(int last) { return core::wstring(31, u'0') + static_cast<char16_t>(u'0' + last); }
    static core::wstring number(int32_t n) { return core::ascii_to_wide(std::to_string(n)); }
    // The message id of the batch's statement error, 0 when the batch runs; an engine's own
    // refusal (a statement error with no message id) is -1.
    int32_t refusal(const core::wstring& text) {
        try {
            run(text);
        } catch (const DataBaseException& e) {
            return e.code() == db_error_statement && e.messageId() != 0 ? e.messageId() : -1;
        }
        return 0;
    }
    // The rows of the batch's last result.
    core::wstring lastRows(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> batch = run(text);
        core::InterfacePtr<IRecordReader> last;
        while (batch && batch->next()) batch->getTable(0, last);
        return last ? result_rows_text(*last) : u"<none>";
    }

    core::wstring goods_;
    core::wstring links_;
};

struct RowsCase {
    const char16_t* select;
    const char16_t* rows;
};

// A statement and the message that refuses it (0: it runs).
struct RefusalCase {
    const char16_t* select;
    int32_t message;
};

// A NUMERIC(38,37) column stores the literal's digits as the text keeps them: a number's fraction
// digits end where its text reaches 39 characters (sign and point included), never rounded in.
TEST_F(EngineSqlEndToEnd, FractionDigitsBeyondTheTextLengthAreDropped) {
    const struct {
        const char16_t* literal;
        const char16_t* stored;
    } cases[] = {
        {u"0.1234567890123456789012345678901234567899", u"0.1234567890123456789012345678901234567"},
        {u"-0.1234567890123456789012345678901234567899", u"-0.123456789012345678901234567890123456"},
        {u"0.9999999999999999999999999999999999999999", u"0.9999999999999999999999999999999999999"},
        {u"1.12", u"1.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.literal));
        run(u"DELETE FROM Fine; INSERT INTO Fine (F) VALUES (" + core::wstring(c.literal) + u")");
        EXPECT_EQ(rows(u"SELECT F FROM Fine"), c.stored);
    }
}

// An aggregate inside another is refused by the statement side (385) in every SELECT, before the
// engine is asked: never the engine's own refusal.
TEST_F(EngineSqlEndToEnd, AnAggregateInsideAnAggregateIsRefusedBeforeTheEngine) {
    const RefusalCase cases[] = {
        {u"SELECT SUM(COUNT(*)) AS S FROM Goods", 385},
        {u"SELECT MAX(Price + SUM(Price)) AS S FROM Goods", 385},
        {u"SELECT Name FROM Goods GROUP BY Name HAVING SUM(MAX(Price)) > 0", 385},
        {u"SELECT Name FROM Goods GROUP BY Name ORDER BY MAX(SUM(Price))", 385},
        {u"SELECT Q.S FROM (SELECT SUM(COUNT(*)) AS S FROM Goods) Q", 385},
        {u"SELECT G.Name FROM Goods G WHERE G.Price IN (SELECT MAX(AVG(H.Price)) FROM Goods H)", 385},
        {u"SELECT G.Name FROM Goods G WHERE G.Price NOT IN (SELECT SUM(COUNT(*)) FROM Goods H)", 385},
        {u"SELECT SUM(Price) AS S, COUNT(*) AS C FROM Goods", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
    }
}

// A reference to any table (a REF ANY field, or the REF ANY component of a composite) cast to a
// reference to one table keeps the value whose table number is that table's.
TEST_F(EngineSqlEndToEnd, AReferenceToAnyTableCastToOneTableReadsThatTable) {
    const RowsCase cases[] = {
        {u"SELECT L.N, CAST(L.R AS REF(Goods)).Name FROM Links L ORDER BY L.N", u"1|pear;2|NULL;3|plum;4|NULL"},
        {u"SELECT L.N, CAST(L.C AS REF(Goods)).Name FROM Links L ORDER BY L.N", u"1|apple;2|NULL;3|NULL;4|NULL"},
        {u"SELECT L.N FROM Links L WHERE CAST(L.R AS REF(Goods)) IS NOT NULL ORDER BY L.N", u"1;3"},
        {u"SELECT L.N, CAST(L.R AS REF(Goods)).Price FROM Links L WHERE L.N < 3 ORDER BY L.N", u"1|0.05;2|NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(rows(c.select), c.rows);
    }
}

// A part joined by UNION without ALL over a reference to any table (two storage columns, compared
// together by the engine) runs, as the query compiler writes a query-language UNION over such a
// field; a composite or an unlimited string stays refused (498).
TEST_F(EngineSqlEndToEnd, AUnionWithoutAllComparesAReferenceToAnyTable) {
    const RefusalCase cases[] = {
        {u"SELECT L.R AS R FROM Links L UNION SELECT L.R AS R FROM Links L", 0},
        {u"SELECT L.C AS C FROM Links L UNION SELECT L.C AS C FROM Links L", 498},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
    }
    // Four rows: the three references (of two tables) and NULL, each once.
    const core::wstring rows = lastRows(u"SELECT L.R AS R FROM Links L UNION SELECT L.R AS R FROM Links L");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), u';'), 3) << core::to_utf8(rows);
}

// A CAST names its target types as the grammar of CAST says: a reference to any table is
// REF(ANY), a kind is named once, a reference names a table of the schema, and a list of types
// ends at the token after its last type.
TEST_F(EngineSqlEndToEnd, CastTargetTypesFollowTheirGrammar) {
    const RefusalCase cases[] = {
        {u"SELECT CAST(L.R AS REF ANY) AS X FROM Links L", 131},
        {u"SELECT CAST(L.R AS REF(ANY)) AS X FROM Links L", 0},
        {u"SELECT CAST(L.R AS REF(ANY) AS X FROM Links L", 132},
        {u"SELECT CAST(G.Price AS (NUMERIC, NUMERIC(5))) AS X FROM Goods G", 496},
        {u"SELECT CAST(L.R AS (REF(Goods), REF(Links))) AS X FROM Links L", 496},
        {u"SELECT CAST(G.Price AS (STRING(5), NUMERIC(10,2))) AS X FROM Goods G", 0},
        // The token after a list's last type closes it, whatever it is.
        {u"SELECT CAST(G.Price AS (STRING(5), NUMERIC(10,2) STRING) AS X FROM Goods G", 0},
        {u"SELECT CAST(G.Price AS (STRING(5) NUMERIC(10,2))) AS X FROM Goods G", 132},
        {u"SELECT L.N FROM Links L WHERE CAST(L.R AS REF(Nope)) IS NULL", 207},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
    }
    EXPECT_EQ(rows(u"SELECT L.N FROM Links L WHERE CAST(L.R AS REF(ANY)) IS NULL ORDER BY L.N"), u"4");
}

// A CASE with an ELSE and no WHEN gives its ELSE value in every row: the engine reads no CASE
// without a WHEN.
TEST_F(EngineSqlEndToEnd, ACaseWithAnElseAndNoWhenIsItsElseValue) {
    const core::wstring expected = lastRows(u"SELECT G.Price AS X FROM Goods G");
    ASSERT_NE(expected, u"<none>");
    EXPECT_EQ(lastRows(u"SELECT CASE ELSE G.Price END AS X FROM Goods G"), expected);
}

// A source alias named where a value is wanted (an operand of any operator, a select item, an
// ordering or grouping item, the value of an assignment) is refused as no field: it never reaches
// the engine as a bare alias, answers no rows, nor writes NULL into a field by an assignment.
TEST_F(EngineSqlEndToEnd, ASourceWhereAValueIsWantedIsRefused) {
    const char16_t* statements[] = {
        u"SELECT G.Name FROM Goods G WHERE G REFS Goods",
        u"SELECT G.Name FROM Goods G ORDER BY G",
        u"SELECT G.Name FROM Goods G GROUP BY G",
        u"SELECT G AS X FROM Goods G",
        u"SELECT (G) AS X FROM Goods G",
        u"SELECT G.Name FROM Goods G WHERE G.Price IN (SELECT H FROM Goods H)",
        u"SELECT G.Name FROM Goods G WHERE NOT G",
        u"SELECT -G AS X FROM Goods G",
        u"SELECT G + 1 AS X FROM Goods G",
        u"SELECT G.Name FROM Goods G WHERE G AND G.Price > 0",
        u"UPDATE Goods SET Name = Goods",
        u"UPDATE Goods SET Price = Goods WHERE Goods.Price > 1",
    };
    for (const char16_t* statement : statements) {
        SCOPED_TRACE(core::to_utf8(statement));
        EXPECT_EQ(refusal(statement), 211);
    }
    EXPECT_EQ(rows(u"SELECT G.Name, G.Price FROM Goods G ORDER BY G.Name"), u"apple|10.1;pear|0.05;plum|0.01");
}

// The target of SELECT ... INTO names a field after the field its item reads, a second mention of
// the same column included: two items that read fields of one name are refused (490), as are two
// unnamed computed items; named apart they make two fields.
TEST_F(EngineSqlEndToEnd, ASelectIntoTargetRefusesTwoFieldsOfOneName) {
    const RefusalCase cases[] = {
        {u"SELECT G.Name, G.Name INTO #T FROM Goods G", 490},
        {u"SELECT G.Name, H.Name INTO #T FROM Goods G, Goods H", 490},
        {u"SELECT G.Price + 1, G.Price + 2 INTO #T FROM Goods G", 490},
        {u"SELECT G.Name, G.Name AS Other INTO #T FROM Goods G", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        db_->beginTransaction();
        EXPECT_EQ(refusal(c.select), c.message);
        db_->rollbackTransaction();
    }
}

// TOP takes a count without a sign that fits 32 bits (292 for a sign, 348 above 2^32-1).
TEST_F(EngineSqlEndToEnd, TopCountsAreNeverReadWithoutTheirSignOrWrapped) {
    const struct {
        const char16_t* select;
        int32_t message;
        const char16_t* rows;
    } cases[] = {
        {u"SELECT TOP -1 Name FROM Goods ORDER BY Name", 292, u""},
        {u"SELECT TOP 4294967297 Name FROM Goods ORDER BY Name", 348, u""},
        {u"SELECT TOP 4294967296 Name FROM Goods ORDER BY Name", 348, u""},
        {u"SELECT TOP 4294967295 Name FROM Goods ORDER BY Name", 0, u"apple;pear;plum"},
        {u"SELECT TOP 1 Name FROM Goods ORDER BY Name", 0, u"apple"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
        if (c.message == 0) {
            EXPECT_EQ(rows(c.select), c.rows);
        }
    }
}

// The table that SELECT ... INTO makes is one of the component's temporary tables: later
// statements of the batch, and later batches, read it and write to it by name.
TEST_F(EngineSqlEndToEnd, ASelectIntoTableTakesInsertsUpdatesAndDeletes) {
    db_->beginTransaction();
    const RowsCase cases[] = {
        {u"SELECT Name, Price INTO #Cheap FROM Goods WHERE Price < 1; "
         u"INSERT INTO #Cheap (Name, Price) VALUES (\"fig\", 0.5); "
         u"SELECT C.Name, C.Price FROM #Cheap C ORDER BY C.Name",
         u"fig|0.5;pear|0.05;plum|0.01"},
        {u"UPDATE #Cheap SET Price = 2 WHERE Name = \"fig\"; DELETE FROM #Cheap WHERE Name = \"plum\"; "
         u"SELECT C.Name, C.Price FROM #Cheap C ORDER BY C.Name",
         u"fig|2;pear|0.05"},
        // Made again, the table is replaced.
        {u"SELECT Name INTO #Cheap FROM Goods WHERE Price > 1; INSERT INTO #Cheap (Name) VALUES (\"kiwi\"); "
         u"SELECT C.Name FROM #Cheap C ORDER BY C.Name",
         u"apple;kiwi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(lastRows(c.select), c.rows);
    }
    // DROP finds it in the same list, and then nothing does (a refusal ends the transaction).
    run(u"DROP TABLE #Cheap");
    EXPECT_EQ(refusal(u"SELECT C.Name FROM #Cheap C"), 207);
    db_->rollbackTransaction();
    db_->beginTransaction();
    EXPECT_EQ(refusal(u"INSERT INTO #Cheap (Name) VALUES (\"fig\")"), 207);
    db_->rollbackTransaction();
}

// A table made by SELECT ... INTO reads back whatever its items were: an unnamed computed value
// (a field of empty name), the row number, a second mention of a named item.
TEST_F(EngineSqlEndToEnd, ASelectIntoTableReadsBackEveryItem) {
    const RowsCase cases[] = {
        {u"SELECT G.Price + 1 INTO #T FROM Goods G WHERE G.Price > 1; SELECT X.* FROM #T X", u"11.1"},
        {u"SELECT 1 INTO #T FROM Goods G WHERE G.Price > 1; SELECT * FROM #T X", u"1"},
        {u"SELECT IDENTITY, G.Name INTO #T FROM Goods G WHERE G.Price > 1; SELECT X.* FROM #T X", u"1|apple"},
        {u"SELECT G.Name AS Nm, G.Name INTO #T FROM Goods G WHERE G.Price > 1; SELECT X.* FROM #T X", u"apple|apple"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        db_->beginTransaction();
        try {
            EXPECT_EQ(lastRows(c.select), c.rows);
        } catch (const DataBaseException& e) {
            ADD_FAILURE() << core::to_utf8(e.text());
        }
        db_->rollbackTransaction();
    }
}

// A NUMERIC field is read with any precision and scale: the engine that makes its column judges
// them, and the next batch knows no table that it refused.
TEST_F(EngineSqlEndToEnd, NumericPrecisionAndScaleAreTheEnginesToJudge) {
    const RefusalCase cases[] = {
        {u"CREATE TABLE W (FIELD ID REF SELF, FIELD B NUMERIC(50,2))", -1},
        {u"CREATE TABLE W (FIELD ID REF SELF, FIELD B NUMERIC(5,10))", -1},
        {u"CREATE TABLE W (FIELD ID REF SELF, FIELD B NUMERIC(38,38))", 0},
        {u"CREATE TABLE W (FIELD ID REF SELF, FIELD B STRING(1025))", 367},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
        EXPECT_EQ(refusal(u"SELECT X.ID FROM W X"), c.message == 0 ? 0 : 207);
        run(u"DROP TABLE W");
    }
}

// A name given once is used once: a second mention of an expression takes no name it was not
// given, in either order; one given twice stays refused (362).
TEST_F(EngineSqlEndToEnd, ASecondMentionTakesOnlyTheNameItIsGiven) {
    const struct {
        const char16_t* select;
        int32_t message;
        const char16_t* rows;
    } cases[] = {
        {u"SELECT G.Name AS Nm, G.Name FROM Goods G ORDER BY Nm", 0, u"apple|apple;pear|pear;plum|plum"},
        {u"SELECT G.Name, G.Name AS Nm FROM Goods G ORDER BY Nm", 0, u"apple|apple;pear|pear;plum|plum"},
        {u"SELECT G.Price * 2 AS P, G.Price * 2 FROM Goods G WHERE G.Price > 1", 0, u"20.2|20.2"},
        {u"SELECT G.Name AS Nm, G.Name AS Nm FROM Goods G", 362, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.select));
        EXPECT_EQ(refusal(c.select), c.message);
        if (c.message == 0) {
            EXPECT_EQ(rows(c.select), c.rows);
        }
    }
}

// A table number asked for with REF must be free: a taken one is refused (383) and the table that
// holds it keeps its references; a free one, or the number of the table a new one replaces, is taken.
TEST_F(EngineSqlEndToEnd, ATakenTableNumberIsRefused) {
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    const core::wstring taken = number(schema->tableByName(u"Goods")->tableNumber());
    const struct {
        core::wstring batch;
        int32_t message;
    } cases[] = {
        {u"CREATE TABLE Goods2 REF " + taken + u" (FIELD ID REF SELF)", 383},
        {u"CREATE NEW GENERATION TABLE Goods2 REF " + taken + u" (FIELD ID REF SELF); REMOVE NEW GENERATION", 383},
        {u"CREATE (TABLE A1 REF 900 (FIELD ID REF SELF), TABLE A2 REF 900 (FIELD ID REF SELF))", 383},
        {u"CREATE TABLE Goods3 REF 901 (FIELD ID REF SELF)", 0},
        {u"CREATE TABLE Goods3 REF 901 (FIELD ID REF SELF, FIELD N NUMERIC(3))", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.batch));
        EXPECT_EQ(refusal(c.batch), c.message);
    }
    // The references to Goods still read Goods.
    EXPECT_EQ(rows(u"SELECT L.N, CAST(L.R AS REF(Goods)).Name FROM Links L WHERE L.N = 1"), u"1|pear");
    db_->currentSchema(schema);
    EXPECT_EQ(number(schema->tableByName(u"Goods")->tableNumber()), taken);
    EXPECT_EQ(schema->tableByNumber(schema->tableByName(u"Goods")->tableNumber())->name(), u"Goods");
    EXPECT_EQ(schema->tableByName(u"A1"), nullptr);
    EXPECT_EQ(schema->tableByNumber(901)->name(), u"Goods3");
}

}  // namespace
}  // namespace korvane
