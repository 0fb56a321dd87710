// Sending the INSERT statements of row contexts: per row context on the file engine (its temporary
// tables made before and dropped after), one batch on SQL Server whose INSERT rows are summed; and
// the key test of the file engine.
#include "database/run/insert_rows_sender.h"

#include <gtest/gtest.h>

#include <deque>

#include "database/select_model_support.h"
#include "fakes/recording_engine_connection.h"
#include "platform/core/numeric.h"

using namespace korvane;
using korvane::testing::make_block;
using korvane::testing::RecordingEngineConnection;

namespace {

// These tests run InsertRowsSender against engines that record what they are sent and answer from
// a script, then compare the returned row total and the exact order of statements. The file engine
// tests queue one result for each statement that is executed, while the SQL Server test overrides
// runBatch and answers a whole list at once. The row contexts carry the temporary table and its
// SELECT, and a callback supplies the INSERT text for the context it is given.
core::InterfacePtr<IRecordReader> count_rows(const char* count) {
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    rows->putNumeric(core::Numeric::fromAscii(count));
    rows->endRow();
    return core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get()));
}

// Two row contexts; the second materializes its block into #K5TmpTable1.
struct Rows {
    std::vector<SqlPtr<SqlStatementContext>> contexts{SqlPtr<SqlStatementContext>(new SqlStatementContext(nullptr)),
                                                      SqlPtr<SqlStatementContext>(new SqlStatementContext(nullptr))};
    Rows() {
        make_block(*contexts[0], 2, u"", u"");
        make_block(*contexts[1], 2, u"#K5TmpTable1", u"SELECT ... INTO #K5TmpTable1", 1);
    }
    // The callback captures this and tells the contexts apart by address. A Rows object therefore
    // has to stay where it was built: a copy's callback would still look at the contexts of the
    // original.
    InsertRowsSender::InsertText text = [this](SqlStatementContext& c) {
        return &c == contexts[0].get() ? core::wstring(u"INSERT 1") : core::wstring(u"INSERT 2");
    };
};

// Keeps the statement texts in the order they arrive and answers in the nested shape of a batch:
// one outer row for each statement, whose single cell is that statement's own record set.
class BatchAnswers : public RecordingEngineConnection {
public:
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return RecordingEngineConnection::queryInterface(riid, out);
    }
    uint32_t addRef() override { return RecordingEngineConnection::addRef(); }
    uint32_t release() override { return RecordingEngineConnection::release(); }
    std::vector<core::wstring> statements;
    void runBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<BatchStatement>& list,
                  const std::vector<EngineParameter>&) override {
        auto answer = RecordBuffer::create();
        answer->begin({u""});
        for (const auto& s : list) {
            statements.push_back(s.text);
            // Every statement reports 5 rows; only the INSERTs may count.
            auto rows = count_rows("5");
            // The row is closed after its one table is put, so outer row n belongs to statement n,
            // and a statement that is not an INSERT takes up a row too.
            answer->putTable(rows.get());
            answer->endRow();
        }
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(answer.get()));
    }

protected:
    void* findInterface(const core::GUID& riid) override { return RecordingEngineConnection::findInterface(riid); }
};

TEST(InsertRowsSender, NoRowContextsSendNothing) {
    auto engine = RecordingEngineConnection::create(0);
    InsertRowsSender sender(engine.get());
    // An empty context list must return before anything reaches the engine, temporary table drops
    // included, so the text callback's empty string is never sent as a statement.
    EXPECT_EQ(sender.sendInsertRows({}, [](SqlStatementContext&) { return core::wstring(); }), 0);
    EXPECT_EQ(sender.sendInsertRowsTransactSql({}, [](SqlStatementContext&) { return core::wstring(); }), 0);
    EXPECT_TRUE(engine->calls.empty());
}

TEST(InsertRowsSender, TheFileEngineSendsOneStatementPerRowContext) {
    auto engine = RecordingEngineConnection::create(0);
    // Results go to the execute calls in order: 2 rows for INSERT 1, null for the SELECT INTO, 3
    // rows for INSERT 2. The null adds nothing, so the total is 2 + 3 = 5. The dropTable calls use
    // up no result.
    engine->scriptedResults = {count_rows("2"), nullptr, count_rows("3")};
    Rows rows;
    InsertRowsSender sender(engine.get());
    EXPECT_EQ(sender.sendInsertRows(rows.contexts, rows.text), 5);
    // The named table is dropped before its SELECT INTO, so a leftover of that name cannot get in
    // the way, and again once INSERT 2 has read it. The first context names no table, so its
    // INSERT goes out without a SELECT before it.
    EXPECT_EQ(engine->calls, (std::vector<core::wstring>{u"execute(INSERT 1, , 0)", u"dropTable(#K5TmpTable1)",
                                                         u"execute(SELECT ... INTO #K5TmpTable1, , 0)",
                                                         u"execute(INSERT 2, , 0)", u"dropTable(#K5TmpTable)",
                                                         u"dropTable(#K5TmpTable)", u"dropTable(#K5TmpTable1)"}));
}

TEST(InsertRowsSender, SqlServerSumsTheInsertRowsOfOneBatch) {
    core::InterfacePtr<BatchAnswers> engine(new BatchAnswers());
    engine->setKind(1);
    Rows rows;
    InsertRowsSender sender(engine.get());
    // Five statements report 5 rows each, 25 in all. Adding just the two INSERT answers gives 10,
    // so a sum that took in the drops or the SELECT INTO would show here.
    EXPECT_EQ(sender.sendInsertRowsTransactSql(rows.contexts, rows.text), 10);
    EXPECT_EQ(engine->statements,
              (std::vector<core::wstring>{u"INSERT 1",
                                          u"IF OBJECT_ID(N'tempdb..#K5TmpTable1') IS NOT NULL DROP TABLE #K5TmpTable1",
                                          u"SELECT ... INTO #K5TmpTable1", u"INSERT 2", u"DROP TABLE #K5TmpTable1"}));
}

TEST(InsertRowsSender, KeyTestOnTheFileEngineOnly) {
    const std::vector<std::array<uint8_t, 16>> ids = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                                      {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};
    auto server = RecordingEngineConnection::create(1);
    // Kind 1 gives false without a single call, so here false means the test was not made and does
    // not show that the keys are absent.
    EXPECT_FALSE(InsertRowsSender(server.get()).countRowsWithKeys(u"_Goods", u"_IDRRef", ids));
    EXPECT_TRUE(server->calls.empty());
    auto engine = RecordingEngineConnection::create(0);
    // Two answers serve three calls below: a count of 1 gives true, a count of 0 gives false, and
    // the empty id list gives false without asking. That leaves two calls with two records each,
    // the 4 checked below.
    engine->scriptedResults = {count_rows("1"), count_rows("0")};
    InsertRowsSender sender(engine.get());
    EXPECT_TRUE(sender.countRowsWithKeys(u"_Goods", u"_IDRRef", ids));
    EXPECT_FALSE(sender.countRowsWithKeys(u"_Goods", u"_IDRRef", ids));
    EXPECT_FALSE(sender.countRowsWithKeys(u"_Goods", u"_IDRRef", {}));
    // The table is noted as one the statement reads for a change before the count is asked.
    ASSERT_EQ(engine->calls.size(), 4u);
    EXPECT_EQ(engine->calls[0], u"noteChangedTables(_Goods)");
    // Each id is written as 0x and 32 hex digits in byte order, with leading zeros kept and
    // letters in upper case. The ids are parted by a comma and a line break.
    EXPECT_EQ(engine->calls[1],
              u"execute(SELECT COUNT(*) FROM _Goods WHERE _IDRRef IN (\n"
              u"0x00000000000000000000000000000001,\n0xAB000000000000000000000000000002), 17, 0)");
}

}  // namespace
