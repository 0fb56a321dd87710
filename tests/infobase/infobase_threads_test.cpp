// Threads on one real file infobase: a transaction belongs to the thread that began it (the others'
// statements wait for its end and never join it), and the users, "Params" and the temporary
// database are read while statements and transactions run on the same data file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase/params_files.h"
#include "infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/user_mngr.h"
#include "platform/core/text.h"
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
        InfoBaseService::connect(file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
        infoBase_ = InfoBaseService::connect(file_string(dir_.file("ib")), 0, u"");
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

    // Runs the works on threads of their own; a work that has not ended in time is a hang.
    static void onThreads(std::vector<std::function<void()>> works) {
        test_support::run_on_threads(std::move(works), threads_patience);
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<FileInfoBase> infoBase_;
    core::InterfacePtr<IDataBase> database_;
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
                if (c.firstCommits)
                    database_->commitTransaction();
                else
                    database_->rollbackTransaction();
            },
            [&] {
                writtenSeen.wait();
                depthSeen = database_->transactionDepth();
                switch (c.other) {
                case Other::commits:
                case Other::rollsBack:
                    database_->beginTransaction();
                    for (int step = 0; step < 2; ++step) insert(second, step);
                    if (c.other == Other::commits)
                        database_->commitTransaction();
                    else
                        database_->rollbackTransaction();
                    break;
                case Other::writesAlone:
                    insert(second, 0);
                    insert(second, 1);
                    break;
                case Other::counts:
                    countSeen = rowsOf(first);
                    break;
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
    for (int lister = 0; lister < 2; ++lister) works.push_back([&, lister] {
        try {
            while (writing || listings < 6) {
                if (infoBase_->userNames() != std::vector<core::wstring>{u"ivan"}) throw std::runtime_error("users");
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

}  // namespace
