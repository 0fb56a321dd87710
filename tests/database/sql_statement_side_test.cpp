// The database component with its engine SQL statement side: batches through the component, a
// failing batch inside a transaction, and the removal of an uncommitted new generation at detach.
#include "database/sql_statement_side.h"

#include <gtest/gtest.h>

#include "database/data_base_impl.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "fakes/recording_engine_connection.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/record_buffer.h"

using namespace korvane;
using korvane::testing::RecordingEngineConnection;

namespace {

// Runs SQL batches through a DataBaseImpl attached to a recording engine connection, so a test can
// check both the component's answer and the calls that reached the engine. The fixture stores an
// empty schema and attaches; run then sends text through executeString, and failure turns a
// DataBaseException into a comparable pair. Tests that compare engine calls clear the recorded
// list after their CREATE batches, so only the statement under test is left in it.
class ComponentBatches : public ::testing::Test {
protected:
    void SetUp() override {
        auto empty = DBSchema::create();
        // The stored schema and the statement side are both in place before attach, so the
        // component starts from an empty schema and each test creates its own tables.
        engine->writeStoredObject(u"DBSchema", empty.get());
        db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
        ASSERT_EQ(db->attach(engine.get(), nullptr), 0);
    }
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db->executeString(result, text);
        return result;
    }
    // The DataBaseException of a batch: {kind, message id}; {-1, -1} when it runs.
    std::pair<int32_t, int32_t> failure(const core::wstring& text) {
        // Only DataBaseException becomes a pair; another exception type leaves the helper and
        // fails the test.
        try {
            run(text);
        } catch (const DataBaseException& e) {
            return {e.code(), e.messageId()};
        }
        return {-1, -1};
    }

    // Members are destroyed in reverse order, so the fixture drops its reference to db first, then
    // manager, then engine. The statement side was given a plain pointer to manager, so keep db
    // declared last.
    core::InterfacePtr<RecordingEngineConnection> engine = RecordingEngineConnection::create();
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> db{new DataBaseImpl()};
};

TEST_F(ComponentBatches, BatchesAndThePositionText) {
    auto result = run(u"GET NGENERATIONS; GET NGENERATIONS");
    ASSERT_TRUE(result);
    // Each of the two statements contributes one row to the batch result.
    EXPECT_EQ(result->rowCount(), 2);
    // The statement takes 16 characters, offsets 0 to 15, so the first semicolon is at 16 and the
    // second at 17. The reported position is that of the second one, counted from zero.
    EXPECT_EQ(failure(u"GET NGENERATIONS;;"), std::make_pair(3, 118));
    core::wstring position;
    db->positionText(position);
    EXPECT_EQ(position, u" (pos=17)");
}

TEST_F(ComponentBatches, AFailingBatchInsideATransactionDoomsIt) {
    db->beginTransaction();
    EXPECT_EQ(failure(u"GET GENERATION"), std::make_pair(3, 495));
    // This text is valid by itself. It fails with kind 7 because the earlier error has already
    // doomed the transaction, and commitTransaction then returns false and ends it.
    EXPECT_EQ(failure(u"GET NGENERATIONS").first, 7);
    EXPECT_FALSE(db->commitTransaction());
    EXPECT_EQ(failure(u"GET NGENERATIONS"), std::make_pair(-1, -1)) << "usable after the rollback";
    // Outside a transaction a failure leaves the component usable.
    EXPECT_EQ(failure(u"GET X").second, 495);
    EXPECT_EQ(failure(u"GET NGENERATIONS"), std::make_pair(-1, -1));
}

TEST_F(ComponentBatches, SchemaChangesAreReportedAndTheSchemaIsSeen) {
    core::InterfacePtr<IRecordReader> result;
    core::InterfacePtr<IChangeSet> changes;
    uint8_t schemaChanged = 0;
    db->executeStringCollect(result, u"CREATE TABLE Goods (FIELD ID REF SELF)", changes, schemaChanged);
    EXPECT_EQ(schemaChanged, 1);
    core::InterfacePtr<IDBSchema> schema;
    db->currentSchema(schema);
    ASSERT_TRUE(schema);
    EXPECT_NE(schema->tableByName(u"Goods"), nullptr);
}

TEST_F(ComponentBatches, ASelectRunsThroughTheComponent) {
    run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(10,0))");
    // Drops the calls made by CREATE TABLE, so that the list below holds just the SELECT.
    engine->calls.clear();
    auto rows = RecordBuffer::create();
    // The scripted result has one unnamed column and no rows. The X checked below therefore cannot
    // come from the engine's answer; the component supplies it.
    rows->begin({u""});
    engine->scriptedResults.push_back(core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get())));
    auto result = run(u"SELECT G.A AS X FROM Goods G");
    EXPECT_EQ(engine->callsOf({u"execute"}),
              (std::vector<core::wstring>{u"execute(SELECT\n_Goods_G._A _X\nFROM\n_Goods _Goods_G, 3, 0)"}));
    ASSERT_TRUE(result && result->next());
    core::InterfacePtr<IRecordReader> selected;
    // The selected rows are a table nested in column 0 of the statement's row, so the outer reader
    // must be moved with next() first.
    ASSERT_TRUE(result->getTable(0, selected));
    EXPECT_EQ(selected->columnNames(), (std::vector<core::wstring>{u"X"}));
    // A SELECT refused inside a transaction makes it rollback-only.
    db->beginTransaction();
    // ID stands beside an aggregate without being grouped, which gives 376. The correct SELECT
    // after it gets kind 7, as any failure inside a transaction would cause.
    EXPECT_EQ(failure(u"SELECT SUM(A), ID FROM Goods"), std::make_pair(3, 376));
    EXPECT_EQ(failure(u"SELECT A FROM Goods").first, 7);
    EXPECT_FALSE(db->commitTransaction());
}

TEST_F(ComponentBatches, UpdateAndDeleteRunThroughTheComponent) {
    run(u"CREATE TABLE Plain (FIELD A NUMERIC(10,0))");
    engine->calls.clear();
    // Queues two empty results, one for the DELETE and one for the UPDATE.
    for (int i = 0; i < 2; ++i) {
        auto rows = RecordBuffer::create();
        rows->begin({u""});
        engine->scriptedResults.push_back(core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(rows.get())));
    }
    run(u"DELETE FROM Plain");
    // The assigned 5 is cast to the field's type, NUMERIC(10,0), while the 4 in the condition is
    // sent as written.
    run(u"UPDATE Plain SET A = 5 WHERE Plain.A = 4");
    EXPECT_EQ(
        engine->callsOf({u"execute"}),
        (std::vector<core::wstring>{
            u"execute(DELETE FROM _Plain\nFROM _Plain, , 0)",
            u"execute(UPDATE _Plain\nSET\n_A = CAST(5 AS NUMERIC(10,0))\nFROM _Plain\nWHERE\n_Plain._A = 4, , 0)"}));
}

TEST_F(ComponentBatches, DetachRemovesAnUncommittedNewGeneration) {
    run(u"CREATE TABLE T (FIELD ID REF SELF)");
    run(u"CREATE NEW GENERATION TABLE T (FIELD ID REF SELF, FIELD B BOOLEAN)");
    ASSERT_TRUE(manager->storedNewSchema());
    // From here on only calls made by detach are recorded, so the single dropTable proves that
    // _TNG goes and _T is left alone.
    engine->calls.clear();
    db->detach();
    EXPECT_FALSE(manager->storedNewSchema());
    EXPECT_EQ(engine->callsOf({u"dropTable"}), (std::vector<core::wstring>{u"dropTable(_TNG)"}))
        << "before a commit only the new copies are the generation's";
}

}  // namespace
