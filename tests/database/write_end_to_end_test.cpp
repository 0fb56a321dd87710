// End to end: INSERT, UPDATE and DELETE through the database component on the real file engine,
// checked by a SELECT of the same batch runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/engine/interfaces.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;

namespace {

class WriteEndToEnd : public ComponentTest {
protected:
    // A statement with request parameters, each of the given bytes.
    void runWith(const core::wstring& text, const core::wstring& name, std::vector<uint8_t> bytes) {
        LiteralTextBuffer statement;
        statement.append(text);
        StatementParameter p;
        p.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        statement.parameters[name] = p;
        core::InterfacePtr<IRecordReader> result;
        db_->executeStatement(result, statement);
    }
    // The rows of an engine SELECT of a numeric and a binary column ("N|hex", NULL as NULL).
    core::wstring numberAndBytes(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, text, {cell_numeric, cell_binary}, {}, {});
        core::wstring rows;
        if (!out) return u"<none>";
        out->reset();
        while (out->next()) {
            if (!rows.empty()) rows += u";";
            core::Numeric n;
            rows += out->getNumeric(0, n) ? n.toString() : u"?";
            std::vector<uint8_t> bytes;
            if (!out->getBinaryBytes(1, bytes)) {
                rows += u"|NULL";
                continue;
            }
            rows += u"|";
            for (uint8_t b : bytes) {
                static const char16_t digits[] = u"0123456789ABCDEF";
                rows += digits[b >> 4];
                rows += digits[b & 15];
            }
        }
        return rows;
    }
};

TEST_F(WriteEndToEnd, InsertUpdateAndDeleteChangeTheStoredRows) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0), FIELD Name STRING(20) VARYING)");
    run(u"INSERT INTO Goods (A, Name) VALUES (1, \"яблоко\"); INSERT INTO Goods (A, Name) VALUES (2, \"two\"); "
        u"INSERT INTO Goods (A, Name) VALUES (3, \"three\")");
    EXPECT_EQ(rows(u"SELECT G.A AS A, G.Name AS N FROM Goods G ORDER BY G.A"), u"1|яблоко;2|two;3|three");
    run(u"UPDATE Goods SET Name = \"TWO\", A = 20 WHERE Goods.A = 2");
    run(u"DELETE FROM Goods WHERE Goods.A = 3");
    EXPECT_EQ(rows(u"SELECT G.A AS A, G.Name AS N FROM Goods G ORDER BY G.A"), u"1|яблоко;20|TWO");
    db_->beginTransaction();
    run(u"DELETE FROM Goods");
    db_->rollbackTransaction();
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"2");
    run(u"DELETE FROM Goods");
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"0");
}

TEST_F(WriteEndToEnd, RolledBackInsertsLeaveNoRow) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20))");
    for (const char16_t* insert :
         {u"INSERT INTO Goods (Name) VALUES (\"x\")", u"INSERT INTO Goods (Name) VALUES ((\"x\"))"}) {
        SCOPED_TRACE(core::to_utf8(insert));
        db_->beginTransaction();
        run(insert);
        EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"1");
        db_->rollbackTransaction();
        EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Goods G"), u"0");
    }
}

// A table nested two levels deep is stored as "_Doc_Lines_Parts"; deleting its top-level records
// (by key and through the key table) takes the rows of both nested tables with them.
TEST_F(WriteEndToEnd, DeletingRecordsTakesTheRowsOfTablesNestedTwoLevelsDeep) {
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines "
        u"(FIELD LineID REF SELF, TABLE Parts (FIELD C NUMERIC(5,0))))");
    auto engine = [&](const core::wstring& text) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, text, {}, {}, {});
    };
    auto count = [&](const core::wstring& table) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, u"SELECT COUNT(*) FROM " + table, {cell_int32}, {}, {});
        int32_t n = -1;
        if (out && out->next()) out->getInt32(0, n);
        return n;
    };
    auto id = [](char kind, int n) {
        return u"0x" + core::wstring(30, kind) + core::ascii_to_wide(std::to_string(n)) + u"0";
    };
    for (int d = 1; d <= 3; ++d) {
        const core::wstring n = core::ascii_to_wide(std::to_string(d));
        engine(u"INSERT INTO _Doc (_IDRRef, _N) VALUES (" + id(u'D', d) + u", " + n + u")");
        engine(u"INSERT INTO _Doc_Lines (_Doc_IDRRef, _KeyField, _LineIDRRef) VALUES (" + id(u'D', d) +
               u", 0x00000001, " + id(u'E', d) + u")");
        for (int p = 1; p <= d; ++p)
            engine(u"INSERT INTO _Doc_Lines_Parts (_Lines_LineIDRRef, _KeyField, _C) VALUES (" + id(u'E', d) +
                   u", 0x0000000" + core::ascii_to_wide(std::to_string(p)) + u", " + n + u")");
    }
    ASSERT_EQ(count(u"_Doc_Lines_Parts"), 6);
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    const core::wstring doc = core::ascii_to_wide(std::to_string(schema->tableByName(u"Doc")->tableNumber()));

    run(u"DELETE FROM Doc WHERE Doc.ID = " + doc + u":" + id(u'D', 1).substr(2));
    EXPECT_EQ(count(u"_Doc"), 2);
    EXPECT_EQ(count(u"_Doc_Lines"), 2);
    EXPECT_EQ(count(u"_Doc_Lines_Parts"), 5);

    run(u"DELETE FROM Doc WHERE Doc.N > 2");
    EXPECT_EQ(count(u"_Doc"), 1);
    EXPECT_EQ(count(u"_Doc_Lines"), 1);
    EXPECT_EQ(count(u"_Doc_Lines_Parts"), 2) << "the parts of the second document stay";
}

// A DELETE whose WHERE holds a subquery: the records it names go, the others stay, on a keyed
// table (through the key table) and on a table without a key field.
TEST_F(WriteEndToEnd, DeleteWithASubqueryInItsCondition) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0)); "
        u"CREATE TABLE Gone (FIELD A NUMERIC(10,0)); CREATE TABLE Plain (FIELD A NUMERIC(10,0))");
    for (int i = 1; i <= 5; ++i) {
        const core::wstring n = core::ascii_to_wide(std::to_string(i));
        run(u"INSERT INTO Goods (A) VALUES (" + n + u"); INSERT INTO Plain (A) VALUES (" + n + u")");
    }
    run(u"INSERT INTO Gone (A) VALUES (2); INSERT INTO Gone (A) VALUES (4)");
    run(u"DELETE FROM Goods WHERE Goods.A IN (SELECT G.A FROM Gone G)");
    EXPECT_EQ(rows(u"SELECT G.A AS A FROM Goods G ORDER BY G.A"), u"1;3;5");
    run(u"DELETE FROM Plain WHERE Plain.A IN (SELECT MAX(G.A) + 1 FROM Gone G) OR Plain.A IN (SELECT G.A FROM Gone G)");
    EXPECT_EQ(rows(u"SELECT P.A AS A FROM Plain P ORDER BY P.A"), u"1;3");
}

// Request parameters in SET values, and values computed from another source of the FROM list
// (through the key table), change the stored rows: by key, directly and through the key table.
TEST_F(WriteEndToEnd, SetValuesFromRequestParametersAndFromOtherSources) {
    run(u"CREATE TABLE Files (FIELD ID REF SELF, FIELD N NUMERIC(10,0), FIELD Data BINARY(8) VARYING); "
        u"CREATE TABLE Prices (FIELD N NUMERIC(10,0), FIELD P NUMERIC(10,0)); "
        u"CREATE TABLE Blobs (FIELD K NUMERIC(10,0), FIELD Data BINARY(8) VARYING)");
    run(u"INSERT INTO Files (N) VALUES (1); INSERT INTO Files (N) VALUES (2); INSERT INTO Files (N) VALUES (3); "
        u"INSERT INTO Prices (N, P) VALUES (2, 20); INSERT INTO Prices (N, P) VALUES (3, 30); "
        u"INSERT INTO Blobs (K, Data) VALUES (1, 0x00)");
    const core::wstring files = u"SELECT _N, _Data FROM _Files ORDER BY _N";

    runWith(u"UPDATE Files SET N = Files.N + Prices.P, Data = @P1 FROM Prices WHERE Prices.N = Files.N", u"P1",
            {0x01, 0x02, 0xFE});
    EXPECT_EQ(numberAndBytes(files), u"1|;22|0102FE;33|0102FE");

    core::InterfacePtr<IRecordReader> id;
    storage_->execute(id, u"SELECT _IDRRef FROM _Files WHERE _N = 1", {cell_binary}, {}, {});
    std::vector<uint8_t> key;
    ASSERT_TRUE(id && id->next() && id->getBinaryBytes(0, key) && key.size() == 16);
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    core::wstring ref = core::ascii_to_wide(std::to_string(schema->tableByName(u"Files")->tableNumber())) + u":";
    for (uint8_t b : key) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        ref += digits[b >> 4];
        ref += digits[b & 15];
    }
    runWith(u"UPDATE Files SET Data = @Bytes WHERE Files.ID = " + ref, u"Bytes", {0xAB});
    EXPECT_EQ(numberAndBytes(files), u"1|AB;22|0102FE;33|0102FE");

    runWith(u"UPDATE Blobs SET Data = @P", u"P", {});
    EXPECT_EQ(numberAndBytes(u"SELECT _K, _Data FROM _Blobs"), u"1|");
    // A parameter the request does not give is named.
    try {
        runWith(u"UPDATE Blobs SET Data = @Other", u"P", {1});
        ADD_FAILURE() << "an unknown parameter was sent";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 402);
    }
}

// Doc (ID, N, Lines (LineID, Q, Parts (C))) with documents 1..3 (N = d), two lines each (Q 1 and
// 2, line number 10d + Q) and two parts per line (C = the line number).
class DocLinesEndToEnd : public WriteEndToEnd {
protected:
    void SetUp() override {
        WriteEndToEnd::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
            u"FIELD Q NUMERIC(5,0), TABLE Parts (FIELD C NUMERIC(5,0))))");
        auto id = [](char16_t kind, int n) {
            const std::string digits = std::to_string(100 + n).substr(1);
            return core::wstring(29, kind) + core::ascii_to_wide(digits) + u"0";
        };
        for (int d = 1; d <= 3; ++d) {
            engine(u"INSERT INTO _Doc (_IDRRef, _N) VALUES (0x" + id(u'D', d) + u", " + str(d) + u")");
            for (int l = 1; l <= 2; ++l) {
                const int line = d * 10 + l;
                engine(u"INSERT INTO _Doc_Lines (_Doc_IDRRef, _KeyField, _LineIDRRef, _Q) VALUES (0x" + id(u'D', d) +
                       u", 0x0000000" + str(l) + u", 0x" + id(u'E', line) + u", " + str(l) + u")");
                for (int p = 1; p <= 2; ++p)
                    engine(u"INSERT INTO _Doc_Lines_Parts (_Lines_LineIDRRef, _KeyField, _C) VALUES (0x" +
                           id(u'E', line) + u", 0x0000000" + str(p) + u", " + str(line) + u")");
            }
        }
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        doc1 = str(schema->tableByName(u"Doc")->tableNumber()) + u":" + id(u'D', 1);
    }
    static core::wstring str(int n) { return core::ascii_to_wide(std::to_string(n)); }
    void engine(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, text, {}, {}, {});
    }
    int32_t count(const core::wstring& table) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, u"SELECT COUNT(*) FROM " + table, {cell_int32}, {}, {});
        int32_t n = -1;
        if (out && out->next()) out->getInt32(0, n);
        return n;
    }
    // The values of one numeric column of the engine's rows, ordered, ";" between them.
    core::wstring numbers(const core::wstring& column, const core::wstring& table) {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, u"SELECT " + column + u" FROM " + table + u" ORDER BY " + column, {cell_numeric}, {},
                          {});
        core::wstring list;
        core::Numeric n;
        while (out && out->next())
            list += (list.empty() ? u"" : u";") + (out->getNumeric(0, n) ? n.toString() : core::wstring(u"?"));
        return list;
    }
    core::wstring parts() { return numbers(u"_C", u"_Doc_Lines_Parts"); }

    core::wstring doc1;  // the reference literal of document 1
};

// A dependent DELETE in an UPDATE takes the parts of the lines it deletes, by key and through the
// key table; the lines and parts of the other records stay.
TEST_F(DocLinesEndToEnd, ADependentDeleteTakesThePartsOfTheLinesItDeletes) {
    run(u"UPDATE Doc SET N = 10, (DELETE FROM Lines WHERE Q = 2) WHERE Doc.ID = " + doc1);
    EXPECT_EQ(count(u"_Doc_Lines"), 5);
    EXPECT_EQ(parts(), u"11;11;21;21;22;22;31;31;32;32");

    run(u"UPDATE Doc SET N = 20, (DELETE FROM Lines) WHERE Doc.N < 10");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"10;20;20");
    EXPECT_EQ(count(u"_Doc_Lines"), 1);
    EXPECT_EQ(parts(), u"11;11");
}

// Dependent DELETE and UPDATE statements select their lines by subqueries (after IN and NOT IN),
// by key and through the key table; the parts of the deleted lines go with them.
TEST_F(DocLinesEndToEnd, DependentStatementsSelectTheirLinesBySubqueries) {
    run(u"CREATE TABLE Pick (FIELD N NUMERIC(5,0)); INSERT INTO Pick (N) VALUES (2); "
        u"INSERT INTO Pick (N) VALUES (5)");

    run(u"UPDATE Doc SET N = 10, (DELETE FROM Lines WHERE Q IN (SELECT P.N FROM Pick P WHERE P.N < 5)) "
        u"WHERE Doc.ID = " +
        doc1);
    EXPECT_EQ(numbers(u"_Q", u"_Doc_Lines"), u"1;1;1;2;2");
    EXPECT_EQ(parts(), u"11;11;21;21;22;22;31;31;32;32");

    run(u"UPDATE Doc SET N = 20, (DELETE FROM Lines WHERE Q NOT IN (SELECT P.N FROM Pick P)), "
        u"(UPDATE Lines SET Q = 7 WHERE Q IN (SELECT P.N FROM Pick P WHERE P.N < 5)) WHERE Doc.N < 10");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"10;20;20");
    EXPECT_EQ(numbers(u"_Q", u"_Doc_Lines"), u"1;7;7");
    EXPECT_EQ(parts(), u"11;11;22;22;32;32");
}

// A SET name that a nested target does not have assigns its owner's field: the owners of the
// lines selected change (each once, however many of its lines were selected), the others stay,
// and the count is that of the lines.
TEST_F(WriteEndToEnd, AnUpdateOfLinesChangesTheirOwners) {
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), "
        u"TABLE Lines (FIELD LineID REF SELF, FIELD Q NUMERIC(5,0)))");
    run(u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((1, ((5), (6))), (2, ((7))), (3, ((8))))");
    auto changed = [&](const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result = run(text);
        int32_t count = -1;
        if (result) {
            result->reset();
            if (result->next()) result->getInt32(0, count);
        }
        return count;
    };
    const core::wstring stored = u"SELECT L.N AS N, L.Q AS Q FROM Doc.Lines L ORDER BY L.Q";
    ASSERT_EQ(rows(stored), u"1|5;1|6;2|7;3|8");

    // The line's own value and the owner's value computed from the line.
    EXPECT_EQ(changed(u"UPDATE L SET Q = L.Q + 100, N = L.Q FROM Doc.Lines L WHERE L.Q = 7"), 1);
    EXPECT_EQ(rows(stored), u"1|5;1|6;3|8;7|107");
    // Only the owner is assigned; two lines of one document are selected.
    EXPECT_EQ(changed(u"UPDATE L SET N = 50 FROM Doc.Lines L WHERE L.Q < 7"), 2);
    EXPECT_EQ(rows(stored), u"50|5;50|6;3|8;7|107");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"3;7;50");
    // Inside a transaction of the caller, rolled back with it.
    db_->beginTransaction();
    EXPECT_EQ(changed(u"UPDATE L SET N = L.Q FROM Doc.Lines L WHERE L.Q = 8"), 1);
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"7;8;50");
    db_->rollbackTransaction();
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"3;7;50");
}

// A condition on a line's own key changes that line only, by key: UPDATE, a dependent DELETE of
// its parts, and DELETE with its parts; the lines and parts of the same document and of the other
// stay. The owner's key read through the lines selects all the lines of that document.
TEST_F(WriteEndToEnd, ALineIsChangedByItsOwnKey) {
    // A reference constant names a table by number; nested tables have none of their own, so a
    // table named like the nested one gives the constants of the line keys.
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD LineID REF SELF, "
        u"FIELD Q NUMERIC(5,0), TABLE Parts (FIELD C NUMERIC(5,0)))); CREATE TABLE Lines (FIELD ID REF SELF)");
    auto id = [](char16_t kind, int n) {
        const std::string digits = std::to_string(100 + n).substr(1);
        return core::wstring(29, kind) + core::ascii_to_wide(digits) + u"0";
    };
    auto str = [](int n) { return core::ascii_to_wide(std::to_string(n)); };
    for (int d = 1; d <= 2; ++d) {
        engineSql(u"INSERT INTO _Doc (_IDRRef, _N) VALUES (0x" + id(u'D', d) + u", " + str(d) + u")");
        for (int l = 1; l <= 2; ++l) {
            const int line = d * 10 + l;
            engineSql(u"INSERT INTO _Doc_Lines (_Doc_IDRRef, _KeyField, _LineIDRRef, _Q) VALUES (0x" + id(u'D', d) +
                      u", 0x0000000" + str(l) + u", 0x" + id(u'E', line) + u", " + str(line) + u")");
            for (int p = 1; p <= 2; ++p)
                engineSql(u"INSERT INTO _Doc_Lines_Parts (_Lines_LineIDRRef, _KeyField, _C) VALUES (0x" +
                          id(u'E', line) + u", 0x0000000" + str(p) + u", " + str(line) + u")");
        }
    }
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    auto ref = [&](const char16_t* table, const core::wstring& hex) {
        return str(schema->tableByName(table)->tableNumber()) + u":" + hex;
    };
    auto changed = [&](const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result = run(text);
        int32_t count = -1;
        if (result) {
            result->reset();
            if (result->next()) result->getInt32(0, count);
        }
        return count;
    };
    const core::wstring lines = u"SELECT L.Q AS Q FROM Doc.Lines L ORDER BY L.Q";
    auto parts = [&] {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, u"SELECT _C FROM _Doc_Lines_Parts ORDER BY _C", {cell_numeric}, {}, {});
        core::wstring list;
        core::Numeric n;
        while (out && out->next())
            list += (list.empty() ? u"" : u";") + (out->getNumeric(0, n) ? n.toString() : core::wstring(u"?"));
        return list;
    };
    ASSERT_EQ(rows(lines), u"11;12;21;22");
    ASSERT_EQ(parts(), u"11;11;12;12;21;21;22;22");
    EXPECT_EQ(rows(u"SELECT L.Q AS Q FROM Doc.Lines L WHERE L.LineID = " + ref(u"Lines", id(u'E', 12))), u"12");

    EXPECT_EQ(changed(u"UPDATE L SET Q = L.Q + 100 FROM Doc.Lines L WHERE L.LineID = " + ref(u"Lines", id(u'E', 12))),
              1);
    EXPECT_EQ(rows(lines), u"11;21;22;112");
    // The document's key is no line's.
    EXPECT_EQ(changed(u"UPDATE L SET Q = 0 FROM Doc.Lines L WHERE L.LineID = " + ref(u"Lines", id(u'D', 1))), 0);
    EXPECT_EQ(rows(lines), u"11;21;22;112");

    EXPECT_EQ(changed(u"UPDATE L SET Q = L.Q + 100, (DELETE FROM Parts) FROM Doc.Lines L WHERE L.LineID = " +
                      ref(u"Lines", id(u'E', 21))),
              1);
    EXPECT_EQ(rows(lines), u"11;22;112;121");
    EXPECT_EQ(parts(), u"11;11;12;12;22;22");

    EXPECT_EQ(changed(u"DELETE FROM L FROM Doc.Lines L WHERE L.LineID = " + ref(u"Lines", id(u'E', 11))), 1);
    EXPECT_EQ(rows(lines), u"22;112;121");
    EXPECT_EQ(parts(), u"12;12;22;22");

    // Through the owner's key: every line of the document, with its parts.
    EXPECT_EQ(changed(u"DELETE FROM L FROM Doc.Lines L WHERE L.ID = " + ref(u"Doc", id(u'D', 2))), 2);
    EXPECT_EQ(rows(lines), u"112");
    EXPECT_EQ(parts(), u"12;12");
}

// A DELETE followed by more than ";" is refused before it runs: "Doc.Lines" names no target, and
// "Doc" alone would take every document.
TEST_F(WriteEndToEnd, ADeleteFollowedByMoreChangesNothing) {
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD Q NUMERIC(5,0)))");
    run(u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((1, ((5), (6))), (2, ((7))))");
    try {
        run(u"DELETE FROM Doc.Lines WHERE Q = 5");
        ADD_FAILURE() << "the statement ran";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 121);
    }
    EXPECT_EQ(rows(u"SELECT L.N AS N, L.Q AS Q FROM Doc.Lines L ORDER BY L.Q"), u"1|5;1|6;2|7");
    run(u"DELETE FROM L FROM Doc.Lines L WHERE L.Q = 5");
    EXPECT_EQ(rows(u"SELECT L.N AS N, L.Q AS Q FROM Doc.Lines L ORDER BY L.Q"), u"1|6;2|7");
}

}  // namespace

namespace {

// A DELETE whose condition holds the key and more deletes the lines of the record only with the
// record: a record that the rest of the condition keeps keeps its lines.
TEST_F(WriteEndToEnd, ARecordThatTheConditionKeepsKeepsItsLines) {
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD Q NUMERIC(5,0)))");
    run(u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((1, ((5), (6))), (2, ((7))))");
    const core::wstring stored = u"SELECT L.N AS N, L.Q AS Q FROM Doc.Lines L ORDER BY L.Q";
    core::InterfacePtr<IRecordReader> key;
    storage_->execute(key, u"SELECT _IDRRef FROM _Doc WHERE _N = 1", {cell_binary}, {}, {});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(key && key->next() && key->getBinaryBytes(0, bytes) && bytes.size() == 16);
    core::InterfacePtr<IDBSchema> schema;
    db_->currentSchema(schema);
    core::wstring ref = core::ascii_to_wide(std::to_string(schema->tableByName(u"Doc")->tableNumber())) + u":";
    for (uint8_t b : bytes) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        ref += digits[b >> 4];
        ref += digits[b & 15];
    }
    run(u"DELETE FROM Doc WHERE Doc.ID = " + ref + u" AND Doc.N = 2");
    EXPECT_EQ(rows(stored), u"1|5;1|6;2|7");
    run(u"DELETE FROM Doc WHERE Doc.ID = " + ref + u" AND Doc.N = 1");
    EXPECT_EQ(rows(stored), u"2|7");
}

// An INSERT followed by more than ";" is refused before its rows are written: literal rows with
// their lines, and the rows of a SELECT into a table with and without a key field.
TEST_F(WriteEndToEnd, AnInsertFollowedByMoreInsertsNothing) {
    run(u"CREATE TABLE Doc (FIELD ID REF SELF, FIELD N NUMERIC(5,0), TABLE Lines (FIELD Q NUMERIC(5,0))); "
        u"CREATE TABLE Plain (FIELD N NUMERIC(5,0))");
    run(u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((1, ((5))))");
    const core::wstring stored = u"SELECT L.N AS N, L.Q AS Q FROM Doc.Lines L ORDER BY L.Q";
    for (const char16_t* statement :
         {u"INSERT INTO Doc (N) VALUES (2) Doc", u"INSERT INTO Doc (N, Lines.(Q)) VALUES ((3, ((6), (7)))) Doc",
          u"INSERT INTO Plain (N) VALUES (SELECT D.N FROM Doc D) Plain",
          u"INSERT INTO Doc (N) VALUES (SELECT D.N + 10 FROM Doc D) Doc"}) {
        SCOPED_TRACE(core::to_utf8(statement));
        try {
            run(statement);
            ADD_FAILURE() << "the statement ran";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.messageId(), 121);
        }
        EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"1");
        EXPECT_EQ(rows(stored), u"1|5");
        EXPECT_EQ(rows(u"SELECT COUNT(*) AS C FROM Plain P"), u"0");
    }
    run(u"INSERT INTO Doc (N) VALUES (2);");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Doc D ORDER BY D.N"), u"1;2");
}

// NULL given to a field of several kinds stays NULL: the kind column is NULL, not the first kind's
// empty value; a value of either kind reads back as given.
TEST_F(WriteEndToEnd, NullInAFieldOfSeveralKindsStaysNull) {
    run(u"CREATE TABLE Mixed (FIELD ID REF SELF, FIELD N NUMERIC(3,0), FIELD V (NUMERIC(10,2), STRING(10) VARYING) "
        u"NULL)");
    run(u"INSERT INTO Mixed (N, V) VALUES (1, NULL); INSERT INTO Mixed (N, V) VALUES (2, 5); "
        u"INSERT INTO Mixed (N, V) VALUES (3, \"x\")");
    EXPECT_EQ(rows(u"SELECT M.N AS N FROM Mixed M WHERE M.V IS NULL"), u"1");
    EXPECT_EQ(rows(u"SELECT M.N AS N FROM Mixed M WHERE M.V IS NOT NULL ORDER BY M.N"), u"2;3");
    run(u"UPDATE Mixed SET V = NULL WHERE Mixed.N = 2");
    EXPECT_EQ(rows(u"SELECT M.N AS N FROM Mixed M WHERE M.V IS NULL ORDER BY M.N"), u"1;2");
}

}  // namespace
