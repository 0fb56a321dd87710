// A large result exported by ibtool: every row comes out whole, as CSV into a pipe and into a
// regular file, through "sql" and through "query"; a statement that fails in the middle of its rows
// (a division by zero at the 2,501st of 3,000) ends the command with the system's error and not
// one row written, into a pipe and into a file alike. ibtool runs as a child process; outputs
// compared whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_run.h"

// A named namespace: the folder's files are compiled together (unity build).
namespace export_rows {

using hosttest::ChildResult;
using hosttest::english;
using hosttest::run_child;

constexpr int row_count = 3000;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class IbtoolExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ibtool-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ib_ = dir_ + "/ib";
        ASSERT_EQ(run_child(IBTOOL_PATH, {"create", ib_, "--locale", "en_US"}, {}, english).status, 0);
        std::string fill =
            "CREATE TABLE Big (FIELD ID REF SELF, FIELD N NUMERIC(15,2), FIELD S STRING(40) VARYING, "
            "FIELD D DATETIME);\nINSERT INTO Big (N, S, D) VALUES (";
        for (int i = 1; i <= row_count; ++i) {
            fill += (i > 1 ? ", (" : "(") + std::to_string(i) + ".5, \"the name of row " + std::to_string(i) +
                    "\", DATETIME(2026, " + std::to_string(1 + i % 12) + ", " + std::to_string(1 + i % 28) + ", 10, " +
                    std::to_string(i % 60) + ", 0))";
        }
        std::ofstream(dir_ + "/fill.sql") << fill << ");\n";
        const ChildResult made = run_child(IBTOOL_PATH, {"sql", ib_, "-f", dir_ + "/fill.sql"}, {}, english);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // ibtool with its output into a pipe (as run_child reads it) or, with `file`, into a regular
    // file whose text then stands as the output.
    ChildResult tool(const std::vector<std::string>& args, bool file) {
        if (!file) return run_child(IBTOOL_PATH, args, {}, english);
        const std::string out = dir_ + "/out.csv";
        std::vector<std::string> shell = {"-c", "\"$@\" > " + out, "sh", IBTOOL_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        ChildResult result = run_child("/bin/sh", shell, {}, english);
        EXPECT_EQ(result.out, "");
        result.out = read_file(out);
        return result;
    }

    std::string dir_;
    std::string ib_;
};

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST_F(IbtoolExportTest, EveryRowComesOutAndAFailureMidwayWritesNone) {
    // CSV lines end in CR LF; "sql" names a column by its table and its text, "query" by its alias.
    std::string rows;
    for (int i = 1; i <= row_count; ++i) {
        rows += std::to_string(i) + ".50,the name of row " + std::to_string(i) + ",2026-" + two_digits(1 + i % 12) +
                "-" + two_digits(1 + i % 28) + " 10:" + two_digits(i % 60) + ":00\r\n";
    }
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"sql, every row",
         {"--format", "csv", "sql", "", "SELECT B.N, B.S, B.D FROM Big B"},
         0,
         "Big:B.N,Big:B.S,Big:B.D\r\n" + rows,
         ""},
        {"query, every row",
         {"--format", "csv", "query", "", "SELECT B.N AS N, B.S AS S, B.D AS D FROM Big AS B"},
         0,
         "N,S,D\r\n" + rows,
         ""},
        {"sql, a division by zero at row 2,501",
         {"--format", "csv", "sql", "", "SELECT B.N, 1 / (B.N - 2501.5) AS Q FROM Big B"},
         1,
         "",
         "Database engine error\nthe statement failed: division by zero\n"},
        {"query, a division by zero at row 2,501",
         {"--format", "csv", "query", "", "SELECT B.N AS N, 1 / (B.N - 2501.5) AS Q FROM Big AS B"},
         1,
         "",
         "Database engine error\nthe statement failed: division by zero\n"},
    };
    for (const Case& c : cases) {
        for (bool file : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (file ? ", into a file" : ", into a pipe"));
            std::vector<std::string> args = c.args;
            args[3] = ib_;
            const ChildResult result = tool(args, file);
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
        }
    }
}

}  // namespace export_rows
