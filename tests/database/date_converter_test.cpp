// The connection's date converter in the database component: dates read from results, dates the
// record writer writes (the empty date among them) and every date literal of a statement text go
// through it. On SQL Server with a converter of a server whose dates lie 2000 years later (texts
// compared whole); attached without one; and the file engine's dates unchanged end to end.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/fake_date_converter.h"
#include "fakes/marked_messages.h"
#include "fakes/recording_engine_connection.h"
#include "file_engine_test.h"
#include "infobase/file_date_converter.h"
#include "infobase/object_lock_table.h"
#include "platform/core/numeric.h"
#include "record_reader_support.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"

using namespace korvane;
using korvane::testing::count_result;
using korvane::testing::FakeDateConverter;
using korvane::testing::reader_of;
using korvane::testing::RecordingEngineConnection;

namespace {

// A SQL Server connection: records every statement text (a batch's statements joined by
// "\n--\n"), answers SELECT statements with scripted rows and other statements with a count, and
// keeps the dates of the rows handed to its bulk insert as 14 digits.
class ServerEngine : public RecordingEngineConnection {
public:
    static core::InterfacePtr<ServerEngine> create() {
        core::InterfacePtr<ServerEngine> e(new ServerEngine());
        e->setKind(dbms_sql_server);
        return e;
    }
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return RecordingEngineConnection::queryInterface(riid, out);
    }
    uint32_t addRef() override { return RecordingEngineConnection::addRef(); }
    uint32_t release() override { return RecordingEngineConnection::release(); }

    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text, const std::vector<int32_t>&,
                 const RecordSetList&, const std::vector<EngineParameter>&) override {
        texts.push_back(text);
        out = answer(text);
    }
    void runBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<BatchStatement>& statements,
                  const std::vector<EngineParameter>&) override {
        core::wstring text;
        auto list = RecordBuffer::create();
        list->begin({u""});
        for (const auto& s : statements) {
            text += (text.empty() ? u"" : u"\n--\n") + s.text;
            list->putTable(answer(s.text).get());
            list->endRow();
        }
        texts.push_back(text);
        out = reader_of(list);
    }
    void insertRecords(const core::wstring& tableName, IRecordReader* rows, bool noLockHint,
                       const std::vector<EngineColumnType>& columns) override {
        RecordingEngineConnection::insertRecords(tableName, rows, noLockHint, columns);
        rows->reset();
        while (rows->next())
            for (int32_t c = 0; c < rows->columnCount(); ++c) {
                core::Date d;
                if (rows->getDateTime(c, d)) insertedDates.push_back(d.toString());
            }
        rows->reset();
    }

    std::vector<core::wstring> texts;
    std::deque<core::InterfacePtr<IRecordReader>> selectAnswers;
    std::vector<core::wstring> insertedDates;

protected:
    void* findInterface(const core::GUID& riid) override { return RecordingEngineConnection::findInterface(riid); }

private:
    core::InterfacePtr<IRecordReader> answer(const core::wstring& text) {
        if (text.rfind(u"SELECT", 0) != 0 || selectAnswers.empty()) return count_result(1);
        auto rows = std::move(selectAnswers.front());
        selectAnswers.pop_front();
        return rows;
    }
};

// The rows of a result: values separated by "|", rows by ";", dates as 14 digits.
core::wstring rows_text(IRecordReader& result) {
    core::wstring out;
    result.reset();
    while (result.next()) {
        if (!out.empty()) out += u";";
        for (int32_t c = 0; c < result.columnCount(); ++c) {
            if (c != 0) out += u"|";
            core::Date d;
            core::Numeric n;
            if (result.getDateTime(c, d)) out += d.toString();
            else if (result.getNumeric(c, n)) out += n.toString();
            else out += u"?";
        }
    }
    return out;
}

// A database component on the SQL Server connection, given the converter (or none), with the
// tables Docs (ID key, Made, N) and Plain (Made, N; no key field).
struct ServerComponent {
    explicit ServerComponent(IDateConverter* dates) {
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
        EXPECT_EQ(db->attach(engine.get(), dates), 2000);
        db->setTransactionListener(locks.get());
        run(u"CREATE TABLE Docs (FIELD ID REF SELF, FIELD Made DATETIME, FIELD N NUMERIC(5,0)); "
            u"CREATE TABLE Plain (FIELD Made DATETIME, FIELD N NUMERIC(5,0))");
        engine->texts.clear();
    }
    ~ServerComponent() { db->detach(); }

    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db->executeString(result, text);
        return result;
    }
    // The rows of the SELECT of a one-statement batch.
    core::wstring select(const core::wstring& text) {
        auto batch = run(text);
        core::InterfacePtr<IRecordReader> result;
        if (!batch || !batch->next() || !batch->getTable(0, result) || !result) return u"<none>";
        return rows_text(*result);
    }
    // The text of the one statement call the batch made.
    core::wstring sent(const core::wstring& text) {
        engine->texts.clear();
        run(text);
        EXPECT_EQ(engine->texts.size(), 1u) << core::to_utf8(text);
        return engine->texts.empty() ? core::wstring() : engine->texts.back();
    }

    core::InterfacePtr<ServerEngine> engine = ServerEngine::create();
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<ObjectLockTable> locks{new ObjectLockTable()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
};

// One result row of the server: N and a date as the server keeps it.
core::InterfacePtr<IRecordReader> server_row(const char* n, const core::Date& made) {
    auto rows = RecordBuffer::create();
    rows->begin({u"", u""});
    rows->putNumeric(core::Numeric::fromAscii(n));
    rows->putDateTime(made);
    rows->endRow();
    return reader_of(rows);
}

int32_t error_kind(const std::function<void()>& work) {
    try {
        work();
    } catch (const DataBaseException& e) {
        return e.code();
    }
    return -1;
}

TEST(DateConverter, TheComponentKeepsTheGivenConverterWithoutAReference) {
    auto dates = FakeDateConverter::create(2000);
    const uint32_t before = dates->referenceCount();
    {
        ServerComponent server(dates.get());
        EXPECT_EQ(server.db->dateConverter(), dates.get());
        EXPECT_EQ(dates->referenceCount(), before);
        server.db->detach();
        EXPECT_EQ(server.db->dateConverter(), nullptr);
    }
    EXPECT_EQ(dates->referenceCount(), before);
}

// Every date literal of a Transact-SQL text is the converter's, the year shifted by its offset.
TEST(DateConverter, SqlServerDateLiteralsAreTheConvertersText) {
    auto dates = FakeDateConverter::create(2000);
    ServerComponent server(dates.get());
    struct Case {
        const char16_t* statement;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"SELECT D.N AS N FROM Docs D WHERE D.Made > DATETIME(2004,2,29)",
         u"SELECT\n_Docs_D._N _N\nFROM\n_Docs _Docs_D WITH(NOLOCK)\nWHERE\n"
         u"_Docs_D._Made > CONVERT(DATETIME, '4004-02-29 00:00:00', 120)"},
        {u"SELECT MAKEDATE(2004, 2, 29) AS M FROM Docs D",
         u"SELECT\nDATEADD(DAY, CAST(29 AS NUMERIC(2,0)) - 1, DATEADD(MONTH, CAST(2 AS NUMERIC(1,0)) - 1, "
         u"DATEADD(YEAR, CAST(2004 AS NUMERIC(4,0)) - 2000, CONVERT(DATETIME, '4000-01-01 00:00:00', 120)))) _M\n"
         u"FROM\n_Docs _Docs_D WITH(NOLOCK)"},
        {u"UPDATE Plain SET Made = DATETIME(2005,1,2,3,4,5)",
         u"UPDATE _Plain\nSET\n_Made = CONVERT(DATETIME, '4005-01-02 03:04:05', 120)\n"
         u"FROM _Plain WITH(SERIALIZABLE)"},
        {u"DELETE FROM Plain WHERE Plain.Made < DATETIME(1999,12,31)",
         u"DELETE FROM _Plain\nFROM _Plain WITH(SERIALIZABLE)\nWHERE\n"
         u"_Plain._Made < CONVERT(DATETIME, '3999-12-31 00:00:00', 120)"},
        {u"INSERT INTO Plain (Made, N) VALUES (SELECT DATETIME(2004,1,2), D.N FROM Docs D)",
         u"INSERT INTO _Plain\n(\n_Made,\n_N\n)\nSELECT\nCONVERT(DATETIME, '4004-01-02 00:00:00', 120),\n"
         u"_Docs_D._N\nFROM\n_Docs _Docs_D WITH(REPEATABLEREAD)"},
    };
    for (const Case& c : cases) EXPECT_EQ(server.sent(c.statement), c.text) << core::to_utf8(c.statement);
    EXPECT_EQ(dates->literalCalls, 5);
}

// Dates come back from the server through dateFromEngine, as the caller wrote them.
TEST(DateConverter, SqlServerResultDatesPassTheConverter) {
    auto dates = FakeDateConverter::create(2000);
    ServerComponent server(dates.get());
    server.engine->selectAnswers.push_back(server_row("1", core::Date(4004, 2, 29, 13, 30, 5)));
    server.engine->selectAnswers.push_back(server_row("2", core::Date(2001, 1, 1)));
    EXPECT_EQ(server.select(u"SELECT D.N AS N, D.Made AS M FROM Docs D ORDER BY D.N"), u"1|20040229133005");
    EXPECT_EQ(server.select(u"SELECT D.N AS N, D.Made AS M FROM Docs D ORDER BY D.N"), u"2|00010101000000")
        << "the server's empty date is the caller's empty date";
    EXPECT_EQ(dates->fromEngineCalls, 2);
}

// The record writer writes dates through dateToEngine: INSERT ... VALUES, a written record set,
// and the empty date of a field that the record set does not name.
TEST(DateConverter, SqlServerWrittenDatesPassTheConverter) {
    auto dates = FakeDateConverter::create(2000);
    ServerComponent server(dates.get());
    server.run(u"INSERT INTO Docs (Made, N) VALUES (DATETIME(2004,2,29,13,30,5), 1)");
    EXPECT_EQ(server.engine->insertedDates, std::vector<core::wstring>{u"40040229133005"});

    server.engine->insertedDates.clear();
    auto rows = RecordBuffer::create();
    rows->begin({u"Made", u"N"});
    rows->putDateTime(core::Date(1999, 12, 31, 23, 59, 59));
    rows->putNumeric(core::Numeric::fromAscii("2"));
    rows->endRow();
    server.db->applyRecordSet(u"Plain", reader_of(rows).get(), nullptr);
    EXPECT_EQ(server.engine->insertedDates, std::vector<core::wstring>{u"39991231235959"});

    server.engine->insertedDates.clear();
    auto onlyN = RecordBuffer::create();
    onlyN->begin({u"N"});
    onlyN->putNumeric(core::Numeric::fromAscii("3"));
    onlyN->endRow();
    server.db->applyRecordSet(u"Docs", reader_of(onlyN).get(), nullptr);
    EXPECT_EQ(server.engine->insertedDates, std::vector<core::wstring>{u"20010101000000"})
        << "the empty date as the server keeps it";
    EXPECT_EQ(dates->toEngineCalls, 3);
}

// A SQL Server connection attached without a converter: work without dates runs; a date literal,
// a result date and a written date are refused (kind 4), never passed on unconverted.
TEST(DateConverter, SqlServerWithoutAConverterRefusesEveryDate) {
    ServerComponent server(nullptr);
    server.engine->selectAnswers.push_back(count_result(1));
    EXPECT_EQ(server.select(u"SELECT D.N AS N FROM Docs D"), u"1");
    EXPECT_EQ(error_kind([&] { server.run(u"SELECT D.N AS N FROM Docs D WHERE D.Made > DATETIME(2004,2,29)"); }), 4);
    server.engine->selectAnswers.push_back(server_row("1", core::Date(4004, 2, 29)));
    EXPECT_EQ(error_kind([&] { server.run(u"SELECT D.N AS N, D.Made AS M FROM Docs D"); }), 4);
    EXPECT_EQ(error_kind([&] { server.run(u"INSERT INTO Plain (Made, N) VALUES (DATETIME(2004,2,29), 1)"); }), 4);
    EXPECT_TRUE(server.engine->insertedDates.empty());
}

// The file engine's converter, as the file infobase gives it: dates are stored, found and read
// back as they were written, the empty date included.
class FileEngineDates : public ComponentTest {
protected:
    IDateConverter* dates() override { return dates_.get(); }

    core::InterfacePtr<IDateConverter> dates_ = core::make_object<FileDateConverter, IDateConverter>();
};

TEST_F(FileEngineDates, DatesAreStoredAndReadAsTheyAre) {
    run(u"CREATE TABLE Docs (FIELD ID REF SELF, FIELD Made DATETIME, FIELD N NUMERIC(5,0))");
    run(u"INSERT INTO Docs (Made, N) VALUES (DATETIME(2004,2,29,13,30,5), 1)");
    auto onlyN = RecordBuffer::create();
    onlyN->begin({u"N"});
    onlyN->putNumeric(core::Numeric::fromAscii("2"));
    onlyN->endRow();
    db_->applyRecordSet(u"Docs", reader_of(onlyN).get(), nullptr);
    auto written = RecordBuffer::create();
    written->begin({u"Made", u"N"});
    written->putDateTime(core::Date(9999, 12, 31, 23, 59, 59));
    written->putNumeric(core::Numeric::fromAscii("3"));
    written->endRow();
    db_->applyRecordSet(u"Docs", reader_of(written).get(), nullptr);

    EXPECT_EQ(rows(u"SELECT D.N AS N, D.Made AS M FROM Docs D ORDER BY D.N"),
              u"1|20040229133005;2|00010101000000;3|99991231235959");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Docs D WHERE D.Made = DATETIME(2004,2,29,13,30,5)"), u"1");
    EXPECT_EQ(rows(u"SELECT D.N AS N FROM Docs D WHERE D.Made = DATETIME(1,1,1)"), u"2");
    EXPECT_EQ(rows(u"SELECT MAKEDATE(2004, 2, 29) AS M FROM Docs D WHERE D.N = 1"), u"20040229000000");
    run(u"UPDATE Docs SET Made = DATETIME(2005,1,2) WHERE Docs.N = 2");
    EXPECT_EQ(rows(u"SELECT D.N AS N, D.Made AS M FROM Docs D WHERE D.Made > DATETIME(2005,1,1) ORDER BY D.N"),
              u"2|20050102000000;3|99991231235959");
    // The engine holds exactly what was written: its own literal finds the row.
    core::InterfacePtr<IRecordReader> out;
    storage_->execute(out, u"SELECT COUNT(*) FROM _Docs WHERE _Made = {ts '2004-02-29 13:30:05'}", {cell_int32}, {},
                      {});
    int32_t n = -1;
    ASSERT_TRUE(out && out->next() && out->getInt32(0, n));
    EXPECT_EQ(n, 1);
}

}  // namespace
