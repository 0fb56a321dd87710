// Record locks and access levels between two database objects of this process and between
// processes, including a process that is killed while it holds them.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"
#include "platform/engine/lock_file.h"
#include "platform/engine/sqlite_connection.h"
#include "support/child_process.h"
#include "support/held_reader.h"

namespace lodrix {
namespace {

using test::error_code;

const char16_t* const users_definition =
    u"ActiveUsers (ConnectID Numeric(10), UserID Binary(16), UserName NVarChar(48), UserFullName NVarChar(96), "
    u"Mode Numeric(1), ConnectedAt DateTime, HostName NVarChar(64), AppID NVarChar(64), DBMode Numeric(1) Null) "
    u"OPTIONS(RECORDLOCK ON)";

// One connection: a database object with a cursor on ActiveUsers bound to `connectId`.
struct Connection {
    explicit Connection(const std::u16string& path) {
        db = test::open_file(path, 3);
        db->openTable(table, u"ActiveUsers");
        table->openCursor(cursor);
        cursor->setBinder(
            test::row_binder([this](IRecordExchange* e, bool) { e->int32(0, connectId, nullptr); }).get());
    }
    core::InterfacePtr<ILockHandle> lockFirst() {
        EXPECT_TRUE(cursor->first());
        core::InterfacePtr<IBookmark> mark;
        cursor->bookmark(mark);
        core::InterfacePtr<ILockHandle> handle;
        mark->lock(handle);
        return handle;
    }
    int removeFirst() {
        return error_code([&] {
            if (!cursor->first()) throw std::runtime_error("no record");
            cursor->remove(nullptr);
        });
    }
    core::InterfacePtr<IDatabase> db;
    core::InterfacePtr<ITable> table;
    core::InterfacePtr<ICursor> cursor;
    int32_t connectId = 0;
};

class LocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = test::create_file(path);
        auto table = test::make_table(db.get(), users_definition);
        db->setAccessLevel(3);
        core::InterfacePtr<ICursor> c;
        table->openCursor(c);
        int32_t id = 1;
        c->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->int32(0, id, nullptr); }).get());
        c->addNew();
        c->post(nullptr);
    }

    test::TempDir dir;
    std::u16string path = dir.file("Z7k5tmp.z7d");
};

// A writer waits for another connection's transaction as long as the setting says, then gets
// code 12 whose whole text is the data file's name (never SQLite's "database is locked").
TEST_F(LocksTest, AWriterWaitsForTheLockAsLongAsTheSettingSaysThenNamesTheFile) {
    struct Setting {
        Setting() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(200)); }
        ~Setting() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
    } setting;
    Connection a(path), b(path);
    a.db->begin();
    ASSERT_TRUE(a.cursor->first());
    a.cursor->post(nullptr);
    try {
        b.db->begin();
        ADD_FAILURE() << "the second writer did not wait for the first";
    } catch (const DatabaseException8& e) {
        EXPECT_EQ(e.code(), error_busy);
        EXPECT_EQ(e.text(), u"Z7k5tmp.z7d");
    }
    a.db->commit();
    b.db->begin();
    b.db->commit();
}

// While one connection's transaction writes (a few MB, more than SQLite's own page cache holds),
// another connection still reads: the changes stay in memory until the commit. A second writer
// waits; when its wait runs out it learns whether the first marked its work as a schema change.
TEST_F(LocksTest, ReadersGoOnWhileALongTransactionWritesAndAWaitingWriterLearnsWhy) {
    struct Setting {
        Setting() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(200)); }
        ~Setting() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
    } setting;
    {
        auto db = test::open_file(path, 3);
        test::make_table(db.get(), u"Blobs (B Image)");
    }
    struct Case {
        const char* what;
        bool schemaChange;
        int32_t writerCode;
    };
    const Case cases[] = {{"a data change", false, error_busy}, {"a schema change", true, error_busy_schema}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection a(path), b(path);
        core::InterfacePtr<ITable> blobs;
        a.db->openTable(blobs, u"Blobs");
        core::InterfacePtr<ICursor> writer;
        blobs->openCursor(writer);
        ByteString bytes(256 * 1024, 'x');
        writer->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->bytes(0, bytes, nullptr); }).get());
        a.db->begin();
        a.db->markSchemaChange(c.schemaChange);
        for (int i = 0; i < 40; ++i) {  // 10 MB
            writer->addNew();
            writer->post(nullptr);
        }
        EXPECT_TRUE(b.cursor->first()) << "a reader of another table is not locked out";
        EXPECT_EQ(error_code([&] { b.db->begin(); }), c.writerCode);
        a.db->markSchemaChange(false);
        a.db->commit();
        b.db->begin();
        b.db->rollback();
    }
}

TEST(LockWaitSetting, OutOfRangeOrNotANumberKeepsTheDefault) {
    struct Case {
        core::Value value;
        int milliseconds;
    };
    const Case cases[] = {
        {core::Value(), 30000},          {core::Value(0), 0},           {core::Value(1500), 1500},
        {core::Value(3600000), 3600000}, {core::Value(3600001), 30000}, {core::Value(-1), 30000},
        {core::Value(u"100"), 30000},
    };
    for (const Case& c : cases) {
        core::current_settings()->set(u"Engine/LockWait", core::null_guid, c.value);
        EXPECT_EQ(SqliteConnection::lockWaitMilliseconds(), c.milliseconds) << core::to_utf8(c.value.toText());
    }
    core::current_settings()->remove(u"Engine/LockWait", core::null_guid);
}

TEST_F(LocksTest, ARecordLockedByOneConnectionCannotBeRemovedOrLockedByAnother) {
    Connection a(path), b(path);
    core::InterfacePtr<ILockHandle> handle = a.lockFirst();
    ASSERT_TRUE(handle);
    EXPECT_EQ(b.removeFirst(), error_record_locked);
    EXPECT_EQ(error_code([&] { b.lockFirst(); }), error_record_locked);
    EXPECT_EQ(error_code([&] {
                  ASSERT_TRUE(b.cursor->first());
                  b.cursor->post(nullptr);
              }),
              error_record_locked);

    // The holder itself may change the record.
    ASSERT_TRUE(a.cursor->first());
    a.connectId = 5;
    a.cursor->post(handle.get());

    core::InterfacePtr<IBookmark> back;
    handle->bookmark(back);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isEmpty());

    handle = nullptr;  // the lock goes with its handle
    EXPECT_EQ(b.removeFirst(), -1);
    EXPECT_TRUE(back->isEmpty());
}

TEST_F(LocksTest, HandlesOfOneConnectionShareTheLockUntilTheLastGoes) {
    Connection a(path), b(path);
    core::InterfacePtr<ILockHandle> first = a.lockFirst();
    core::InterfacePtr<ILockHandle> second = a.lockFirst();
    first = nullptr;
    EXPECT_EQ(b.removeFirst(), error_record_locked);
    second = nullptr;
    EXPECT_EQ(b.removeFirst(), -1);
}

constexpr const char* writer_path_variable = "KORVANE_ENGINE_WRITER_PATH";

// The child side of the test below: a writer of the first row, run as a program of its own; it
// reports the engine's error code (-1 when it wrote).
const bool engine_writer_started = [] {
    const char* writerPath = ::getenv(writer_path_variable);
    if (writerPath == nullptr) return false;
    core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(200));
    const int code = error_code([&] {
        Connection b(core::from_utf8(writerPath));
        b.db->begin();
        if (!b.cursor->first()) throw std::runtime_error("no record");
        b.connectId = 9;
        b.cursor->post(nullptr);
        b.db->commit();
    });
    test_support::child_say(std::to_string(code));
    _exit(0);
}();

// Opens of the data file through the platform's file layer in the process that holds it (one the
// sharing refuses, one that is made and closed) never drop the engine's locks on it: a writer in
// another process still waits for this one's transaction, which commits.
TEST_F(LocksTest, OpensOfTheDataFileThroughTheFileLayerKeepTheEnginesLocks) {
    struct Setting {
        Setting() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(200)); }
        ~Setting() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
    } setting;
    struct Case {
        const char* what;
        int mode;
        bool refused;
    };
    const Case cases[] = {
        {"an open the sharing refuses", core::open_write, true},
        {"an open made and closed", core::open_read | core::open_share_read | core::open_share_write, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection a(path);
        a.db->begin();
        ASSERT_TRUE(a.cursor->first());
        a.connectId = 7;
        a.cursor->post(nullptr);
        {
            core::InterfacePtr<core::IFile> file;
            const int code = [&] {
                try {
                    core::current_file_system()->open(file, core::URL::fromNativePath(core::to_utf8(path)), c.mode);
                    return 0;
                } catch (const core::FileException& e) {
                    return e.code();
                }
            }();
            EXPECT_EQ(c.refused ? 5 : 0, code);
        }
        // A program of its own (not a copy of this process, whose engine state would answer for it).
        test_support::ChildProcess writer("engine-writer", {{writer_path_variable, core::to_utf8(path)}});
        EXPECT_EQ(std::to_string(error_busy), writer.readLine()) << "the other process's writer was not kept out";
        EXPECT_EQ(-1, error_code([&] { a.db->commit(); }));
        ASSERT_TRUE(a.cursor->first());
        EXPECT_EQ(7, a.connectId);
        a.connectId = 1;
        a.cursor->post(nullptr);
    }
}

TEST_F(LocksTest, ALockHeldByAKilledProcessGoesWithIt) {
    test::HoldingChild child;
    std::unique_ptr<Connection> a;
    core::InterfacePtr<ILockHandle> handle;
    ASSERT_TRUE(child.start([&] {
        a = std::make_unique<Connection>(path);
        handle = a->lockFirst();
    }));
    Connection b(path);
    EXPECT_EQ(b.removeFirst(), error_record_locked);
    EXPECT_EQ(child.kill(), 128 + SIGKILL);
    EXPECT_EQ(b.removeFirst(), -1);
}

TEST_F(LocksTest, ExclusiveAccessShutsOutEveryOtherConnection) {
    auto a = test::open_file(path);
    a->setAccessLevel(access_exclusive);
    EXPECT_EQ(a->accessLevel(), access_exclusive);
    auto b = create_database();
    EXPECT_EQ(error_code([&] { b->open(path, 4, 0); }), error_busy);
    a->setAccessLevel(access_open);
    b->open(path, 4, 0);
    EXPECT_EQ(error_code([&] { a->setAccessLevel(access_exclusive); }), error_busy);
    EXPECT_EQ(error_code([&] { b->setAccessLevel(access_exclusive); }), error_busy);
    EXPECT_EQ(a->accessLevel(), access_open);
    for (int level : {2, 3, 4}) {
        a->setAccessLevel(level);
        b->setAccessLevel(level);
        EXPECT_EQ(a->accessLevel(), level);
    }
    b->close();
    a->setAccessLevel(access_exclusive);
    EXPECT_EQ(error_code([&] { a->setAccessLevel(0); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { a->setAccessLevel(5); }), error_bad_usage);
}

TEST_F(LocksTest, ExclusiveAccessHoldsAgainstAnotherProcessUntilItDies) {
    test::HoldingChild child;
    core::InterfacePtr<IDatabase> a;
    ASSERT_TRUE(child.start([&] {
        a = test::open_file(path);
        a->setAccessLevel(access_exclusive);
    }));
    auto b = create_database();
    EXPECT_EQ(error_code([&] { b->open(path, 4, 0); }), error_busy);
    child.kill();
    b->open(path, 4, 0);
    b->setAccessLevel(access_exclusive);
}

// While a process of another connection has the file open, exclusive access is refused; it is
// granted once that process is killed.
TEST_F(LocksTest, AnotherProcessOnTheFileRefusesExclusiveAccessUntilItDies) {
    test::HoldingChild child;
    core::InterfacePtr<IDatabase> b;
    ASSERT_TRUE(child.start([&] {
        b = test::open_file(path);
        b->setAccessLevel(access_shared);
    }));
    auto a = test::open_file(path);
    EXPECT_EQ(error_code([&] { a->setAccessLevel(access_exclusive); }), error_busy);
    EXPECT_EQ(a->accessLevel(), access_open);
    EXPECT_EQ(child.kill(), 128 + SIGKILL);
    a->setAccessLevel(access_exclusive);
    EXPECT_EQ(a->accessLevel(), access_exclusive);
}

TEST_F(LocksTest, ATableLockIsHeldToTheEndOfTheTransaction) {
    Connection a(path);
    a.db->begin();
    a.table->lock(2);
    a.table->lock(2);  // again by the same connection
    EXPECT_TRUE(a.db->commit());
    a.table->lock(2);  // outside a transaction there is nothing to hold
}

// A table lock that another connection holds is waited for: that connection releases its table
// locks just after its commit, while a writer queued behind the commit may already ask for them.
TEST_F(LocksTest, ATableLockWaitsForTheOtherConnectionToReleaseIt) {
    LockFile other(core::to_utf8(path) + ".lck");
    const int64_t table = LockFile::table_offset(1);  // ActiveUsers, the file's only table
    ASSERT_TRUE(other.acquireShared(table));
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        other.releaseShared(table);
    });
    Connection b(path);
    b.db->begin();
    const int failure = error_code([&] { b.table->lock(2); });
    const bool lockedAfterRelease = released;
    releaser.join();
    EXPECT_EQ(failure, -1);  // no engine error
    EXPECT_TRUE(lockedAfterRelease);
    EXPECT_TRUE(b.db->commit());
}

// A transaction that changed nothing is not held off by a reader: SQLite's commit would wait for
// the file's exclusive lock (and fail after the lock wait) though there is nothing to store. So is
// one whose "#" tables were made and dropped inside (a statement's work tables). One that keeps a
// "#" table keeps it; one that changed the file is still refused under the reader and stores
// nothing.
TEST_F(LocksTest, ATransactionThatChangedNothingEndsUnderAReader) {
    struct Setting {
        Setting() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(200)); }
        ~Setting() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
    } setting;
    auto count = [](IDatabase* db, const std::u16string& from) {
        core::InterfacePtr<ITable> result;
        db->execute(result, u"SELECT COUNT(*) n FROM " + from, {});
        core::InterfacePtr<ICursor> rows;
        result->openCursor(rows);
        int32_t n = -1;
        rows->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->int32(0, n, nullptr); }).get());
        EXPECT_TRUE(rows->first());
        return n;
    };
    struct Case {
        const char* what;
        bool underReader;
        std::function<void(Connection&)> work;
        bool committed;
        const char16_t* made = nullptr;  // a "#" table the transaction made, there after it
    };
    const Case cases[] = {
        {"a read by a cursor", true, [](Connection& c) { EXPECT_TRUE(c.cursor->first()); }, true},
        {"a read by a statement", true, [&](Connection& c) { EXPECT_EQ(count(c.db.get(), u"ActiveUsers T"), 1); },
         true},
        {"reads in nested transactions", true,
         [&](Connection& c) {
             c.db->begin();
             EXPECT_EQ(count(c.db.get(), u"ActiveUsers T"), 1);
             EXPECT_TRUE(c.db->commit());
         },
         true},
        {"a \"#\" table made and dropped again", true,
         [](Connection& c) {
             core::InterfacePtr<ITable> made;
             c.db->execute(made, u"SELECT T.ConnectID c INTO #Work FROM ActiveUsers T", {});
             c.db->execute(made, u"DROP TABLE #Work", {});
         },
         true},
        {"a change of the temporary schema only", false,
         [](Connection& c) {
             core::InterfacePtr<ITable> made;
             c.db->execute(made, u"SELECT T.ConnectID c INTO #Held FROM ActiveUsers T", {});
         },
         true, u"#Held"},
        {"a change of the file", true,
         [](Connection& c) {
             ASSERT_TRUE(c.cursor->first());
             c.connectId = 2;
             c.cursor->post(nullptr);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection a(path);
        a.db->begin();
        c.work(a);
        bool committed = false;
        {
            std::optional<test_support::HeldReader> reader;
            if (c.underReader) {
                ASSERT_TRUE(reader.emplace(core::to_utf8(path)).held());
            }
            committed = a.db->commit();
        }
        EXPECT_EQ(committed, c.committed);
        // The file holds the record as it was: no change was stored or lost.
        a.connectId = 0;
        ASSERT_TRUE(a.cursor->first());
        EXPECT_EQ(a.connectId, 1);
        EXPECT_EQ(count(a.db.get(), u"ActiveUsers T"), 1);
        if (c.made != nullptr) {
            EXPECT_EQ(count(a.db.get(), std::u16string(c.made) + u" T"), 1);
        }
    }
}

}  // namespace
}  // namespace lodrix
