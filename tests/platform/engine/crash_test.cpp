// Durability: a child process commits transactions and is killed at a random moment; every
// transaction it reported committed must be in the file, and the file must open cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <set>

#include "engine_test_support.h"

namespace lodrix {
namespace {

constexpr int rounds = 20;
constexpr int transactions = 1000;

// Commits `transactions` transactions of one record each, reporting each number after its commit.
int commit_and_report(const std::u16string& path, int round, int out) {
    auto db = test::open_file(path);
    core::InterfacePtr<ITable> table;
    db->openTable(table, u"Log");
    core::InterfacePtr<ICursor> cursor;
    table->openCursor(cursor);
    int32_t number = 0;
    core::wstring text;
    cursor->setBinder(test::row_binder([&](IRecordExchange* e, bool) {
                          e->int32(0, number, nullptr);
                          e->string(1, text, nullptr);
                      }).get());
    for (int i = 1; i <= transactions; ++i) {
        db->begin();
        cursor->addNew();
        number = round * 10000 + i;
        text = u"transaction " + core::ascii_to_wide(std::to_string(number));
        cursor->post(nullptr);
        if (!db->commit()) return 4;
        if (write(out, &number, sizeof number) != sizeof number) return 3;
    }
    return 0;
}

std::set<int32_t> stored_numbers(const std::u16string& path) {
    auto db = test::open_file(path);
    db->maintenance(1);  // the file's own integrity check
    core::InterfacePtr<ITable> table;
    db->openTable(table, u"Log");
    core::InterfacePtr<ICursor> cursor;
    table->openCursor(cursor);
    int32_t number = 0;
    cursor->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->int32(0, number, nullptr); }).get());
    std::set<int32_t> numbers;
    for (bool ok = cursor->first(); ok; ok = cursor->next()) numbers.insert(number);
    return numbers;
}

TEST(Crash, EveryReportedCommitSurvivesAKilledProcess) {
    test::TempDir dir("/dev/shm");
    std::u16string path = dir.file("crash.z7d");
    {
        auto db = test::create_file(path);
        test::make_table(db.get(), u"Log (N Numeric(10), T NVarChar(40)) OPTIONS (RECORDLOCK ON)");
    }
    std::random_device seeder;
    unsigned seed = seeder();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::set<int32_t> reported;
    for (int round = 1; round <= rounds; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = test::run_child([&] {
            close(pipeEnds[0]);
            return commit_and_report(path, round, pipeEnds[1]);
        });
        close(pipeEnds[1]);
        // Anywhere in the run: before the first commit, in the middle, or after the last.
        int killAfter = std::uniform_int_distribution<int>(0, transactions)(random);
        int32_t number = 0;
        for (int i = 0; i < killAfter && read(pipeEnds[0], &number, sizeof number) == sizeof number; ++i)
            reported.insert(number);
        kill(child, SIGKILL);
        while (read(pipeEnds[0], &number, sizeof number) == sizeof number) reported.insert(number);
        close(pipeEnds[0]);
        int status = test::wait_child(child);
        EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;

        std::set<int32_t> stored = stored_numbers(path);
        for (int32_t n : reported) ASSERT_TRUE(stored.count(n)) << "lost committed transaction " << n;
        // At most the one transaction committed but not yet reported when the kill came.
        EXPECT_LE(stored.size(), reported.size() + static_cast<size_t>(round));
    }
}

}  // namespace
}  // namespace lodrix
