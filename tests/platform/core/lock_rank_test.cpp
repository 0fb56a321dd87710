// The module's lock order: in debug builds a ranked lock taken while a lock of a later rank is held
// is reported (with both ranks); locks taken in order, again, or after release are not.
#include "platform/core/lock_rank.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

using core::LockRank;

std::vector<std::pair<LockRank, LockRank>>& reports() {
    static std::vector<std::pair<LockRank, LockRank>> seen;
    return seen;
}

void record(LockRank taken, LockRank held) { reports().emplace_back(taken, held); }

TEST(LockRankTest, ALockTakenAgainstTheOrderIsReported) {
    if (!core::lock_ranks_checked) GTEST_SKIP() << "release builds do not check the lock order";
    const core::LockRankFailure before = core::set_lock_rank_failure_handler(&record);
    core::RankedMutex gate(LockRank::database_gate);
    core::RankedMutex storage(LockRank::configuration_storage);
    core::RankedMutex registry(LockRank::module_registry);
    core::RankedMutex connection(LockRank::engine_connection);
    core::RankedMutex eventLog(LockRank::event_log);
    core::RankedMutex tempDatabase(LockRank::temporary_database);
    const struct {
        const char* name;
        std::vector<core::RankedMutex*> order;
        std::vector<std::pair<LockRank, LockRank>> reported;
    } cases[] = {
        {"in order", {&gate, &storage, &registry, &connection}, {}},
        {"in order with the log and the temporary database",
         {&gate, &storage, &eventLog, &tempDatabase, &registry, &connection},
         {}},
        {"the storage under the event log",
         {&eventLog, &storage},
         {{LockRank::configuration_storage, LockRank::event_log}}},
        {"the temporary database under the registry",
         {&registry, &tempDatabase},
         {{LockRank::temporary_database, LockRank::module_registry}}},
        {"the same lock again", {&storage, &storage, &registry}, {}},
        {"the storage under the registry",
         {&registry, &storage},
         {{LockRank::configuration_storage, LockRank::module_registry}}},
        {"the gate under the connection",
         {&storage, &connection, &gate},
         {{LockRank::database_gate, LockRank::engine_connection}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports().clear();
        std::vector<std::unique_lock<core::RankedMutex>> held;
        for (core::RankedMutex* mutex : c.order) held.emplace_back(*mutex);
        EXPECT_EQ(reports(), c.reported);
        while (!held.empty()) held.pop_back();
    }
    // Released locks are forgotten: a lower rank after a release is no report.
    reports().clear();
    { const std::lock_guard lock(connection); }
    { const std::lock_guard lock(gate); }
    EXPECT_TRUE(reports().empty());
    // A mark stands for a lock that is not a ranked mutex.
    {
        const core::LockRankMark mark(LockRank::module_registry);
        const std::lock_guard lock(storage);
    }
    EXPECT_EQ(
        reports(),
        (std::vector<std::pair<LockRank, LockRank>>{{LockRank::configuration_storage, LockRank::module_registry}}));
    core::set_lock_rank_failure_handler(before);
}

// A wait for another thread's transaction (the order's first place) is reported when the thread
// holds a file storage's lock or the infobase's writers' lock, whatever else it holds; under the
// other locks it is not (a storage that writes under its own lock may wait, bounded by the lock
// wait).
TEST(LockRankTest, AWaitForATransactionUnderAFileStoragesLockIsReported) {
    if (!core::lock_ranks_checked) GTEST_SKIP() << "release builds do not check the lock order";
    const core::LockRankFailure before = core::set_lock_rank_failure_handler(&record);
    const struct {
        const char* name;
        std::vector<LockRank> held;
        LockRank reported;  // none: no report
    } cases[] = {
        {"nothing held", {}, LockRank::none},
        {"the gate held (the transaction's own thread)", {LockRank::database_gate}, LockRank::none},
        {"the configuration storage's lock", {LockRank::configuration_storage}, LockRank::none},
        {"the engine connection's lock", {LockRank::engine_connection}, LockRank::none},
        {"a file storage's lock", {LockRank::file_storage}, LockRank::file_storage},
        {"a file storage's lock under the configuration storage's",
         {LockRank::configuration_storage, LockRank::file_storage},
         LockRank::file_storage},
        {"a file storage's lock and the connection's",
         {LockRank::file_storage, LockRank::engine_connection},
         LockRank::file_storage},
        {"the writers' lock", {LockRank::users_writers}, LockRank::users_writers},
        {"the writers' lock and the temporary database's",
         {LockRank::users_writers, LockRank::temporary_database},
         LockRank::users_writers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<core::LockRankMark> marks;
        marks.reserve(c.held.size());
        for (LockRank rank : c.held) marks.emplace_back(rank);
        reports().clear();
        core::lock_rank_waiting_for_transaction();
        std::vector<std::pair<LockRank, LockRank>> expected;
        if (c.reported != LockRank::none) expected.emplace_back(LockRank::database_gate, c.reported);
        EXPECT_EQ(reports(), expected);
    }
    core::set_lock_rank_failure_handler(before);
}

}  // namespace

namespace {

TEST(LockRankDeathTest, TheDefaultReportFailsAnAssertionNamingBothLocks) {
    if (!core::lock_ranks_checked) GTEST_SKIP() << "release builds do not check the lock order";
    EXPECT_DEATH(
        {
            core::RankedMutex registry(core::LockRank::module_registry);
            core::RankedMutex storage(core::LockRank::configuration_storage);
            const std::lock_guard first(registry);
            const std::lock_guard second(storage);
        },
        "lock order: the configuration storage's lock taken while the module registry's lock is held");
}

}  // namespace
