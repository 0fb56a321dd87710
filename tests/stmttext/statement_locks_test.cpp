// Record lock checks of changed records, the key-table read, block temporary-table names,
// storage-column names, reserved-word aliases.
#include "stmttext/statement_locks.h"

#include <gtest/gtest.h>

#include "fakes/recording_engine_connection.h"
#include "infobase/object_lock_table.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"
#include "stmttext/storage_column_names.h"
#include "stmttext/transact_sql_names.h"
#include "stmttext/translator_support.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Builds rows with a single unnamed 16-byte id column; the ids are zero except for the last byte,
// so a row can be named by a small number. Each row has to be closed with endRow.
core::InterfacePtr<RecordBuffer> idRows(std::initializer_list<uint8_t> lastBytes) {
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    for (uint8_t last : lastBytes) {
        uint8_t id[16] = {};
        id[15] = last;
        rows->putBinary(std::span<const uint8_t>(id, 16));
        rows->endRow();
    }
    return rows;
}

// Must produce the same bytes as idRows, because the tests take a lock by key and then expect the
// check on the rows to find it.
ObjectKey keyOf(uint32_t table, uint8_t last) {
    uint8_t id[16] = {};
    id[15] = last;
    return ObjectKey(table, id);
}

// Replaces message 450 alone, so that the inserted table name is visible in the error text; other
// ids go to the common marked texts.
const char16_t* lockMessage(unsigned id, int language) {
    return id == 450 ? u"Records of %s are locked" : marked_message(id, language);
}

TEST(StatementLocks, RecordsLockedByAnotherOwnerAreRefused) {
    // The message table is registered globally, so the previous one is kept and put back at the
    // end for the tests that follow.
    const core::MessageLookup previous = core::register_message_table(&lockMessage);
    auto schema = parser_test_schema();
    IDBTable* t = schema->tableByName(u"T");
    const auto number = static_cast<uint32_t>(t->tableNumber());
    auto locks = core::InterfacePtr<ObjectLockTable>(new ObjectLockTable());
    // This owner has number 1. Locks taken below under number 2 therefore belong to somebody else.
    RecordLockOwner me{locks.get(), 1, true, u""};
    // Nobody else holds them: every lock is given back at once.
    auto free = idRows({1, 2});
    checkRecordsNotLocked(me, t, *free);
    int32_t held = 0;
    int32_t inTransaction = 0;
    // A false result means that the table holds nothing for the key, so the check left no lock
    // behind.
    EXPECT_FALSE(locks->counts(keyOf(number, 1), held, inTransaction));
    // Our own lock stays as it was.
    ASSERT_NE(locks->acquire(keyOf(number, 2), u"", 1, false), lock_refused);
    auto own = idRows({2});
    checkRecordsNotLocked(me, t, *own);
    ASSERT_TRUE(locks->counts(keyOf(number, 2), held, inTransaction));
    EXPECT_EQ(held, 1);
    // Another owner's lock: kind 1, message 450 with the table's name in its text.
    ASSERT_NE(locks->acquire(keyOf(number, 3), u"", 2, false), lock_refused);
    // Record 1 is free and record 3 is taken, so the refusal has to come from a row after the
    // first.
    auto locked = idRows({1, 3});
    try {
        checkRecordsNotLocked(me, t, *locked);
        FAIL() << "no refusal";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_lock);
        EXPECT_EQ(e.messageId(), 450);
        EXPECT_EQ(e.text(), u"Records of T are locked");
        EXPECT_EQ(e.detail(), e.text());
    }
    // Without a lock table nothing is checked.
    auto again = idRows({3});
    // Record 3 is still locked by owner 2, so returning without an exception shows that a default
    // owner, having no lock table, skips the check.
    checkRecordsNotLocked(RecordLockOwner{}, t, *again);
    core::register_message_table(previous);
}

// The recording connection turns a call into text, which pins both the statement and the fact that
// exactly one was sent. DISTINCT matters because the key table may hold a key more than once.
TEST(StatementLocks, KeyTableKeysAreReadDistinct) {
    auto schema = parser_test_schema();
    auto engine = RecordingEngineConnection::create(dbms_sql_server);
    core::InterfacePtr<IRecordReader> keys = selectKeyTableKeys(*engine, schema->tableByName(u"T"));
    EXPECT_TRUE(keys);
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0], u"execute(SELECT DISTINCT _IDRRef FROM #K5TmpTable, 10, 0)");
}

// A block keeps the name it was first given, so naming it again uses up no number. After reset a
// fresh block is needed to see numbering restart at 1, as the older ones are already named.
TEST(StatementLocks, BlockTemporaryTablesAreNumberedPerBatch) {
    StatementNames names;
    SqlPtr<SqlQueryBlock> first(new SqlQueryBlock(nullptr, 1));
    SqlPtr<SqlQueryBlock> second(new SqlQueryBlock(nullptr, 1));
    nameBlockTempTable(*first, names);
    nameBlockTempTable(*second, names);
    nameBlockTempTable(*first, names);  // named once
    EXPECT_EQ(first->name, u"#K5TmpTable1");
    EXPECT_EQ(second->name, u"#K5TmpTable2");
    names.reset();
    SqlPtr<SqlQueryBlock> next(new SqlQueryBlock(nullptr, 1));
    nameBlockTempTable(*next, names);
    EXPECT_EQ(next->name, u"#K5TmpTable1");
}

// Component -1 selects the type column and 0 upwards the stored types in order; upper picks the
// table-number half of a reference. Y holds several types, so component 1 gives "_Y" plus
// "_RRRef", while Z holds one and its suffix follows directly: "_ZRRef".
TEST(StatementLocks, StorageColumnNames) {
    TranslatedSelect run(u"SELECT T.A AS X, T.RC AS Y, T.RA AS Z, T.S FROM T", dbms_file_engine);
    struct Case {
        size_t item;
        int32_t component;
        bool upper;
        const char16_t* name;
    } cases[] = {
        {0, 0, false, u"_X"},    {1, -1, false, u"_Y_TYPE"}, {1, 0, false, u"_Y_N"}, {1, 1, false, u"_Y_RRRef"},
        {2, 0, true, u"_ZTRef"}, {2, 0, false, u"_ZRRef"},   {3, 0, false, u""},  // an unnamed value has no
                                                                                  // storage-column name
    };
    for (const Case& c : cases) {
        // The leading character shows that the name is appended and that existing text survives,
        // even when nothing is added.
        core::wstring out = u"<";
        selectItemColumnName(*run.run.item(c.item), out, c.component, c.upper);
        EXPECT_EQ(out, u"<" + core::wstring(c.name)) << c.item << " " << c.component;
    }
    IDBField* rc = run.run.schema->tableByName(u"T")->fieldByName(u"RC");
    core::wstring out = u"x.";
    appendStorageColumnName(rc, 1, false, out);
    EXPECT_EQ(out, u"x._RC_RRRef");
}

// The match ignores case but needs the whole word: select and Order are bracketed with their
// spelling kept, while _T_Order is left alone. The file engine gets the alias unchanged in all
// rows.
TEST(TransactSqlNames, ReservedWordsAreBracketedOnSqlServerOnly) {
    struct Case {
        const char16_t* alias;
        const char16_t* engine;
        const char16_t* server;
    } cases[] = {
        {u"Order", u"Order", u"[Order]"}, {u"select", u"select", u"[select]"},
        {u"KEY", u"KEY", u"[KEY]"},       {u"IDENTITY_INSERT", u"IDENTITY_INSERT", u"[IDENTITY_INSERT]"},
        {u"Goods", u"Goods", u"Goods"},   {u"_T_Order", u"_T_Order", u"_T_Order"},
        {u"f_1", u"f_1", u"f_1"},         {u"Заказ", u"Заказ", u"Заказ"},
    };
    for (const Case& c : cases) {
        core::wstring engine;
        core::wstring server;
        appendAlias(c.alias, dbms_file_engine, engine);
        appendAlias(c.alias, dbms_sql_server, server);
        EXPECT_EQ(engine, c.engine);
        EXPECT_EQ(server, c.server);
    }
}

}  // namespace
}  // namespace korvane
