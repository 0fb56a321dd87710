// Threads on one real file infobase: a transaction belongs to the thread that began it (the others'
// statements wait for its end and never join it), and the users, "Params" and the temporary
// database are read while statements and transactions run on the same data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase/params_files.h"
#include "infobase_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/user_mngr.h"
#include "platform/core/file.h"
#include "platform/core/messages.h"
#include "platform/core/settings.h"
#include "platform/core/step_points.h"
#include "platform/core/text.h"
#include "platform/core/thread_token.h"
#include "platform/host/message_table.h"
#include "schema/database_exception.h"
#include "support/started_module.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

using infobase_test::file_string;

constexpr auto threads_patience = std::chrono::seconds(120);

class InfoBaseThreadsTest : public ::test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        InfoBaseService::connectFile(file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
        infoBase_ = InfoBaseService::connectFile(file_string(dir_.file("ib")), 0, u"");
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        infoBase_->openDatabase(0);
        database_ = infoBase_->database();
        ASSERT_TRUE(database_);
        run(u"CREATE TABLE Log (FIELD Worker NUMERIC(5,0), FIELD Step NUMERIC(10,0))");
    }
    void TearDown() override {
        database_ = nullptr;
        if (infoBase_) {
            infoBase_->closeDatabase();
            infoBase_->closeConfiguration();
        }
        infoBase_ = nullptr;
        StartedModuleTest::TearDown();
    }

    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        database_->executeString(result, text);
        return result;
    }
    void insert(int worker, int step) {
        run(u"INSERT INTO Log (Worker, Step) VALUES (" + number(worker) + u", " + number(step) + u")");
    }
    // The rows of Log of one worker.
    int64_t rowsOf(int worker) {
        core::InterfacePtr<IRecordReader> batch = run(u"SELECT Step FROM Log WHERE Worker = " + number(worker));
        core::InterfacePtr<IRecordReader> last;
        while (batch->next()) batch->getTable(0, last);
        if (!last) return -1;
        int64_t rows = 0;
        while (last->next()) ++rows;
        return rows;
    }
    static core::wstring number(int64_t value) { return core::from_utf8(std::to_string(value)); }
    // A transaction on a thread of its own while another thread holds a file open: it begins
    // (with a row `worker`, `step` in Log) once the file is `opened`, tells `begun`, and commits once
    // the file is `closed`.
    std::function<void()> transactionWhileOpen(std::future<void>& opened, std::promise<void>& begun,
                                               std::future<void>& closed, int worker, int step) {
        return [this, &opened, &begun, &closed, worker, step] {
            opened.wait();
            database_->beginTransaction();
            insert(worker, step);
            begun.set_value();
            closed.wait();
            database_->commitTransaction();
        };
    }

    // Runs the works on threads of their own; a work that has not ended in time is a hang.
    static void onThreads(std::vector<std::function<void()>> works) {
        test_support::run_on_threads(std::move(works), threads_patience);
    }

    // The text of the error that work raises ("" when none).
    static std::string failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // The message id of the database error that work raises (0 when none, -1 for another error).
    static int32_t messageIdOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const DataBaseException& e) {
            return e.messageId();
        } catch (const std::exception&) {
            return -1;
        }
        return 0;
    }
    void writeUser(const core::wstring& name, int number) {
        InfoBaseUser user;
        user.id = core::GUID{};
        user.id.Data1 = 0xAAAA0000u + static_cast<uint32_t>(number);
        user.name = name;
        if (!infoBase_->userMngr()) infoBase_->reloadUserMngr();
        infoBase_->userMngr()->write(user);
    }
    // The user names as a freshly read users file gives them.
    std::vector<core::wstring> storedUserNames() {
        infoBase_->reloadUserMngr();
        return infoBase_->userNames();
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<FileInfoBase> infoBase_;
    core::InterfacePtr<IDataBase> database_;
};

// Sets the process's lock wait for the life of the object.
class LockWaitSetting {
public:
    explicit LockWaitSetting(int milliseconds) {
        core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(milliseconds));
    }
    ~LockWaitSetting() { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
};

// Counts, while it lives, the bounded waits for another holder that ran out: a refusal that took
// one wait counts one, whatever the machine's speed.
class RanOutWaits {
public:
    RanOutWaits() {
        count_ = 0;
        core::set_step_observer(&seen);
    }
    ~RanOutWaits() { core::set_step_observer(nullptr); }
    RanOutWaits(const RanOutWaits&) = delete;
    RanOutWaits& operator=(const RanOutWaits&) = delete;
    int count() const { return count_.load(); }

private:
    static void seen(const char* step) {
        if (std::strcmp(step, core::lock_wait_ran_out_step) == 0) ++count_;
    }
    static inline std::atomic<int> count_{0};
};

// While thread A's transaction is open (its rows written, not yet ended), thread B does what
// the case says; then A ends its transaction. B's statements wait for A's end: they never run
// inside A's transaction, see its rows only once committed, and keep B's own rows whatever A does.
TEST_F(InfoBaseThreadsTest, AnotherThreadsStatementsWaitForTheTransactionsEnd) {
    enum class Other { commits, rollsBack, writesAlone, counts };
    const struct {
        const char* name;
        bool firstCommits;
        Other other;
    } cases[] = {
        {"rollback, other commits", false, Other::commits},
        {"commit, other commits", true, Other::commits},
        {"commit, other rolls back", true, Other::rollsBack},
        {"rollback, other writes alone", false, Other::writesAlone},
        {"rollback, other counts", false, Other::counts},
        {"commit, other counts", true, Other::counts},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = 2 * round;
        const int second = first + 1;
        ++round;
        std::promise<void> written;
        std::future<void> writtenSeen = written.get_future();
        int32_t depthSeen = -1;
        int64_t countSeen = -1;
        onThreads({
            [&] {
                database_->beginTransaction();
                for (int step = 0; step < 3; ++step) insert(first, step);
                written.set_value();
                // Time for the other thread to reach the component while the transaction is open.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (c.firstCommits) database_->commitTransaction();
                else database_->rollbackTransaction();
            },
            [&] {
                writtenSeen.wait();
                depthSeen = database_->transactionDepth();
                switch (c.other) {
                    case Other::commits:
                    case Other::rollsBack:
                        database_->beginTransaction();
                        for (int step = 0; step < 2; ++step) insert(second, step);
                        if (c.other == Other::commits) database_->commitTransaction();
                        else database_->rollbackTransaction();
                        break;
                    case Other::writesAlone:
                        insert(second, 0);
                        insert(second, 1);
                        break;
                    case Other::counts: countSeen = rowsOf(first); break;
                }
            },
        });
        EXPECT_EQ(depthSeen, 0) << "the open transaction is not the other thread's";
        EXPECT_EQ(database_->transactionDepth(), 0);
        EXPECT_EQ(rowsOf(first), c.firstCommits ? 3 : 0);
        const bool secondKeeps = c.other == Other::commits || c.other == Other::writesAlone;
        EXPECT_EQ(rowsOf(second), secondKeeps ? 2 : 0);
        if (c.other == Other::counts) {
            EXPECT_EQ(countSeen, c.firstCommits ? 3 : 0);
        }
    }
}

// Seven threads at once on one infobase: four run transactions that commit or roll back, one runs
// statements outside any transaction, two list the users, the live connections (the temporary
// database) and the "Params" files, all through the one data file. Every committed row stays, no
// rolled-back row does, and nothing crashes or hangs.
TEST_F(InfoBaseThreadsTest, TransactionsStatementsAndUserListsRunTogether) {
    {
        InfoBaseUser user;
        user.id = core::make_guid("{AAAAAAAA-0000-0000-0000-000000000001}");
        user.name = u"ivan";
        user.setPassword(u"secret");
        infoBase_->reloadUserMngr();
        infoBase_->userMngr()->write(user);
    }
    constexpr int transaction_threads = 4;
    constexpr int rounds = 30;
    constexpr int plain_writer = transaction_threads;
    std::atomic<bool> writing{true};
    std::atomic<int> listings{0};
    std::vector<int64_t> committed(transaction_threads + 1, 0);
    std::vector<std::string> failures(transaction_threads + 3);
    const core::URL params = infoBase_->paramsStorageURL();
    std::vector<std::function<void()>> works;
    for (int t = 0; t < transaction_threads; ++t) {
        works.push_back([&, t] {
            try {
                for (int r = 0; r < rounds; ++r) {
                    database_->beginTransaction();
                    for (int k = 0; k < 2; ++k) insert(t, r * 2 + k);
                    if ((r + t) % 3 == 0) {
                        database_->rollbackTransaction();
                    } else if (database_->commitTransaction()) {
                        committed[t] += 2;
                    }
                }
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        });
    }
    works.push_back([&] {
        try {
            for (int r = 0; r < rounds; ++r) {
                insert(plain_writer, r);
                ++committed[plain_writer];
                if (rowsOf(plain_writer) != committed[plain_writer]) throw std::runtime_error("a row of its own went");
            }
        } catch (const std::exception& e) {
            failures[plain_writer] = e.what();
        }
        writing = false;
    });
    for (int lister = 0; lister < 2; ++lister)
        works.push_back([&, lister] {
            try {
                while (writing || listings < 6) {
                    if (infoBase_->userNames() != std::vector<core::wstring>{u"ivan"})
                        throw std::runtime_error("users");
                    if (infoBase_->activeUsers().size() != 1) throw std::runtime_error("live connections");
                    if (ParamsFiles(params).readLocaleInfo(nullptr).localeName != "en_US")
                        throw std::runtime_error("locale.inf");
                    ++listings;
                }
            } catch (const std::exception& e) {
                failures[plain_writer + 1 + lister] = e.what();
            }
        });
    onThreads(std::move(works));
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    for (int t = 0; t <= plain_writer; ++t) EXPECT_EQ(rowsOf(t), committed[t]) << "worker " << t;
    EXPECT_GE(listings.load(), 6);
}

// A write of the files tables (a user, "locale.inf", an entry of the configuration) made by one
// thread while another thread's transaction is open is the writer's own: the other thread's
// rollback never undoes it. The writer waits for the transaction's end instead of joining it.
TEST_F(InfoBaseThreadsTest, FilesTableWritesOutliveAnotherThreadsRollback) {
    const core::URL params = infoBase_->paramsStorageURL();
    InfoBaseParams locale = ParamsFiles(params).readLocaleInfo(nullptr);
    core::GUID savedConfiguration{};
    const struct {
        const char* name;
        std::function<void(int)> write;
        std::function<bool(int)> kept;
    } writers[] = {
        {"a user", [&](int round) { writeUser(u"user" + number(round), round); },
         [&](int round) {
             const std::vector<core::wstring> names = storedUserNames();
             return std::find(names.begin(), names.end(), u"user" + number(round)) != names.end();
         }},
        {"locale.inf",
         [&](int round) {
             locale.trueName = u"yes" + number(round);
             ParamsFiles(params).writeLocaleInfo(locale);
         },
         [&](int round) { return ParamsFiles(params).readLocaleInfo(nullptr).trueName == u"yes" + number(round); }},
        {"a saved configuration",
         [&](int) {
             auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
             writer->open(infoBase_->configStorage()->configUrl(), 2, 0, infoBase_->configStorage()->saveUrl());
             writer->metadata();
             writer->saveAll(true);
             writer->commitNew();
             savedConfiguration = writer->configurationId();
         },
         [&](int) {
             auto reader = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
             reader->open(infoBase_->configStorage()->configUrl(), 0, 0, infoBase_->configStorage()->saveUrl());
             return reader->configurationId() == savedConfiguration && !reader->isEmpty();
         }},
    };
    int round = 0;
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        ++round;
        std::promise<void> written;
        std::future<void> writtenSeen = written.get_future();
        std::string failure;
        onThreads({
            [&] {
                database_->beginTransaction();
                insert(90, round);
                written.set_value();
                // Time for the writer to reach the data file while the transaction is open.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                database_->rollbackTransaction();
            },
            [&] {
                writtenSeen.wait();
                failure = failureOf([&] { writer.write(round); });
            },
        });
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(writer.kept(round)) << "another thread's rollback undid the write";
        EXPECT_EQ(rowsOf(90), 0);
    }
}

// Threads of one session change the users at once through the session's users manager: each
// read-change-write of the users file holds the writers' lock alone, so every user written stays.
// A write may be refused when its wait for the lock runs out on a loaded machine (message 295,
// the system's bounded wait); such a write is not acknowledged and its thread stops.
TEST_F(InfoBaseThreadsTest, UserWritesOfThreadsOfOneSessionAllStay) {
    // Every writer waits long enough for the others on a loaded machine.
    const LockWaitSetting patient(120000);
    constexpr int threads = 8;
    constexpr int usersEach = 6;
    infoBase_->reloadUserMngr();
    core::InterfacePtr<IUserMngr> manager = infoBase_->userMngr();
    std::vector<std::function<void()>> works;
    std::vector<std::string> failures(threads);
    std::vector<int> acknowledged(threads, 0);
    for (int t = 0; t < threads; ++t)
        works.push_back([&, t] {
            failures[static_cast<size_t>(t)] = failureOf([&] {
                for (int u = 0; u < usersEach; ++u) {
                    InfoBaseUser user;
                    user.id.Data1 = 0xBBBB0000u + static_cast<uint32_t>(t * usersEach + u);
                    user.name = u"thread" + number(t) + u"_" + number(u);
                    manager->write(user);
                    ++acknowledged[static_cast<size_t>(t)];
                }
            });
        });
    onThreads(std::move(works));
    std::vector<core::wstring> expected;
    for (int t = 0; t < threads; ++t) {
        const std::string& failure = failures[static_cast<size_t>(t)];
        EXPECT_TRUE(failure.empty() || failure == "M295") << "thread " << t << ": " << failure;
        for (int u = 0; u < acknowledged[static_cast<size_t>(t)]; ++u)
            expected.push_back(u"thread" + number(t) + u"_" + number(u));
    }
    EXPECT_GT(expected.size(), static_cast<size_t>(threads)) << "too few writes ran at once to tell";
    std::vector<core::wstring> names = storedUserNames();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names.size(), expected.size()) << "acknowledged users were lost";
    EXPECT_EQ(names, expected);
}

// Restores replace the mount of "Params" (and the parameters read from it) while other threads
// copy its address, the parameters and the locale and read the users list: each copy is whole, the
// old one or the new, never one the restore freed under it; a read that meets the storage between
// its unmount and its new mount is refused as a file error. Changes of the parameters come first,
// twenty replacements beside the copies; the parameters' texts are long enough to live on the heap,
// so that a copy made from a replaced one reads a freed block.
TEST_F(InfoBaseThreadsTest, RestoresBesideThreadsThatReadTheParamsAndTheUsers) {
    constexpr int restores = 3;
    constexpr int readers = 6;
    constexpr int changes = 20;
    InfoBaseParams stored = infoBase_->params();
    stored.trueName = core::wstring(120, u'y');
    stored.falseName = core::wstring(120, u'n');
    InfoBaseParams changed = stored;
    changed.trueName = core::wstring(120, u'Y');
    infoBase_->setParams(stored);
    ASSERT_EQ(infoBase_->params(), stored);
    core::InterfacePtr<core::IFile> dump;
    core::current_file_system()->open(dump, core::URL::fromNativePath(dir_.file("dump.dt")),
                                      core::open_read | core::open_write | core::open_create);
    ASSERT_TRUE(dump);
    infoBase_->dump(dump.get());
    std::atomic<bool> restoring{true};
    std::atomic<int> addressesSeen{0};
    std::string failure;
    std::vector<std::function<void()>> works;
    works.push_back([&] {
        failure = failureOf([&] {
            // Changes of the parameters first (the dump holds `stored`), then the restores.
            for (int c = 1; c <= changes; ++c) infoBase_->setParams(c % 2 == 0 ? stored : changed);
            for (int r = 0; r < restores; ++r) {
                infoBase_->logIn(u"", u"");
                dump->seek(0, core::seek_begin);
                infoBase_->restore(dump.get());
            }
        });
        restoring = false;
    });
    // A third of the readers copy the address in a tight loop, a third the parameters and the
    // locale, a third read the users list.
    for (int t = 0; t < readers; ++t)
        works.push_back([&, t] {
            for (int i = 0; restoring || i < 3; ++i) {
                if (t % 3 == 0) {
                    const core::URL params = infoBase_->paramsStorageURL();
                    if (!params.empty()) ++addressesSeen;
                    continue;
                }
                if (t % 3 == 1) {
                    const InfoBaseParams seen = infoBase_->params();
                    EXPECT_TRUE(seen == stored || seen == changed);
                    EXPECT_EQ(infoBase_->infoBaseLocale().name(), core::Locale("en_US").name());
                    continue;
                }
                try {
                    EXPECT_EQ(infoBase_->userNames(), std::vector<core::wstring>{});
                } catch (const core::Exception&) {
                    // The storage between its unmount and its new mount.
                }
            }
        });
    onThreads(std::move(works));
    EXPECT_EQ(failure, "");
    EXPECT_GT(addressesSeen, 0);
    infoBase_->logIn(u"", u"");
    EXPECT_EQ(storedUserNames(), std::vector<core::wstring>{});
}

// Many user writes beside a thread that begins, writes and rolls back over and over: every user
// written stays and the users file stays whole.
TEST_F(InfoBaseThreadsTest, UserWritesBesideRollbacksInALoopAllStay) {
    constexpr int users = 8;
    std::atomic<bool> writing{true};
    std::string failure;
    onThreads({
        [&] {
            for (int r = 0; writing || r < 3; ++r) {
                database_->beginTransaction();
                insert(91, r);
                database_->rollbackTransaction();
            }
        },
        [&] {
            failure = failureOf([&] {
                for (int u = 0; u < users; ++u) writeUser(u"user" + number(u), u);
            });
            writing = false;
        },
    });
    EXPECT_EQ(failure, "");
    std::vector<core::wstring> expected;
    for (int u = 0; u < users; ++u) expected.push_back(u"user" + number(u));
    std::vector<core::wstring> names = storedUserNames();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// A thread that ends inside its transaction neither keeps the others out for ever nor hands its
// transaction to a later thread (the system gives a new thread the id of one that ended): the
// next thread that comes rolls it back and runs outside any transaction.
TEST_F(InfoBaseThreadsTest, ATransactionWhoseThreadEndedIsRolledBack) {
    std::thread ended([&] {
        database_->beginTransaction();
        insert(92, 0);
    });
    ended.join();
    int32_t depthSeen = -1;
    int32_t commitFailure = 0;
    onThreads({[&] {
        depthSeen = database_->transactionDepth();
        insert(93, 0);
        commitFailure = messageIdOf([&] { database_->commitTransaction(); });
    }});
    EXPECT_EQ(depthSeen, 0);
    EXPECT_EQ(commitFailure, 309) << "no transaction is open";
    EXPECT_EQ(rowsOf(92), 0) << "the ended thread's transaction was committed";
    EXPECT_EQ(rowsOf(93), 1);
    // A files-table write that comes first rolls it back too.
    std::thread endedAgain([&] {
        database_->beginTransaction();
        insert(94, 0);
    });
    endedAgain.join();
    std::string failure;
    onThreads({[&] { failure = failureOf([&] { writeUser(u"after", 1); }); }});
    EXPECT_EQ(failure, "");
    EXPECT_EQ(storedUserNames(), std::vector<core::wstring>{u"after"});
    EXPECT_EQ(rowsOf(94), 0);
}

// Another thread's open transaction is waited for at most the lock wait: then a statement and a
// files-table write are refused with a message that names the thread holding the transaction.
TEST_F(InfoBaseThreadsTest, WaitsForAnotherThreadsTransactionAreBounded) {
    const LockWaitSetting shortWait(200);
    // The texts a person reads.
    const core::MessageLookup marked = core::register_message_table(&host::message_text);
    std::promise<void> begun;
    std::future<void> begunSeen = begun.get_future();
    std::promise<void> refused;
    std::shared_future<void> refusedSeen = refused.get_future().share();
    int64_t holder = 0;
    std::string statementFailure, writeFailure;
    onThreads({
        [&] {
            holder = core::this_thread_token()->systemId;
            database_->beginTransaction();
            insert(95, 0);
            begun.set_value();
            refusedSeen.wait();
            database_->commitTransaction();
        },
        [&] {
            begunSeen.wait();
            statementFailure = failureOf([&] { insert(96, 0); });
            writeFailure = failureOf([&] { writeUser(u"late", 2); });
            refused.set_value();
        },
    });
    const std::string thread = std::to_string(holder);
    EXPECT_EQ(statementFailure, "The database is held by an open transaction of another thread (thread " + thread +
                                    ") longer than the lock wait allows; try again when it ends");
    EXPECT_EQ(writeFailure,
              "File Params\\users.usr cannot be written: the data file is held by an open transaction of "
              "another thread (thread " +
                  thread + ") longer than the lock wait allows; try again when it ends");
    core::register_message_table(marked);
    EXPECT_EQ(rowsOf(95), 1);
    EXPECT_EQ(rowsOf(96), 0);
    EXPECT_EQ(storedUserNames(), std::vector<core::wstring>{});
}

// A thread writes a file of the data file while another thread's transaction is open. The writer
// ("locale.inf", or a user into "users.usr") waits for the transaction's end before it takes a
// lock (the users' writers' lock among them) or opens a file: when the transaction's own thread
// then reads "locale.inf" or the users list, or writes a user of its own, it is not kept out, it
// commits, and both writes stay. A transaction that outlasts the lock wait has a write ("locale.inf",
// or a user) refused after one lock wait that ran out, never two or more (the waits that ran out
// are counted, not timed).
TEST_F(InfoBaseThreadsTest, AFilesWriterWaitsForATransactionBeforeTheFilesLocks) {
    // A refused write waits one short lock wait; a write that must go through gets a lock wait
    // far longer than the owner's work.
    constexpr int lock_wait_ms = 1000;
    constexpr int patient_wait_ms = 120000;
    const core::URL params = infoBase_->paramsStorageURL();
    InfoBaseParams locale = ParamsFiles(params).readLocaleInfo(nullptr);
    infoBase_->reloadUserMngr();
    enum class Owner { readsThenCommits, writesAUserThenCommits, holdsUntilRefused };
    const struct {
        const char* name;
        Owner owner;
        bool user;  // a user written, else "locale.inf"
    } cases[] = {
        {"locale.inf beside the owner's read", Owner::readsThenCommits, false},
        {"a user beside the owner's read", Owner::readsThenCommits, true},
        {"a user beside the owner's own user", Owner::writesAUserThenCommits, true},
        {"locale.inf refused", Owner::holdsUntilRefused, false},
        {"a user refused", Owner::holdsUntilRefused, true},
    };
    // The users' names sorted and joined, as the owner or a fresh read sees them.
    const auto joined = [](std::vector<core::wstring> names) {
        std::sort(names.begin(), names.end());
        std::string text;
        for (const core::wstring& name : names) text += (text.empty() ? "" : ",") + core::to_utf8(name);
        return text;
    };
    std::vector<core::wstring> usersKept;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const LockWaitSetting wait(c.owner == Owner::holdsUntilRefused ? lock_wait_ms : patient_wait_ms);
        std::promise<void> begun, writeEnded;
        std::future<void> begunSeen = begun.get_future();
        std::future<void> writeEndedSeen = writeEnded.get_future();
        std::string writeFailure, ownerRead;
        const RanOutWaits ranOut;
        onThreads({
            [&] {
                database_->beginTransaction();
                insert(98, round);
                begun.set_value();
                // Time for the writer to reach the gate while the transaction is open.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (c.owner == Owner::writesAUserThenCommits) {
                    ownerRead = failureOf([&] { writeUser(u"owner" + number(round), 200 + round); });
                } else if (c.owner == Owner::readsThenCommits) {
                    if (c.user) {
                        std::vector<core::wstring> names;
                        for (const InfoBaseUser& user : infoBase_->userMngr()->readAll()) names.push_back(user.name);
                        ownerRead = joined(names);
                    } else ownerRead = core::to_utf8(ParamsFiles(params).readLocaleInfo(nullptr).trueName);
                } else {
                    writeEndedSeen.wait();
                }
                database_->commitTransaction();
            },
            [&] {
                begunSeen.wait();
                locale.trueName = u"round" + number(round);
                writeFailure = failureOf([&] {
                    if (c.user) writeUser(u"writer" + number(round), 100 + round);
                    else ParamsFiles(params).writeLocaleInfo(locale);
                });
                writeEnded.set_value();
            },
        });
        const std::vector<core::wstring> usersBefore = usersKept;
        if (c.owner == Owner::writesAUserThenCommits) {
            EXPECT_EQ(ownerRead, "") << "the owner's own write was refused";
            EXPECT_EQ(writeFailure, "") << "the owner's write kept the writer waiting past the lock wait";
            EXPECT_EQ(ranOut.count(), 0);
            usersKept.push_back(u"owner" + number(round));
            if (writeFailure.empty()) usersKept.push_back(u"writer" + number(round));
        } else if (c.owner == Owner::readsThenCommits) {
            EXPECT_EQ(writeFailure, "") << "the owner's read kept the writer waiting past the lock wait";
            EXPECT_EQ(ranOut.count(), 0);
            if (c.user) {
                usersKept.push_back(u"writer" + number(round));
                EXPECT_EQ(ownerRead, joined(usersBefore)) << "the owner read a write that waits for it";
            } else {
                EXPECT_EQ(ParamsFiles(params).readLocaleInfo(nullptr).trueName, u"round" + number(round));
                EXPECT_NE(ownerRead, "round" + std::to_string(round)) << "the owner read a write that waits for it";
            }
        } else {
            EXPECT_NE(writeFailure, "") << "a write went into another thread's open transaction";
            EXPECT_EQ(ranOut.count(), 1) << "the refusal did not come from one lock wait";
            EXPECT_NE(ParamsFiles(params).readLocaleInfo(nullptr).trueName, u"round" + number(round));
        }
        EXPECT_EQ(joined(storedUserNames()), joined(usersKept));
        EXPECT_EQ(rowsOf(98), round);
    }
}

// A file opened for writing before another thread's transaction began, then written back while
// it is open past the lock wait: the write-back is refused after one lock wait and the close that
// follows does not wait again (the waits that ran out over both are counted, not timed).
TEST_F(InfoBaseThreadsTest, AWriteBackRefusedOnceIsNotWaitedForAgainAtTheClose) {
    constexpr int lock_wait_ms = 1000;
    const LockWaitSetting shortWait(lock_wait_ms);
    const core::URL file = infoBase_->paramsStorageURL().combine(u"late.bin");
    std::promise<void> opened, begun, closed;
    std::future<void> openedSeen = opened.get_future();
    std::future<void> begunSeen = begun.get_future();
    std::future<void> closedSeen = closed.get_future();
    std::string flushFailure;
    const RanOutWaits ranOut;
    onThreads({
        transactionWhileOpen(openedSeen, begun, closedSeen, 99, 0),
        [&] {
            core::InterfacePtr<core::IFile> out;
            core::current_file_system()->open(out, file, core::open_write | core::open_create);
            opened.set_value();
            begunSeen.wait();
            const char bytes[] = "late";
            out->write(bytes, 4);
            flushFailure = failureOf([&] { out->flush(); });
            out = nullptr;
            closed.set_value();
        },
    });
    EXPECT_NE(flushFailure, "") << "a write-back went into another thread's open transaction";
    EXPECT_EQ(ranOut.count(), 1) << "the close waited for the transaction again";
    EXPECT_EQ(rowsOf(99), 1);
}

// A file written while another thread's transaction is open past the lock wait: the write-back at
// its close is refused, and the changed copy is kept, closed, until a write succeeds, never let go
// unwritten. The next open reads the change and its close writes it; with no further open, the
// copy is written when its storage goes with the infobase. Either way the infobase opened again
// reads the change.
TEST_F(InfoBaseThreadsTest, AChangedCopyWhoseWriteBackWasRefusedIsKeptUntilItIsWritten) {
    const LockWaitSetting shortWait(200);
    const struct {
        const char* name;
        const char16_t* file;
        bool readBeforeReopen;
    } cases[] = {
        {"read again before the infobase closes", u"kept1.bin", true},
        {"left alone until the infobase closes", u"kept2.bin", false},
    };
    const auto contents = [&](const core::wstring& name) {
        core::InterfacePtr<core::IFile> in;
        core::current_file_system()->open(in, infoBase_->paramsStorageURL().combine(name), core::open_read);
        char buffer[16] = {};
        return std::string(buffer, in->read(buffer, sizeof buffer));
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const core::URL file = infoBase_->paramsStorageURL().combine(c.file);
        std::promise<void> opened, begun, closed;
        std::future<void> openedSeen = opened.get_future();
        std::future<void> begunSeen = begun.get_future();
        std::future<void> closedSeen = closed.get_future();
        onThreads({
            transactionWhileOpen(openedSeen, begun, closedSeen, 90, round),
            [&] {
                core::InterfacePtr<core::IFile> out;
                core::current_file_system()->open(out, file, core::open_write | core::open_create);
                opened.set_value();
                begunSeen.wait();
                out->write("kept", 4);
                // The close's write-back is refused: the transaction is still open.
                out = nullptr;
                closed.set_value();
            },
        });
        if (c.readBeforeReopen) {
            EXPECT_EQ(contents(c.file), "kept");
        }
        database_ = nullptr;
        infoBase_->closeDatabase();
        infoBase_->closeConfiguration();
        infoBase_ = nullptr;
        infoBase_ = InfoBaseService::connectFile(file_string(dir_.file("ib")), 0, u"");
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        infoBase_->openDatabase(0);
        database_ = infoBase_->database();
        ASSERT_TRUE(database_);
        EXPECT_EQ(contents(c.file), "kept") << "the changed copy was let go unwritten";
        EXPECT_EQ(rowsOf(90), round);
    }
}

// Closing the database while another thread's statement waits for a transaction: the waiting
// thread is told that the database is closed (never let into a component without an engine),
// and the owner's commit finds no transaction.
TEST_F(InfoBaseThreadsTest, ClosingTheDatabaseTellsTheWaitingThreads) {
    std::promise<void> begun, closed;
    std::future<void> begunSeen = begun.get_future();
    std::shared_future<void> closedSeen = closed.get_future().share();
    int32_t waiterFailure = 0, commitFailure = 0;
    std::atomic<bool> waiterDone{false};
    onThreads({
        [&] {
            database_->beginTransaction();
            insert(97, 0);
            begun.set_value();
            closedSeen.wait();
            commitFailure = messageIdOf([&] { database_->commitTransaction(); });
        },
        [&] {
            begunSeen.wait();
            waiterFailure = messageIdOf([&] { insert(98, 0); });
            waiterDone = true;
        },
        [&] {
            begunSeen.wait();
            // Time for the waiter to reach the component.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(waiterDone.load());
            infoBase_->closeDatabase();
            closed.set_value();
        },
    });
    EXPECT_EQ(waiterFailure, 621) << "the database is closed";
    EXPECT_EQ(commitFailure, 309) << "no transaction is open";
    infoBase_->openDatabase(0);
    database_ = infoBase_->database();
    ASSERT_TRUE(database_);
    EXPECT_EQ(rowsOf(97), 0);
    EXPECT_EQ(rowsOf(98), 0);
}

}  // namespace
