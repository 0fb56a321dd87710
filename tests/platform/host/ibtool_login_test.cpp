// A log-in given to ibtool (a user and a password) is checked by every command that logs in, and
// refused by the command line where the command logs in to nothing: never passed over, never
// served as if it had been admitted. Run as child processes on a real file infobase, each with a
// temporary folder of its own; outputs compared whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "child_run.h"
#include "support/test_shard.h"

namespace {

using hosttest::ChildResult;

const std::string refused_log_in = "Log-in to the infobase failed\nWrong user name or password\n";

std::string bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ids and dates replaced, so that outputs compare whole.
std::string plain(const std::string& text) {
    static const std::regex id(R"(\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}?)");
    static const std::regex date(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return std::regex_replace(std::regex_replace(text, id, "ID"), date, "DATE");
}

class IbtoolLogInTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-login-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/tmp");
        ib_ = dir_ + "/ib";
        dump_ = dir_ + "/ib.dump";
        ASSERT_EQ(tool({"create", ib_}).status, 0);
        ASSERT_EQ(tool({"sql", ib_, "CREATE TABLE Goods (FIELD Name STRING(10))"}).status, 0);
        ASSERT_EQ(tool({"sql", ib_, "INSERT INTO Goods (Name) VALUES (\"apple\")"}).status, 0);
        // bob has a password; nopw has none (an empty line as the new password).
        const ChildResult bob = tool({"--password-stdin", "users", ib_, "add", "bob"}, "bob-pw\n");
        ASSERT_EQ(bob.status, 0) << bob.err;
        const ChildResult nopw = tool({"--user", "bob", "--password-stdin", "users", ib_, "add", "nopw"}, "bob-pw\n\n");
        ASSERT_EQ(nopw.status, 0) << nopw.err;
        ASSERT_EQ(tool({"--user", "bob", "--password-stdin", "dump", ib_, dump_}, "bob-pw\n").status, 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ChildResult tool(const std::vector<std::string>& args, const std::string& input = {}) const {
        return hosttest::run_child(IBTOOL_PATH, args, input, {"LC_ALL=C", "LANG=C", "TMPDIR=" + dir_ + "/tmp"});
    }

    std::string dir_, ib_, dump_;
};

// Each command that logs in, as each log-in: a wrong password, an unknown user, a password given
// to a user who has none, and the right one. A refused log-in prints the system's message, exits
// with 1, and leaves the data file and the users as they were.
TEST_F(IbtoolLogInTest, EveryCommandChecksTheLogInItIsGiven) {
    struct LogIn {
        const char* name;
        std::string input;
        bool admitted;
    };
    const LogIn logIns[] = {
        {"bob", "wrong\n", false}, {"nobody", "bob-pw\n", false}, {"nopw", "something\n", false},
        {"bob", "bob-pw\n", true}, {"nopw", "\n", true},
    };
    struct Command {
        std::vector<std::string> args;  // "@" is the infobase, "#" the dump
        const char* output;             // of an admitted log-in, ids and dates replaced
    };
    const Command commands[] = {
        {{"sql", "@", "SELECT G.Name AS Name FROM Goods G"}, "Name\r\napple     \r\n"},
        {{"query", "@", "SELECT 1 AS N"}, "N\r\n1\r\n"},
        {{"users", "@", "list"},
         "name,full_name,id,password_login,os_login,listed\r\nbob,\"\",ID,yes,no,yes\r\n"
         "nopw,\"\",ID,yes,no,yes\r\n"},
        {{"log", "@"},
         "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"},
        {{"log", "@", "--level", "error"},
         "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"},
        {{"log", "@", "--user", "bob"},
         "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n"},
        {{"dump", "@", "@.out"}, ""},
        {{"restore", "@", "#"}, ""},
    };
    for (size_t index = 0; index < std::size(commands); ++index) {
        if (!test_support::in_this_shard(index)) continue;
        const Command& command = commands[index];
        for (const LogIn& logIn : logIns) {
            std::vector<std::string> args = {"--user", logIn.name, "--password-stdin", "--format", "csv"};
            for (const std::string& arg : command.args)
                args.push_back(arg == "@" ? ib_ : arg == "#" ? dump_ : arg == "@.out" ? dir_ + "/out.dump" : arg);
            const std::string data = bytes_of(ib_ + "/Z7k5.z7d");
            const ChildResult result = tool(args, logIn.input);
            const std::string label = command.args.front() + " as " + logIn.name + " with " + logIn.input;
            if (logIn.admitted) {
                EXPECT_EQ(result.status, 0) << label << result.err;
                EXPECT_EQ(plain(result.out), command.output) << label;
                EXPECT_EQ(result.err, "") << label;
            } else {
                EXPECT_EQ(result.status, 1) << label;
                EXPECT_EQ(result.out, "") << label;
                EXPECT_EQ(result.err, refused_log_in) << label;
                EXPECT_EQ(bytes_of(ib_ + "/Z7k5.z7d"), data) << label;
                EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.dump")) << label;
            }
            std::filesystem::remove(dir_ + "/out.dump");
        }
    }
    // The same for info, whose output holds the infobase's own numbers: compared with the output
    // of the admitted log-in.
    if (!test_support::in_this_shard(std::size(commands))) return;
    const ChildResult admitted = tool({"--user", "bob", "--password-stdin", "info", ib_}, "bob-pw\n");
    EXPECT_EQ(admitted.status, 0) << admitted.err;
    EXPECT_NE(admitted.out.find("Goods"), std::string::npos) << admitted.out;
    for (const LogIn& logIn : logIns) {
        const ChildResult result = tool({"--user", logIn.name, "--password-stdin", "info", ib_}, logIn.input);
        EXPECT_EQ(result.status, logIn.admitted ? 0 : 1) << logIn.name;
        EXPECT_EQ(result.out, logIn.admitted ? admitted.out : "") << logIn.name;
        EXPECT_EQ(result.err, logIn.admitted ? "" : refused_log_in) << logIn.name;
    }
}

// Where nothing would check a log-in, the command line refuses it (exit 2), before anything is
// read or made: create logs in to nothing, and --password-stdin without --user names nobody whose
// password it could be (users add and set-password read a new user's password with it).
TEST_F(IbtoolLogInTest, ALogInThatNothingWouldCheckIsRefused) {
    const std::string fresh = dir_ + "/fresh";
    const std::string no_log_in =
        "ibtool: the command \"create\" logs in to no infobase: --user and --password-stdin are not for it\n"
        "Try 'ibtool --help'.\n";
    const std::string nobody_named =
        "ibtool: --password-stdin reads the password of the user named by --user, and no user is named\n"
        "Try 'ibtool --help'.\n";
    struct Case {
        std::vector<std::string> args;  // "@" is the infobase, "#" the dump, "+" a new directory
        std::string err;
    };
    const Case cases[] = {
        {{"--user", "bob", "create", "+"}, no_log_in},
        {{"--user", "bob", "--password-stdin", "create", "+"}, no_log_in},
        {{"--password-stdin", "create", "+"}, no_log_in},
        {{"create", "+", "--user", "bob"}, no_log_in},
        {{"--password-stdin", "info", "@"}, nobody_named},
        {{"--password-stdin", "sql", "@", "SELECT G.Name AS Name FROM Goods G"}, nobody_named},
        {{"--password-stdin", "query", "@", "SELECT 1 AS N"}, nobody_named},
        {{"--password-stdin", "dump", "@", "+"}, nobody_named},
        {{"--password-stdin", "restore", "@", "#"}, nobody_named},
        {{"--password-stdin", "restore", "+", "#"}, nobody_named},
        {{"--password-stdin", "log", "@"}, nobody_named},
        {{"--password-stdin", "log", "@", "--user", "bob"}, nobody_named},
        {{"--password-stdin", "users", "@", "list"}, nobody_named},
        {{"--password-stdin", "users", "@", "delete", "bob"}, nobody_named},
        {{"--user", "bob", "--password", "bob-pw", "log", "@"},
         "ibtool: a password is never taken from the command line: use --password-stdin, or type it when "
         "asked\nTry 'ibtool --help'.\n"},
    };
    const std::string users = bytes_of(ib_ + "/Z7k5.z7d");
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg == "@" ? ib_ : arg == "#" ? dump_ : arg == "+" ? fresh : arg);
        const ChildResult result = tool(args, "bob-pw\n");
        EXPECT_EQ(result.status, 2) << c.args.front() << " " << c.args[1];
        EXPECT_EQ(result.out, "") << c.args.front() << " " << c.args[1];
        EXPECT_EQ(result.err, c.err) << c.args.front() << " " << c.args[1];
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.args.front() << " " << c.args[1];
    }
    EXPECT_EQ(bytes_of(ib_ + "/Z7k5.z7d"), users);
    // A new user's password through standard input needs no --user while the infobase admits the
    // implicit user; here it has users, so the implicit log-in is refused: a log-in is needed.
    const ChildResult added = tool({"--password-stdin", "users", ib_, "add", "carol"}, "carol-pw\n");
    EXPECT_EQ(added.status, 2);
    EXPECT_EQ(added.err,
              "ibtool: the infobase has users: a log-in is needed, give --user NAME and its password\n"
              "Try 'ibtool --help'.\n");
}

}  // namespace
