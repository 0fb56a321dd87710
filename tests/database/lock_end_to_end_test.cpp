// LOCK on the real file engine, with two database components over one data file and one object
// lock table: the locking component changes its record by key (the engine's record lock that the
// lookup takes belongs to that component's own connection), the other component is refused before
// anything reaches the engine, and once the lock is released its change goes through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "database/data_base_impl.h"
#include "database/run/insert_rows_sender.h"
#include "database/sql_statement_side.h"
#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "infobase/object_lock_table.h"
#include "platform/engine/lock_file.h"
#include "schema/database_exception.h"
#include "support/child_process.h"

namespace korvane {
namespace {

constexpr int32_t locked_by_another = 450;  // "Lock conflict: %s is locked by another session"

// The child side of the table holder (this test program run again with the data file's path in
// the variable): it holds the engine's lock bytes of the tables (ids up to 255) as a connection's
// transaction holds its tables, until the parent closes the child's input. (Two transactions of
// the engine never run at once, so no second connection could be refused while one holds them.)
constexpr const char* holder_variable = "KORVANE_TABLES_HOLDER_FILE";
const bool tables_holder_child = [] {
    const char* file = std::getenv(holder_variable);
    if (file == nullptr) return false;
    {
        lodrix::LockFile locks(std::string(file) + ".lck");
        bool held = true;
        for (int64_t table = 1; table < 256; ++table)
            held = locks.tryLock(lodrix::LockFile::table_offset(table), true) && held;
        test_support::child_say(held ? "held" : "refused");
        test_support::child_wait_for_end();
    }
    std::_Exit(0);
}();

class LockEndToEnd : public FileEngineTest {
protected:
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        attach(*first_, storage_.get(), manager_.get());
        run(*first_, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD A NUMERIC(5,0))");
        otherDatabase_ = lodrix::create_database();
        otherDatabase_->open(core::from_utf8((dir_ / "Z7k5.z7d").string()), lodrix::access_open, 0);
        otherStorage_ = FileEngineStorage::create();
        otherStorage_->setEngineConnection(otherDatabase_.get());
        attach(*second_, otherStorage_.get(), otherManager_.get());
        core::InterfacePtr<IDBSchema> schema;
        first_->currentSchema(schema);
        goods_ = core::ascii_to_wide(std::to_string(schema->tableByName(u"Goods")->tableNumber()));
        storage_->execute(ignored_, u"INSERT INTO _Goods (_IDRRef, _A) VALUES (0x" + id_ + u", 1)", {}, {}, {});
    }
    void TearDown() override {
        first_->detach();
        second_->detach();
        first_ = nullptr;
        second_ = nullptr;
        otherStorage_ = nullptr;
        if (otherDatabase_) otherDatabase_->close();
        otherDatabase_ = nullptr;
        FileEngineTest::TearDown();
    }
    void attach(DataBaseImpl& db, IEngineConnection* storage, DBStructureManager* manager) {
        db.setStatementSide(std::make_unique<SqlStatementSide>(db, manager));
        ASSERT_EQ(db.attach(storage, nullptr), 0);
        db.setTransactionListener(locks_.get());
    }
    // The first value of the batch's result, -1 when it has none.
    static int32_t run(DataBaseImpl& db, const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        db.executeString(result, text);
        int32_t value = -1;
        if (result) {
            result->reset();
            if (result->next()) result->getInt32(0, value);
        }
        return value;
    }
    // The message id of the batch's error; 0 when it runs.
    static int32_t refusal(DataBaseImpl& db, const core::wstring& text) {
        try {
            run(db, text);
        } catch (const DataBaseException& e) {
            return e.messageId();
        }
        return 0;
    }
    int32_t storedA() {
        core::InterfacePtr<IRecordReader> out;
        storage_->execute(out, u"SELECT _A FROM _Goods", {cell_int32}, {}, {});
        int32_t a = -1;
        if (out && out->next()) out->getInt32(0, a);
        return a;
    }
    core::wstring ref() const { return goods_ + u":" + id_; }
    core::wstring lock() const { return u"LOCK Goods (" + ref() + u") WITH LOCK KEY (\"k\")"; }
    core::wstring update(int a) const {
        return u"UPDATE Goods SET A = " + core::ascii_to_wide(std::to_string(a)) + u" WHERE Goods.ID = " + ref() +
               u" WITH LOCK KEY (\"k\")";
    }

    const core::wstring id_ = u"0102030405060708090A0B0C0D0E0F10";
    core::wstring goods_;
    core::InterfacePtr<IRecordReader> ignored_;
    core::InterfacePtr<lodrix::IDatabase> otherDatabase_;
    core::InterfacePtr<FileEngineStorage> otherStorage_;
    core::InterfacePtr<DBStructureManager> otherManager_{new DBStructureManager()};
    core::InterfacePtr<ObjectLockTable> locks_{new ObjectLockTable()};
    core::InterfacePtr<DataBaseImpl> first_{new DataBaseImpl()};
    core::InterfacePtr<DataBaseImpl> second_{new DataBaseImpl()};
};

TEST_F(LockEndToEnd, TheHolderChangesItsLockedRecordAndTheOtherComponentWaitsForTheUnlock) {
    EXPECT_EQ(run(*first_, lock()), 1);
    // Under another lock key the holder's own change is refused as well.
    EXPECT_EQ(refusal(*first_, u"UPDATE Goods SET A = 9 WHERE Goods.ID = " + ref()), locked_by_another);
    EXPECT_EQ(run(*first_, update(2)), 1);
    EXPECT_EQ(storedA(), 2);
    EXPECT_EQ(refusal(*second_, update(3)), locked_by_another);
    EXPECT_EQ(refusal(*second_, u"DELETE FROM Goods WHERE Goods.ID = " + ref() + u" WITH LOCK KEY (\"k\")"),
              locked_by_another);
    EXPECT_EQ(storedA(), 2);
    EXPECT_EQ(run(*first_, u"UN" + lock()), 1);
    EXPECT_EQ(run(*second_, update(3)), 1);
    EXPECT_EQ(storedA(), 3);
}

// What the user reads of a refusal: message 450 formatted with the table's name, whichever
// statement was refused (the kind's own text is the message's bare pattern).
TEST_F(LockEndToEnd, ARefusalNamesTheLockedTableInItsText) {
    struct Messages {
        static const char16_t* lookup(unsigned id, int language) {
            return id == 450 ? u"Records of %s are locked" : korvane::testing::marked_message(id, language);
        }
        const core::MessageLookup previous = core::register_message_table(&lookup);
        ~Messages() { core::register_message_table(previous); }
    } messages;
    EXPECT_EQ(run(*first_, lock()), 1);
    for (const core::wstring& statement :
         {update(3), u"DELETE FROM Goods WHERE Goods.ID = " + ref() + u" WITH LOCK KEY (\"k\")", lock()}) {
        SCOPED_TRACE(core::to_utf8(statement));
        try {
            run(*second_, statement);
            ADD_FAILURE() << "not refused";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_lock);
            EXPECT_EQ(e.messageId(), locked_by_another);
            EXPECT_EQ(e.text(), u"Records of Goods are locked");
        }
    }
    EXPECT_EQ(storedA(), 1);
}

// The file engine's key test locks the table it counts in, known to the engine by its stored
// name: a table another process holds past the lock wait is refused with the host's text naming
// the table as the statement knows it (the stored name when the caller has no other).
TEST_F(LockEndToEnd, AKeyTestOfATableAnotherProcessHoldsNamesTheTable) {
    test_support::ChildProcess holder("tables_holder", {{holder_variable, (dir_ / "Z7k5.z7d").string()}});
    ASSERT_EQ(holder.readLine(), "held");
    const HostTextsInEnglish texts;
    core::InterfacePtr<IDBSchema> schema;
    first_->currentSchema(schema);
    const struct {
        const IDBTable* named;
        const char* refusal;
    } cases[] = {
        {schema->tableByName(u"Goods"), "Lock conflict: Goods is locked by another session"},
        {nullptr, "Lock conflict: _Goods is locked by another session"},
    };
    const std::vector<std::array<uint8_t, 16>> ids = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        ASSERT_TRUE(storage_->beginTransaction());
        try {
            InsertRowsSender(storage_.get()).countRowsWithKeys(u"_Goods", u"_IDRRef", ids, c.named);
            ADD_FAILURE() << "not refused";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_lock);
            EXPECT_EQ(e.messageId(), locked_by_another);
            EXPECT_EQ(core::to_utf8(e.text()), c.refusal);
        }
        storage_->rollbackTransaction();
    }
    holder.finish();
    // Once the holder has gone the table is the counter's: the id is the stored record's.
    ASSERT_TRUE(storage_->beginTransaction());
    EXPECT_TRUE(InsertRowsSender(storage_.get()).countRowsWithKeys(u"_Goods", u"_IDRRef", ids, cases[0].named));
    storage_->rollbackTransaction();
}

}  // namespace
}  // namespace korvane
