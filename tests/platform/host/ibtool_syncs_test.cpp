// The sync calls an ibtool session makes, seen by strace from outside the process: a session that
// only reads makes none (the temporary database it registers in keeps no durability), while a
// change still syncs the data file, its journal and the folder before ibtool reports it done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "child_run.h"
#include "support/strace.h"

namespace {

using hosttest::run_child;

class IbtoolSyncsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ibtool-syncs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ib_ = (dir_ / "ib").string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void ibtool(const std::vector<std::string>& args) {
        const auto result = run_child(IBTOOL_PATH, args, {}, environment_);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The files (relative to the test's folder) on which the ibtool
    // run makes a sync call, with its standard output.
    std::set<std::string> syncedFiles(const std::string& strace, const std::vector<std::string>& args,
                                      std::string& out) {
        const std::string trace = (dir_ / "trace.txt").string();
        std::vector<std::string> traced = {
            "-f",       "-qq", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,msync,sync_file_range,syncfs,sync",
            IBTOOL_PATH};
        traced.insert(traced.end(), args.begin(), args.end());
        const auto result = run_child(strace, traced, {}, environment_);
        EXPECT_EQ(result.status, 0) << result.err;
        out = result.out;
        std::set<std::string> files;
        std::ifstream in(trace);
        const std::regex call("^(?:[0-9]+ +)?[a-z_]+\\([0-9]+<([^>]*)>.*");
        const std::string prefix = dir_.string() + "/";
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_match(line, match, call)) {
                files.insert("? " + line);
                continue;
            }
            std::string file = match[1];
            if (file.rfind(prefix, 0) == 0) file = file.substr(prefix.size());
            files.insert(file);
        }
        return files;
    }

    std::filesystem::path dir_;
    std::string ib_;
    // English texts; the leak check does not run under a tracer (it would fail the child).
    const std::vector<std::string> environment_ = {"LC_ALL=C", "LANG=C", "ASAN_OPTIONS=detect_leaks=0"};
};

TEST_F(IbtoolSyncsTest, AReadSyncsNothingAndAChangeSyncsTheDataFile) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: the sync calls cannot be seen";
    ibtool({"create", ib_});
    ibtool({"sql", ib_, "CREATE TABLE T (FIELD ID REF SELF, FIELD N NUMERIC(10,0))"});

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* out;
        std::set<std::string> synced;
    };
    const Case cases[] = {
        {"a change",
         {"sql", ib_, "INSERT INTO T (N) VALUES (7)"},
         nullptr,
         {"ib", "ib/Z7k5.z7d", "ib/Z7k5.z7d-journal"}},
        {"a read", {"sql", ib_, "SELECT COUNT(*) AS C FROM T"}, "C\n-\n1\n(1 row)\n", {}},
        {"the infobase's description", {"info", ib_}, nullptr, {}},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(syncedFiles(strace, c.args, out), c.synced) << c.what;
        if (c.out) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

}  // namespace
