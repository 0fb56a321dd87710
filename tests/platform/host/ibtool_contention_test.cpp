// Real "ibtool" processes that contend for one infobase with a short lock wait: each either does
// its work or fails with a message that names the file and says what happened, compared whole;
// the temporary database, which every session opens and registers in, is named with its refusal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "support/held_reader.h"

namespace {

using hosttest::ChildResult;
using hosttest::english;
using hosttest::run_child;
using test_support::HeldReader;

// A new folder made from `pattern` (mkdtemp's) holding the infobase "ib" with the table T; empty
// when either could not be made.
std::string infobase_with_table(std::string pattern) {
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const std::string ib = pattern + "/ib";
    if (run_child(IBTOOL_PATH, {"create", ib, "--locale", "en_US"}, {}, english).status != 0) return {};
    if (run_child(IBTOOL_PATH, {"sql", ib, "CREATE TABLE T (FIELD A NUMERIC(10))"}, {}, english).status != 0) return {};
    return pattern;
}

TEST(IbtoolContention, EveryRefusalNamesTheFileAndWhatHappened) {
    const std::string dir = infobase_with_table("/tmp/ibtool-contention-XXXXXX");
    ASSERT_FALSE(dir.empty());
    const std::string ib = dir + "/ib";

    const std::string temp = ib + "/Z7k5tmp.z7d";
    const std::set<std::string> refusals = {
        "Error of the temporary database\n" + temp +
            ": another connection kept the file locked longer than the lock wait\n",
        "Error of the temporary database\n" + temp + ": the record is locked by another connection\n",
        "Error of the temporary database\n" + temp +
            ": other connections kept the file locked through every attempt "
            "to open it\n",
        "Lock conflict: Z7k5.z7d is locked by another session\n",
        // The table held by another session's transaction past the lock wait.
        "Lock conflict: T is locked by another session\n",
        // The data file held by a writer while the session opens it.
        "The files of the infobase are in use by another process\nZ7k5.z7d\n",
        // Readers kept the data file past the lock wait while the batch committed.
        "Lock conflict: the data is locked by another session\n"
        "the batch's transaction was rolled back: nothing of it was stored\n",
    };
    // A query whose Execute meets the data file locked: Execute turns the database error into the
    // script's error with the text of its kind, the lock message without the file's name.
    const std::string queryRefusal = "Lock conflict: the data is locked by another session\n";
    std::vector<std::string> environment = english;
    environment.push_back("IBTOOL_LOCK_WAIT_MS=20");
    std::mutex mutex;
    std::vector<std::string> unexpected;
    int failed = 0;
    auto loop = [&](std::vector<std::string> args) {
        for (int i = 0; i < 4; ++i) {
            const ChildResult result = run_child(IBTOOL_PATH, args, {}, environment);
            std::lock_guard held(mutex);
            if (result.status == 0 && result.err.empty()) continue;
            ++failed;
            const bool known = refusals.count(result.err) != 0 || (args[0] == "query" && result.err == queryRefusal);
            if (result.status != 1 || !known) unexpected.push_back(std::to_string(result.status) + ": " + result.err);
        }
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < 5; ++p)
        threads.emplace_back(loop, std::vector<std::string>{"query", ib, "SELECT T.A AS A FROM T AS T"});
    threads.emplace_back(loop, std::vector<std::string>{"sql", ib, "INSERT INTO T (A) VALUES (1)"});
    for (std::thread& thread : threads) thread.join();
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " of " << failed
                                    << " refusals, the first: " << unexpected.front();
}

// A reader that keeps the data file's shared lock past the lock wait while a batch commits: the
// engine refuses the commit and rolls the batch back, and ibtool says so and fails, in its own
// transaction and in the statements' own ones; nothing of the batch is stored.
TEST(IbtoolContention, ACommitThatAReaderHoldsOffIsAFailureAndStoresNothing) {
    const std::string dir = infobase_with_table("/tmp/ibtool-commit-XXXXXX");
    ASSERT_FALSE(dir.empty());
    const std::string ib = dir + "/ib";
    std::vector<std::string> environment = english;
    environment.push_back("IBTOOL_LOCK_WAIT_MS=200");
    const std::string refused = "Lock conflict: the data is locked by another session\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"sql", ib, "INSERT INTO T (A) VALUES (1)"},
         refused + "the batch's transaction was rolled back: nothing of it was stored\n"},
        {{"sql", ib, "--no-transaction", "INSERT INTO T (A) VALUES (2)"}, refused},
    };
    for (const Case& c : cases) {
        ChildResult result;
        {
            const HeldReader reader(ib + "/Z7k5.z7d");
            ASSERT_TRUE(reader.held());
            result = run_child(IBTOOL_PATH, c.args, {}, environment);
        }
        EXPECT_EQ(result.status, 1) << c.args[2];
        EXPECT_EQ(result.out, "") << c.args[2];
        EXPECT_EQ(result.err, c.err) << c.args[2];
    }
    const ChildResult count =
        run_child(IBTOOL_PATH, {"--format", "csv", "sql", ib, "SELECT COUNT(*) AS N FROM T"}, {}, english);
    EXPECT_EQ(count.out, "N\r\n0\r\n");
    std::filesystem::remove_all(dir);
}

// A schema change of a batch without ibtool's transaction, committed by the batch itself while a
// reader keeps the data file past the lock wait: the engine refuses the commit and rolls the
// change back, and ibtool says so and fails; the table is not there afterwards. Readers under
// the same reader still answer their rows.
TEST(IbtoolContention, ASchemaChangeThatAReaderHoldsOffIsAFailureAndStoresNothing) {
    const std::string dir = infobase_with_table("/tmp/ibtool-schema-commit-XXXXXX");
    ASSERT_FALSE(dir.empty());
    const std::string ib = dir + "/ib";
    ASSERT_EQ(run_child(IBTOOL_PATH, {"sql", ib, "INSERT INTO T (A) VALUES (7)"}, {}, english).status, 0);
    std::vector<std::string> environment = english;
    environment.push_back("IBTOOL_LOCK_WAIT_MS=200");
    const std::string refused = "Lock conflict: the data is locked by another session\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {{"sql", ib, "--no-transaction", "CREATE TABLE U (FIELD B NUMERIC(10))"}, 1, "", refused},
        {{"sql", ib, "--no-transaction", "RENAME TABLE T TO R"}, 1, "", refused},
        {{"sql", ib, "--no-transaction", "DROP TABLE T"}, 1, "", refused},
        {{"sql", ib, "CREATE TABLE V (FIELD B NUMERIC(10))"},
         1,
         "",
         refused + "the batch's transaction was rolled back: nothing of it was stored\n"},
        {{"query", ib, "SELECT T.A AS A FROM T AS T"}, 0, "A\n-\n7\n(1 row)\n", ""},
        {{"sql", ib, "--no-transaction", "SELECT A FROM T"}, 0, "T.A\n---\n  7\n(1 row)\n", ""},
    };
    for (const Case& c : cases) {
        ChildResult result;
        {
            const HeldReader reader(ib + "/Z7k5.z7d");
            ASSERT_TRUE(reader.held());
            result = run_child(IBTOOL_PATH, c.args, {}, environment);
        }
        EXPECT_EQ(result.status, c.status) << c.args.back();
        EXPECT_EQ(result.out, c.out) << c.args.back();
        EXPECT_EQ(result.err, c.err) << c.args.back();
    }
    // The stored schema is the one before: T with its row, and neither U, R nor V.
    for (const std::string name : {"U", "R", "V"}) {
        const ChildResult missing = run_child(IBTOOL_PATH, {"sql", ib, "SELECT B FROM " + name}, {}, english);
        EXPECT_EQ(missing.status, 1) << name;
        EXPECT_EQ(missing.err, "Error in the database statement\nUnknown table " + name +
                                   " (pos=14)\nat line 1, column 15:\nSELECT B FROM " + name + "\n              ^\n")
            << name;
    }
    const ChildResult rows = run_child(IBTOOL_PATH, {"--format", "csv", "sql", ib, "SELECT A FROM T"}, {}, english);
    EXPECT_EQ(rows.out, "T.A\r\n7\r\n");
    std::filesystem::remove_all(dir);
}

// A reader that keeps the data file's shared lock past the lock wait holds off no one who only
// reads: a batch of reads in ibtool's own transaction (a statement's work tables made and dropped
// inside it, a write that meets no row) commits nothing and answers as without the reader, and so
// do the other reading commands; a batch that writes is still refused and stores nothing.
TEST(IbtoolContention, ReadsAnswerWholeUnderAReader) {
    const std::string dir = infobase_with_table("/tmp/ibtool-reads-XXXXXX");
    ASSERT_FALSE(dir.empty());
    const std::string ib = dir + "/ib";
    ASSERT_EQ(
        run_child(
            IBTOOL_PATH,
            {"sql", ib,
             "INSERT INTO T (A) VALUES (7); "
             "CREATE TABLE S (FIELD ID REF SELF, FIELD Name STRING(10) VARYING, TABLE Part (FIELD N NUMERIC(5)))"},
            {}, english)
            .status,
        0);
    ASSERT_EQ(run_child(IBTOOL_PATH, {"sql", ib, "INSERT INTO S (Name) VALUES (\"x\")"}, {}, english).status, 0);
    std::vector<std::string> environment = english;
    environment.push_back("IBTOOL_LOCK_WAIT_MS=200");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // "same" for a text that must equal the uncontended run's
    };
    const std::string same = "same";
    const std::vector<Case> cases = {
        {{"sql", ib, "SELECT COUNT(*) AS C FROM T"}, 0, "C\n-\n1\n(1 row)\n", ""},
        {{"sql", ib, "SELECT A FROM T"}, 0, "T.A\n---\n  7\n(1 row)\n", ""},
        {{"sql", ib, "GET NGENERATIONS"}, 0, "GET 1\n", ""},
        {{"sql", ib, "SELECT Name, Part.N FROM S"},
         0,
         "S.Name | S.Part\n-------+---------\nx      | (0 rows)\n(1 row)\n",
         ""},
        {{"sql", ib, "UPDATE T SET A = 8 WHERE A = 99; DELETE FROM T WHERE A = 99"}, 0, "UPDATE 0\n\nDELETE 0\n", ""},
        {{"query", ib, "SELECT T.A AS A FROM T AS T"}, 0, "A\n-\n7\n(1 row)\n", ""},
        {{"info", ib}, 0, same, ""},
        {{"log", ib}, 0, same, ""},
        {{"dump", ib, dir + "/held.dump"}, 0, "", ""},
        {{"sql", ib, "UPDATE T SET A = 8"},
         1,
         "",
         "Lock conflict: the data is locked by another session\n"
         "the batch's transaction was rolled back: nothing of it was stored\n"},
    };
    for (const Case& c : cases) {
        const std::string expected = c.out == same ? run_child(IBTOOL_PATH, c.args, {}, environment).out : c.out;
        ChildResult result;
        {
            const HeldReader reader(ib + "/Z7k5.z7d");
            ASSERT_TRUE(reader.held());
            result = run_child(IBTOOL_PATH, c.args, {}, environment);
        }
        EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(result.out, expected) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(result.err, c.err) << c.args[0] << " " << c.args.back();
    }
    // The dump made under the reader is the one made without it; the refused write stored nothing.
    ASSERT_EQ(run_child(IBTOOL_PATH, {"dump", ib, dir + "/free.dump"}, {}, english).status, 0);
    EXPECT_EQ(run_child("/usr/bin/cmp", {dir + "/held.dump", dir + "/free.dump"}, {}, english).status, 0);
    const ChildResult rows = run_child(IBTOOL_PATH, {"--format", "csv", "sql", ib, "SELECT A FROM T"}, {}, english);
    EXPECT_EQ(rows.out, "T.A\r\n7\r\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
