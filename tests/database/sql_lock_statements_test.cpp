// LOCK and UNLOCK through the database component: the object lock table, the existence check of a
// newly locked record through the engine's key lookup, two owners, and the statements' errors.
#include <gtest/gtest.h>

#include <set>

#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "fakes/marked_messages.h"
#include "fakes/recording_engine_connection.h"
#include "infobase/object_lock_table.h"
#include "platform/core/messages.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"

using namespace korvane;
using korvane::testing::RecordingEngineConnection;

namespace {

// Stands for a record that was found. The engine below hands it out only for ids in its existing
// set.
class ExistingRecord final : public core::Implements<IRecordLock> {
public:
    bool recordExists() override { return true; }
};

// Records exist for the ids listed; a lookup of the id in `failing` fails.
class KeyedEngine final : public RecordingEngineConnection {
public:
    static core::InterfacePtr<KeyedEngine> make() { return core::InterfacePtr<KeyedEngine>(new KeyedEngine()); }
    void findByKey(core::InterfacePtr<IRecordLock>& out, const core::wstring& tableName, const core::wstring& indexName,
                   const core::wstring& keyColumn, int32_t valueKind, const core::wstring& keyText) override {
        // The base class runs first so that the lookup is recorded even when it then throws.
        RecordingEngineConnection::findByKey(out, tableName, indexName, keyColumn, valueKind, keyText);
        // Failure is tested before existence, so an id that is in both places fails.
        if (keyText == failing) throw DataBaseException(db_error_engine, u"lookup failed");
        if (existing.count(keyText) != 0) out = core::InterfacePtr<IRecordLock>(new ExistingRecord());
    }
    std::set<core::wstring> existing;
    core::wstring failing;
};

// Each id is 16 bytes written as 32 hexadecimal digits. The three differ only in their first byte,
// and SetUp leaves the third out of the existing records.
const core::wstring id1 = u"000102030405060708090A0B0C0D0E0F";
const core::wstring id2 = u"100102030405060708090A0B0C0D0E0F";
const core::wstring id3 = u"200102030405060708090A0B0C0D0E0F";

// Two database components share one engine, one structure manager and one lock table, so a lock
// taken through one is seen by the other. An owner is the component together with the lock key,
// not the component alone.
class LockStatements : public ::testing::Test {
protected:
    void SetUp() override {
        auto empty = DBSchema::create();
        engine->writeStoredObject(u"DBSchema", empty.get());
        for (auto* db : {first.get(), second.get()}) {
            db->setStatementSide(std::make_unique<SqlStatementSide>(*db, manager.get()));
            ASSERT_EQ(db->attach(engine.get(), nullptr), 0);
            // This link lets the end of a transaction release the locks taken inside it, which the
            // rollback test relies on.
            db->setTransactionListener(locks.get());
        }
        // Only the first component creates the tables, after both are attached. The second must
        // see them as well, since its statements name Goods.
        run(first,
            u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD N NUMERIC(5,0)); "
            u"CREATE TABLE Plain (FIELD N NUMERIC(5,0))");
        core::InterfacePtr<IDBSchema> schema;
        first->currentSchema(schema);
        // The numbers are read from the schema because references in statement text must carry the
        // table's real number.
        goods = schema->tableByName(u"Goods")->tableNumber();
        plain = schema->tableByName(u"Plain")->tableNumber();
        engine->existing = {id1, id2};
        // Calls made during setup are dropped so that the tests count only their own lookups.
        engine->calls.clear();
    }
    // Gives one number per result row. A batch of several LOCK or UNLOCK statements answers with
    // one row for each, in order, and a batch without a result gives an empty list. Errors pass to
    // the caller.
    static std::vector<int32_t> run(const core::InterfacePtr<DataBaseImpl>& db, const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db->executeString(result, text);
        std::vector<int32_t> values;
        if (!result) return values;
        result->reset();
        while (result->next()) {
            // LOCK and UNLOCK answer 0 or 1, so a -1 in the list shows that no value was read.
            int32_t v = -1;
            result->getInt32(0, v);
            values.push_back(v);
        }
        return values;
    }
    // {kind, message id} of the batch's error; {-1, -1} when it runs.
    static std::pair<int32_t, int32_t> failure(const core::InterfacePtr<DataBaseImpl>& db, const core::wstring& text) {
        try {
            run(db, text);
        } catch (const DataBaseException& e) {
            return {e.code(), e.messageId()};
        }
        return {-1, -1};
    }
    core::wstring lock(const core::wstring& id, const core::wstring& key = u"k") const {
        return u"LOCK Goods (" + ref(id) + u") WITH LOCK KEY (\"" + key + u"\")";
    }
    // Prefixing the LOCK text turns it into "UNLOCK Goods (...)", so both statements always name
    // the same record and key in the same form.
    core::wstring unlock(const core::wstring& id, const core::wstring& key = u"k") const {
        return u"UN" + lock(id, key);
    }
    // A reference is written as the table number, a colon and the id. With table number 7, id1
    // becomes 7:000102 and so on.
    core::wstring ref(const core::wstring& id) const { return core::ascii_to_wide(std::to_string(goods)) + u":" + id; }
    // Asks the lock table directly instead of running a statement, so checking changes nothing.
    // The key holds only table and record, so the answer covers a lock of any owner.
    bool locked(const core::wstring& id) const {
        TableRecordRef key;
        key.tableNumber = static_cast<uint32_t>(goods);
        for (size_t i = 0; i < 16; ++i)
            key.recordId[i] = static_cast<uint8_t>(std::stoi(core::to_utf8(id.substr(2 * i, 2)), nullptr, 16));
        int32_t held = 0;
        int32_t inTransaction = 0;
        return locks->counts(key, held, inTransaction);
    }

    // Members are destroyed in reverse order, so the databases are released before the engine,
    // manager and lock table whose raw pointers SetUp gave them.
    core::InterfacePtr<KeyedEngine> engine = KeyedEngine::make();
    core::InterfacePtr<DBStructureManager> manager{new DBStructureManager()};
    core::InterfacePtr<ObjectLockTable> locks{new ObjectLockTable()};
    core::InterfacePtr<DataBaseImpl> first{new DataBaseImpl()};
    core::InterfacePtr<DataBaseImpl> second{new DataBaseImpl()};
    int32_t goods = 0;
    int32_t plain = 0;
};

TEST_F(LockStatements, AnExistingRecordIsLockedAndItsLookupNamesTheKeyIndex) {
    EXPECT_EQ(run(first, lock(id1)), (std::vector<int32_t>{1}));
    EXPECT_TRUE(locked(id1));
    // The lookup gets the bare id as key text, without the table number that the statement's
    // reference carries.
    EXPECT_EQ(engine->callsOf({u"findByKey"}),
              (std::vector<core::wstring>{u"findByKey(_Goods, _IDRRefIDX, _IDRRef, 8, " + id1 + u")"}));
}

TEST_F(LockStatements, AnAbsentRecordAnswersZeroAndLeavesNoLock) {
    // A missing record is an answer of 0, not an error. The lock must be gone afterwards, or the
    // second owner below would be refused.
    EXPECT_EQ(run(first, lock(id3)), (std::vector<int32_t>{0}));
    EXPECT_FALSE(locked(id3));
    // Another owner can take it at once.
    engine->existing.insert(id3);
    EXPECT_EQ(run(second, lock(id3, u"other")), (std::vector<int32_t>{1}));
}

TEST_F(LockStatements, TheSameOwnerTwiceThenASecondOwnerIsRefused) {
    EXPECT_EQ(run(first, lock(id1) + u"; " + lock(id1)), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(engine->callsOf({u"findByKey"}).size(), 1u) << "only a new lock looks the record up";
    // Caught here rather than through failure(), because the detail naming the table is checked
    // too.
    try {
        run(second, lock(id1));
        ADD_FAILURE() << "a second owner took the lock";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_lock);
        EXPECT_EQ(e.messageId(), 450);
        EXPECT_EQ(e.detail(), core::format_message(450, {u"Goods"}));
    }
    // The same owner under another lock key is refused too.
    EXPECT_EQ(failure(first, lock(id1, u"other")), std::make_pair(1, 450));
    // Counted locks go with as many UNLOCKs; then the record is free.
    EXPECT_EQ(run(first, unlock(id1) + u"; " + unlock(id1) + u"; " + unlock(id1)), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_FALSE(locked(id1));
    EXPECT_EQ(run(second, lock(id1)), (std::vector<int32_t>{1}));
}

TEST_F(LockStatements, UnlockOfAnotherOwnersLockAnswersZeroAndKeepsIt) {
    run(first, lock(id2));
    EXPECT_EQ(run(second, unlock(id2)), (std::vector<int32_t>{0}));
    EXPECT_TRUE(locked(id2));
}

TEST_F(LockStatements, AFailingLookupGivesTheLockBackBeforeTheErrorPasses) {
    // This id is also among the existing records, so only the failure can explain the outcome. The
    // lock is taken before the lookup, which is why it has to be given back.
    engine->failing = id2;
    EXPECT_EQ(failure(first, lock(id2)), std::make_pair(int32_t{db_error_engine}, 0));
    EXPECT_FALSE(locked(id2));
    engine->failing.clear();
    EXPECT_EQ(run(second, lock(id2)), (std::vector<int32_t>{1}));
}

TEST_F(LockStatements, ARefusalInsideATransactionDoomsIt) {
    // Taken outside any transaction and never released, so the second component's attempt on the
    // same record is bound to be refused.
    run(first, lock(id1));
    second->beginTransaction();
    EXPECT_EQ(failure(second, lock(id1)), std::make_pair(1, 450));
    // The second record is free, so this statement fails only because the earlier refusal has
    // already doomed the transaction.
    EXPECT_EQ(failure(second, lock(id2)).first, db_error_broken);
    // The commit reports false yet still ends the doomed transaction, since the next one starts
    // and locks normally.
    EXPECT_FALSE(second->commitTransaction());
    // A lock taken inside a transaction goes with its rollback.
    second->beginTransaction();
    EXPECT_EQ(run(second, lock(id2)), (std::vector<int32_t>{1}));
    second->rollbackTransaction();
    EXPECT_FALSE(locked(id2));
}

TEST_F(LockStatements, StatementErrors) {
    const core::wstring goodsRef = ref(id1);
    // The same record id under the other table's number. It gives LOCK Plain a reference to its
    // own table, so that the refusal comes from the table, which has no ID field, and gives LOCK
    // Goods a reference to the wrong table.
    const core::wstring plainRef = core::ascii_to_wide(std::to_string(plain)) + u":" + id1;
    // The statement is cut off or spoilt at successive places, and each place has its own message.
    // The last LOCK is well formed and fails only because of the statement before it in the batch.
    const struct {
        core::wstring text;
        int32_t message;
    } cases[] = {
        {u"LOCK", 122},
        {u"LOCK Nope (" + goodsRef + u") WITH LOCK KEY (\"k\")", 267},
        {u"LOCK Plain (" + plainRef + u") WITH LOCK KEY (\"k\")", 213},
        {u"LOCK Goods " + goodsRef, 126},
        {u"LOCK Goods (5) WITH LOCK KEY (\"k\")", 337},
        {u"LOCK Goods (" + plainRef + u") WITH LOCK KEY (\"k\")", 339},
        {u"LOCK Goods (" + goodsRef + u" WITH", 132},
        {u"LOCK Goods (" + goodsRef + u")", 338},
        {u"LOCK Goods (" + goodsRef + u") WITH KEY", 333},
        {u"LOCK Goods (" + goodsRef + u") WITH LOCK Name", 334},
        {u"LOCK Goods (" + goodsRef + u") WITH LOCK KEY \"k\"", 126},
        {u"LOCK Goods (" + goodsRef + u") WITH LOCK KEY (5)", 335},
        {u"LOCK Goods (" + goodsRef + u") WITH LOCK KEY (\"k\"", 132},
        {u"UNLOCK Goods (" + goodsRef + u") WITH LOCK KEY (\"k\") X", 121},
        {u"GET NGENERATIONS; " + lock(id1), 304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(failure(first, c.text), std::make_pair(int32_t{db_error_statement}, c.message));
    }
    // Several cases name the table and record correctly before going wrong, so this shows that no
    // lock is taken until the statement has been read to its end.
    EXPECT_FALSE(locked(id1));
}

// LOCK and UNLOCK followed by more than ";" are refused before the lock is taken or given back.
TEST_F(LockStatements, AStatementFollowedByMoreLeavesTheLocksAsTheyWere) {
    EXPECT_EQ(failure(first, lock(id1) + u" Goods"), std::make_pair(int32_t{db_error_statement}, 121));
    EXPECT_FALSE(locked(id1));
    // The refusal comes before the record is even looked up.
    EXPECT_EQ(engine->callsOf({u"findByKey"}), std::vector<core::wstring>{});
    EXPECT_EQ(run(first, lock(id1)), (std::vector<int32_t>{1}));
    // The record is locked at this point, so an UNLOCK that acted before checking its end would
    // release it.
    EXPECT_EQ(failure(first, unlock(id1) + u" Goods"), std::make_pair(int32_t{db_error_statement}, 121));
    EXPECT_TRUE(locked(id1));
    EXPECT_EQ(run(first, unlock(id1) + u";"), (std::vector<int32_t>{1}));
    EXPECT_FALSE(locked(id1));
}

}  // namespace
