// ibtool killed (SIGKILL, no chance to clean up) at many moments of a create, a restore and a
// batch: what is left is always an infobase that opens, or a directory that create accepts, and
// no batch that ibtool reported done is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "support/child_process.h"

namespace {

using hosttest::ChildResult;
using hosttest::run_child;
using test_support::ChildProcess;

constexpr const char* exec_variable = "IBTOOL_KILL_TEST_EXEC";
// Moments per kind of work, spread over one uninterrupted run: a few dozen kills in all, so that the
// test stays short.
constexpr int moments = 8;

// The child side: the test program started again becomes ibtool with the arguments given (one per
// line), so that the parent kills ibtool itself.
[[maybe_unused]] const bool exec_child = [] {
    const char* words = std::getenv(exec_variable);
    if (words == nullptr) return false;
    std::vector<std::string> args = {IBTOOL_PATH};
    std::string text = words;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    ::unsetenv(exec_variable);
    ::execv(IBTOOL_PATH, argv.data());
    _exit(127);
}();

using hosttest::english;

class IbtoolKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-kill-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    ChildResult tool(const std::vector<std::string>& args, const std::string& input = {}) {
        return run_child(IBTOOL_PATH, args, input, english);
    }
    std::string ok(const std::vector<std::string>& args) {
        const ChildResult result = tool(args);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        return result.out;
    }
    // ibtool with `args`, killed after `delay` (or left to finish when it ends sooner).
    static void killed_after(const std::vector<std::string>& args, std::chrono::microseconds delay) {
        std::string words;
        for (const std::string& arg : args) words += (words.empty() ? "" : "\n") + arg;
        ChildProcess child("ibtool-kill", {{exec_variable, words}});
        std::this_thread::sleep_for(delay);
        child.kill();
    }
    // How long one uninterrupted run of `args` takes.
    std::chrono::microseconds duration_of(const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        ok(args);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    // The rows of Goods, as ibtool counts them.
    std::string count(const std::string& base) {
        return ok({"--format", "csv", "sql", base, "SELECT COUNT(*) AS N FROM Goods G"});
    }
    void fill(const std::string& base, int rows) {
        ok({"create", base, "--locale", "en_US"});
        std::string batch = "CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20) VARYING)";
        for (int i = 0; i < rows; ++i) batch += ";\nINSERT INTO Goods (Name) VALUES (\"g" + std::to_string(i) + "\")";
        ok({"sql", base, batch});
    }
    // What a person can do with `base` after a kill: open it, or else create an infobase there.
    void expectOpensOrCreates(const std::string& base) {
        const ChildResult opened = tool({"info", base});
        if (opened.status == 0) return;
        const ChildResult created = tool({"create", base, "--locale", "en_US"});
        EXPECT_EQ(created.status, 0) << "neither opens (" << opened.err << ") nor is created again: " << created.err;
    }
    // No file of a restore's own stays in the infobase's directory.
    static std::vector<std::string> restore_leftovers(const std::string& base) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(base)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Z7k5rst", 0) == 0 || name.rfind("Z7k5new", 0) == 0) found.push_back(name);
        }
        return found;
    }

    std::string dir_;
};

TEST_F(IbtoolKillTest, AnInterruptedCreateLeavesAnInfoBaseThatOpensOrADirectoryCreateAccepts) {
    const std::string base = path("ib");
    const auto whole = duration_of({"create", base, "--locale", "en_US"});
    std::filesystem::remove_all(base);
    for (int i = 1; i <= moments; ++i) {
        killed_after({"create", base, "--locale", "en_US"}, whole * i / (moments + 1));
        SCOPED_TRACE("killed after " + std::to_string(i) + "/" + std::to_string(moments + 1) + " of a create");
        expectOpensOrCreates(base);
        std::filesystem::remove_all(base);
    }
}

TEST_F(IbtoolKillTest, AnInterruptedRestoreKeepsTheOldContentOrTheWholeNewOne) {
    const std::string base = path("ib"), source = path("source"), dump = path("source.dmp"), own = path("own.dmp");
    fill(source, 5);
    ok({"dump", source, dump});
    fill(base, 3);
    ok({"dump", base, own});
    const auto whole = duration_of({"restore", base, dump});
    ok({"restore", base, own});
    for (int i = 1; i <= moments; ++i) {
        killed_after({"restore", base, dump}, whole * i / (moments + 1));
        SCOPED_TRACE("killed after " + std::to_string(i) + "/" + std::to_string(moments + 1) + " of a restore");
        const std::string rows = count(base);
        EXPECT_TRUE(rows == "N\r\n3\r\n" || rows == "N\r\n5\r\n") << rows;
        if (rows != "N\r\n3\r\n") {
            ok({"restore", base, own});
        }
    }
    // The next restore clears what the killed ones left.
    ok({"restore", base, own});
    EXPECT_EQ(count(base), "N\r\n3\r\n");
    EXPECT_EQ(restore_leftovers(base), std::vector<std::string>{});
}

TEST_F(IbtoolKillTest, AnInterruptedRestoreIntoANewDirectoryLeavesNothingCreateRefuses) {
    const std::string source = path("source"), dump = path("source.dmp"), fresh = path("fresh");
    fill(source, 5);
    ok({"dump", source, dump});
    const auto whole = duration_of({"restore", fresh, dump});
    std::filesystem::remove_all(fresh);
    for (int i = 1; i <= moments / 2; ++i) {
        killed_after({"restore", fresh, dump}, whole * i / (moments / 2 + 1));
        SCOPED_TRACE("killed after " + std::to_string(i) + "/" + std::to_string(moments / 2 + 1) + " of a restore");
        // Only a whole restore takes the directory's name.
        if (std::filesystem::exists(fresh)) {
            EXPECT_EQ(count(fresh), "N\r\n5\r\n");
        }
        std::filesystem::remove_all(fresh);
    }
    // The next run clears what the killed ones left beside the directory.
    ok({"restore", fresh, dump});
    EXPECT_EQ(count(fresh), "N\r\n5\r\n");
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"fresh", "source", "source.dmp"}));
}

TEST_F(IbtoolKillTest, AnInterruptedBatchLosesNoCommittedBatch) {
    const std::string base = path("ib");
    fill(base, 0);
    std::string batch;
    for (int i = 0; i < 10; ++i) batch += "INSERT INTO Goods (Name) VALUES (\"b" + std::to_string(i) + "\");\n";
    const auto whole = duration_of({"sql", base, batch});
    int committed = 10;
    for (int i = 1; i <= moments; ++i) {
        killed_after({"sql", base, batch}, whole * i / (moments + 1));
        SCOPED_TRACE("killed after " + std::to_string(i) + "/" + std::to_string(moments + 1) + " of a batch");
        // A batch is one transaction: all of it is there, or nothing, and what was there stays.
        const std::string rows = count(base);
        const bool kept = rows == "N\r\n" + std::to_string(committed) + "\r\n";
        const bool added = rows == "N\r\n" + std::to_string(committed + 10) + "\r\n";
        EXPECT_TRUE(kept || added) << rows << " after " << committed;
        if (added) committed += 10;
    }
}

}  // namespace
