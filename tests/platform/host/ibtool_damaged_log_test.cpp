// "ibtool" as a separate process on an infobase whose event log "Z7k5.log" is damaged: no session
// runs without its log, so every command is refused with infobase code 24, whose message names the
// file and says to move it aside (one damaged byte of the header is damage too: a log that exists
// is never replaced by a new one); nothing writes into the damaged file, and once the file is moved
// aside the commands work as on the sound infobase.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "child_run.h"

namespace {

using hosttest::ChildResult;
using hosttest::english;
using hosttest::run_child;

class IbtoolDamagedLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-damaged-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string ib() const { return dir_ + "/ib"; }
    std::string log() const { return ib() + "/Z7k5.log"; }
    std::string bytes(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ChildResult tool(const std::vector<std::string>& args) { return run_child(IBTOOL_PATH, args, {}, english); }

    std::string dir_;
};

// A damage of the log written over its bytes at an offset, or the file cut to a length.
struct LogDamage {
    const char* name;
    long offset;  // where `bytes` go, or -1
    std::string bytes;
    long cutTo;  // the file's new length, or -1
};

TEST_F(IbtoolDamagedLogTest, EveryCommandIsRefusedUntilTheLogIsMovedAside) {
    const LogDamage damages[] = {
        {"page count", 16, "\xff\xff\xff\xff", -1},
        // One byte of the magic: a log that exists is damaged, never replaced by a new one.
        {"first byte", 0, "X", -1},
        {"last byte of the magic", 7, "-", -1},
        {"header cut short", -1, "", 100},
        {"magic cut short", -1, "", 5},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info", ib()},
        {"sql", ib(), "SELECT Name, Price FROM Goods ORDER BY Name"},
        {"query", ib(), "SELECT G.Name AS Name FROM Goods AS G ORDER BY Name"},
        {"dump", ib(), dir_ + "/ib.dump"},
        {"log", ib()},
    };
    for (const LogDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::filesystem::remove_all(ib());
        ASSERT_EQ(tool({"create", ib(), "--locale", "en_US"}).status, 0);
        ASSERT_EQ(
            tool({"sql", ib(), "CREATE TABLE Goods (FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(10,2))"}).status,
            0);
        ASSERT_EQ(
            tool({"sql", ib(), "INSERT INTO Goods (Name, Price) VALUES ((\"Pear\", 2.25), (\"Plum\", 0.75))"}).status,
            0);
        // What each command gives on the sound infobase.
        std::vector<ChildResult> sound;
        for (const auto& args : commands) {
            sound.push_back(tool(args));
            EXPECT_EQ(sound.back().status, 0) << sound.back().err;
        }
        std::filesystem::remove(dir_ + "/ib.dump");
        const std::string history = bytes(log());

        if (damage.offset >= 0) {
            std::fstream file(log(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(damage.offset);
            file.write(damage.bytes.data(), static_cast<std::streamsize>(damage.bytes.size()));
        }
        if (damage.cutTo >= 0) std::filesystem::resize_file(log(), static_cast<uintmax_t>(damage.cutTo));
        const std::string damaged = bytes(log());
        ASSERT_NE(damaged, history);
        const std::string refusal =
            "The event log \"" + log() +
            "\" is damaged or is not a log of this infobase: move the file aside to start a new log\n";
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0]);
            const ChildResult result = tool(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            // "log" reads the log file itself, read-only: a file whose header is no log's is not
            // an event log of this infobase (a log with a damaged header is damage); the others
            // open the infobase, which refuses with code 24.
            const std::string readOnly =
                std::string(damage.name) == "page count" ? refusal : "The file is not an event log of this infobase\n";
            EXPECT_EQ(result.err, args[0] == "log" ? readOnly : "The event log cannot be attached\n" + refusal);
        }
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/ib.dump"));
        EXPECT_EQ(bytes(log()), damaged) << "nothing writes into the damaged log";

        // Moved aside, a new log is started and every command works as before.
        std::filesystem::rename(log(), log() + ".damaged");
        for (size_t i = 0; i + 1 < commands.size(); ++i) {
            SCOPED_TRACE(commands[i][0]);
            const ChildResult result = tool(commands[i]);
            EXPECT_EQ(result.status, sound[i].status);
            EXPECT_EQ(result.out, sound[i].out);
            EXPECT_EQ(result.err, sound[i].err);
        }
        std::filesystem::remove(dir_ + "/ib.dump");
        const ChildResult fresh = tool({"log", ib()});
        EXPECT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_EQ(fresh.err, "");
    }
}

// "log" of a directory whose Z7k5.log is no event log is refused with the log's code 1 (message
// 600), and the file stays as it was.
TEST_F(IbtoolDamagedLogTest, LogOfAFileThatIsNoEventLogIsRefused) {
    ASSERT_EQ(tool({"create", ib(), "--locale", "en_US"}).status, 0);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"plain text", "these are not the records of an event log\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(log(), std::ios::binary | std::ios::trunc) << c.content;
        const ChildResult result = tool({"log", ib()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "The file is not an event log of this infobase\n");
        EXPECT_EQ(bytes(log()), c.content);
    }
}

}  // namespace
