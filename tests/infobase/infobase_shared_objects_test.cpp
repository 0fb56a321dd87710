// Threads on one real file infobase: the work objects that one thread closes while others use them
// (each user holds its own reference), and the nested modes and the writers' lock that several
// threads of the connection count at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/rights.h"
#include "interfaces/user_mngr.h"
#include "platform/core/uuid.h"
#include "support/started_module.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

using infobase_test::file_string;

constexpr auto sharing_patience = std::chrono::seconds(300);
constexpr int sharing_users = 7;
constexpr int sharing_closes = 200;

class InfoBaseSharedObjectsTest : public ::test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        InfoBaseService::connectFile(file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
        infoBase_ = connect();
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        infoBase_->openDatabase(0);
        infoBase_->openObjectManager();
        infoBase_->reloadUserMngr();
    }
    void TearDown() override {
        if (infoBase_) {
            infoBase_->closeObjectManager();
            infoBase_->closeDatabase();
            infoBase_->closeConfiguration();
        }
        infoBase_ = nullptr;
        StartedModuleTest::TearDown();
    }
    core::InterfacePtr<FileInfoBase> connect() {
        return InfoBaseService::connectFile(file_string(dir_.file("ib")), 0, u"");
    }

    static void onThreads(std::vector<std::function<void()>> works) {
        test_support::run_on_threads(std::move(works), sharing_patience);
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<FileInfoBase> infoBase_;
};

// One thread closes and opens a work object again and again while seven others use it through
// the infobase: each use holds its own reference, so none meets a freed object.
TEST_F(InfoBaseSharedObjectsTest, AWorkObjectClosedOnOneThreadStaysWholeForItsUsers) {
    const core::GUID read = core::make_guid("{1C87578F-9E09-4EC0-A991-5629C87B1588}");
    struct Case {
        const char* name;
        std::function<void(FileInfoBase&)> use;
        std::function<void(FileInfoBase&)> closeAndOpen;
    };
    const Case cases[] = {
        {"rights checks beside the configuration's close",
         [&](FileInfoBase& ib) {
             ib.hasRight(core::create_UUID(), read);
             ib.hasRight(core::create_UUID(), right_ids::administration);
             ib.userLanguageCode();
         },
         [](FileInfoBase& ib) {
             ib.closeConfiguration();
             ib.openConfiguration();
         }},
        {"the configuration's root and storage beside its close",
         [](FileInfoBase& ib) {
             ib.configurationRoot();
             if (auto storage = ib.configStorage()) storage->metadata();
             ib.objectNumbers();
         },
         [](FileInfoBase& ib) {
             ib.closeConfiguration();
             ib.openConfiguration();
             ib.resetConfiguration();
         }},
        {"the database component beside its close", [](FileInfoBase& ib) { ib.database(); },
         [](FileInfoBase& ib) {
             ib.closeDatabase();
             ib.openDatabase(0);
         }},
        {"the object manager beside its close", [](FileInfoBase& ib) { ib.objectManager(); },
         [](FileInfoBase& ib) {
             ib.closeObjectManager();
             ib.openObjectManager();
         }},
        {"the users manager beside its release",
         [](FileInfoBase& ib) {
             if (auto manager = ib.userMngr()) manager->readAll();
         },
         [](FileInfoBase& ib) {
             ib.releaseUserMngr();
             ib.reloadUserMngr();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> done{false};
        std::vector<std::function<void()>> works;
        for (int i = 0; i < sharing_users; ++i)
            works.push_back([&] {
                while (!done.load()) c.use(*infoBase_);
            });
        works.push_back([&] {
            struct Done {
                std::atomic<bool>& flag;
                ~Done() { flag = true; }
            } last{done};
            for (int i = 0; i < sharing_closes; ++i) c.closeAndOpen(*infoBase_);
        });
        onThreads(std::move(works));
    }
}

// Several threads of one connection nest the modes and the writers' lock at once: every nesting
// is counted once (no two threads see one count), the writers' lock is held by one thread at a
// time (each nests it whole while the others wait), and once all have ended, the connection is
// back at rest: it takes exclusive mode again, and another connection takes the writers' lock.
TEST_F(InfoBaseSharedObjectsTest, NestedModesAndTheWritersLockCountEveryThread) {
    constexpr int threads = 8;
    constexpr int depth = 300;
    enum class Kind { shared, exclusive, writers };
    for (Kind kind : {Kind::shared, Kind::exclusive, Kind::writers}) {
        SCOPED_TRACE(static_cast<int>(kind));
        if (kind == Kind::exclusive) infoBase_->beginExclusive();
        std::mutex seenLock;
        std::vector<int32_t> begun, ended;
        std::latch allBegun(threads);
        std::atomic<int> writersInside{0};
        std::atomic<bool> writersMet{false};
        std::vector<std::function<void()>> works;
        for (int t = 0; t < threads; ++t)
            works.push_back([&] {
                std::vector<int32_t> up, down;
                for (int i = 0; i < depth; ++i) {
                    if (kind == Kind::shared) up.push_back(infoBase_->beginShared());
                    if (kind == Kind::exclusive) up.push_back(infoBase_->beginExclusive());
                    if (kind == Kind::writers) infoBase_->lockForWrite();
                }
                // The writers' lock belongs to one thread: the others wait for its end, so they
                // cannot all hold it here at once.
                if (kind == Kind::writers) {
                    if (++writersInside != 1) writersMet = true;
                    std::this_thread::yield();
                    --writersInside;
                } else {
                    allBegun.arrive_and_wait();
                }
                for (int i = 0; i < depth; ++i) {
                    if (kind == Kind::shared) down.push_back(infoBase_->endShared());
                    if (kind == Kind::exclusive) down.push_back(infoBase_->endExclusive());
                    if (kind == Kind::writers) infoBase_->unlockForWrite();
                }
                const std::lock_guard<std::mutex> hold(seenLock);
                begun.insert(begun.end(), up.begin(), up.end());
                ended.insert(ended.end(), down.begin(), down.end());
            });
        onThreads(std::move(works));
        if (kind == Kind::exclusive) infoBase_->endExclusive();
        EXPECT_FALSE(writersMet) << "two threads held the writers' lock at once";

        if (kind != Kind::writers) {
            // Every begin counted once: shared mode answers 1 .. N going up; exclusive mode, whose
            // outermost begin was this thread's, 2 .. N + 1. Coming down the ends answer the counts
            // left, 1 .. N - 1 and the level at rest for the last end of shared mode, 1 .. N for
            // exclusive mode (this thread ended it).
            const int total = threads * depth;
            std::vector<int32_t> expectedUp(static_cast<size_t>(total));
            std::iota(expectedUp.begin(), expectedUp.end(), kind == Kind::shared ? 1 : 2);
            std::sort(begun.begin(), begun.end());
            EXPECT_EQ(begun, expectedUp) << "two begins saw one count";
            std::vector<int32_t> expectedDown(static_cast<size_t>(kind == Kind::shared ? total - 1 : total));
            std::iota(expectedDown.begin(), expectedDown.end(), 1);
            if (kind == Kind::shared) expectedDown.push_back(infoBase_->engine()->accessLevel());
            std::sort(expectedDown.begin(), expectedDown.end());
            std::sort(ended.begin(), ended.end());
            EXPECT_EQ(ended, expectedDown) << "two ends saw one count";
        }
        // At rest: neither mode is left, so exclusive mode is taken again, and another connection
        // takes the writers' lock without waiting for a count that never comes down.
        EXPECT_EQ(infoBase_->endShared(), 0);
        EXPECT_EQ(infoBase_->endExclusive(), 0);
        EXPECT_NO_THROW(infoBase_->beginExclusive());
        infoBase_->endExclusive();
        if (kind == Kind::writers) {
            auto other = connect();
            other->logIn(u"", u"");
            other->lockForWrite();
            other->unlockForWrite();
        }
    }
}

}  // namespace
