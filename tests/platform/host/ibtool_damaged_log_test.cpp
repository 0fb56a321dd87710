// "ibtool" as a separate process on an infobase whose event log "Z7k5.log" is damaged: no session
// runs without its log, so every command is refused with infobase code 24, whose message names the
// file and says to move it aside; nothing writes into the damaged file, and once the file is moved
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

TEST_F(IbtoolDamagedLogTest, EveryCommandIsRefusedUntilTheLogIsMovedAside) {
    ASSERT_EQ(tool({"create", ib(), "--locale", "en_US"}).status, 0);
    ASSERT_EQ(tool({"sql", ib(), "CREATE TABLE Goods (FIELD Name STRING(20) VARYING, FIELD Price NUMERIC(10,2))"}).status, 0);
    ASSERT_EQ(tool({"sql", ib(), "INSERT INTO Goods (Name, Price) VALUES ((\"Pear\", 2.25), (\"Plum\", 0.75))"}).status, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"info", ib()},
        {"sql", ib(), "SELECT Name, Price FROM Goods ORDER BY Name"},
        {"query", ib(), "SELECT G.Name AS Name FROM Goods AS G ORDER BY Name"},
        {"dump", ib(), dir_ + "/ib.dump"},
        {"log", ib()},
    };
    // What each command gives on the sound infobase.
    std::vector<ChildResult> sound;
    for (const auto& args : commands) {
        sound.push_back(tool(args));
        EXPECT_EQ(sound.back().status, 0) << sound.back().err;
    }
    std::filesystem::remove(dir_ + "/ib.dump");

    // Four bytes 0xFF over the page count of the log's header.
    {
        std::fstream file(log(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(16);
        file.write("\xff\xff\xff\xff", 4);
    }
    const std::string damaged = bytes(log());
    const std::string refusal =
        "The event log \"" + log() + "\" is damaged or is not a log of this infobase: move the file aside to start a new log\n";
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const ChildResult result = tool(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // "log" reads the log file itself; the others open the infobase, which refuses with code 24.
        EXPECT_EQ(result.err, args[0] == "log" ? refusal : "The event log cannot be attached\n" + refusal);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ib.dump"));
    EXPECT_EQ(bytes(log()), damaged);

    // Moved aside, a new log is started and every command works as before.
    std::filesystem::rename(log(), log() + ".damaged");
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        SCOPED_TRACE(commands[i][0]);
        const ChildResult result = tool(commands[i]);
        EXPECT_EQ(result.status, sound[i].status);
        EXPECT_EQ(result.out, sound[i].out);
        EXPECT_EQ(result.err, sound[i].err);
    }
    const ChildResult fresh = tool({"log", ib()});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.err, "");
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
