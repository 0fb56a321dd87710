// A packed entry that cannot be read (a seek of its file failing with EIO, made so by strace in a
// child process that runs a step of crash_child.cpp) is an error, never an entry written unpacked
// to be read as it lies: a save and commit of C2 over C1 then fails and C1 stays.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/strace.h"

namespace {

// A sweep step of the crash child on the folder `cfg`, under strace failing the `when`th lseek
// with EIO when `when` is not 0; the step's report.
std::string io_error_sweep_step(const std::string& step, const std::string& cfg, int when = 0) {
    const std::string strace = test_support::strace_path();
    // strace runs this test program by its own name (/proc/self/exe would be strace itself).
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    test_support::ChildProcess child([&] {
        ::setenv("KORVANE_CFGSTORE_SWEEP", step.c_str(), 1);
        ::setenv("KORVANE_CFGSTORE_CHILD_CONFIG", cfg.c_str(), 1);
        if (when == 0) ::execl(self.c_str(), "io-error-step", static_cast<char*>(nullptr));
        const std::string inject = "inject=lseek:error=EIO:when=" + std::to_string(when);
        const char* args[] = {strace.c_str(), "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                              "trace=lseek", "-e", inject.c_str(), self.c_str(), nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    return child.readLine();
}

// A sweep step of the crash child on `cfg` under strace with the given options (which calls are
// traced, which fail); the step's report.
std::string traced_sweep_step(const std::string& step, const std::string& cfg, const std::vector<std::string>& options) {
    const std::string strace = test_support::strace_path();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    test_support::ChildProcess child([&] {
        ::setenv("KORVANE_CFGSTORE_SWEEP", step.c_str(), 1);
        ::setenv("KORVANE_CFGSTORE_CHILD_CONFIG", cfg.c_str(), 1);
        std::vector<const char*> args = {strace.c_str(), "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
        for (const std::string& option : options) args.push_back(option.c_str());
        args.push_back(self.c_str());
        args.push_back(nullptr);
        ::execv(args[0], const_cast<char* const*>(args.data()));
    });
    return child.readLine();
}

// A commit is current once the last of its files is renamed into place (readers read it from
// then on); a later step that fails (the folder's commit marker that cannot be removed, the
// one-file configuration's last image written when its marker goes) leaves the new configuration
// current, and the commit answers success: an error means that the change did not happen.
TEST(ConfigFolderIoErrors, AStepAfterTheCommitIsCurrentFailsNoCommit) {
    if (test_support::strace_path().empty()) GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    struct Case {
        const char* name;
        const char* prefix;  // the steps' prefix: "" a folder, "file-" the one-file configuration
        const char* file;    // the storage's file or folder under the test's folder
        bool lastRename;     // the last rename of the commit fails; else the marker's removal
    };
    const Case cases[] = {
        {"folder: the commit marker's removal fails", "", "cfg", false},
        {"one file: the image without the marker is not renamed", "file-", "cfg.cf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/cfgstore-io-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::filesystem::path dir = pattern;
        const std::string prefix = c.prefix;
        const std::string made = (dir / "made").string(), cfg = (dir / c.file).string();
        ASSERT_EQ(io_error_sweep_step(prefix + "first", made), "");
        const std::string first = io_error_sweep_step(prefix + "describe", made);
        std::filesystem::copy(made, cfg);
        ASSERT_EQ(io_error_sweep_step(prefix + "second", cfg), "");
        const std::string second = io_error_sweep_step(prefix + "describe", cfg);
        ASSERT_NE(first, second);
        std::vector<std::string> options;
        if (c.lastRename) {
            // The renames of a commit, counted by a run without a failure.
            std::filesystem::remove_all(cfg);
            std::filesystem::copy(made, cfg);
            const std::string trace = (dir / "trace").string();
            ASSERT_EQ(traced_sweep_step(prefix + "second", cfg, {"-o", trace, "-e", "trace=rename"}), "");
            std::ifstream in(trace);
            int renames = 0;
            for (std::string line; std::getline(in, line);)
                if (line.find("rename(") != std::string::npos) ++renames;
            ASSERT_GT(renames, 1);
            options = {"-o", "/dev/null", "-e", "trace=rename", "-e",
                       "inject=rename:error=EIO:when=" + std::to_string(renames)};
        } else {
            options = {"-o", "/dev/null", "-P", cfg + "/commit", "-e", "trace=unlink,unlinkat", "-e",
                       "inject=unlink,unlinkat:error=EIO"};
        }
        std::filesystem::remove_all(cfg);
        std::filesystem::copy(made, cfg);
        EXPECT_EQ(traced_sweep_step(prefix + "second", cfg, options), "");
        EXPECT_EQ(io_error_sweep_step(prefix + "describe", cfg), second);
        std::filesystem::remove_all(dir);
    }
}

// The first seeks of a save over C1 read the committed configuration's packed entries; with each
// of them failing in turn the save fails and a reader finds C1 (a failing seek taken for an entry
// written unpacked read the packed bytes as its text, found no tree and committed a new, empty
// configuration over C1). Six runs of the child with its module: some 6 s.
TEST(ConfigFolderIoErrors, AnEntryThatCannotBeReadIsNoUnpackedEntry) {
    if (test_support::strace_path().empty()) GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    char pattern[] = "/tmp/cfgstore-io-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string made = (dir / "made").string(), cfg = (dir / "cfg").string();
    ASSERT_EQ(io_error_sweep_step("first", made), "");
    const std::string first = io_error_sweep_step("describe", made);
    std::filesystem::copy(made, cfg);
    ASSERT_EQ(io_error_sweep_step("second", cfg), "");
    const std::string second = io_error_sweep_step("describe", cfg);
    ASSERT_NE(first, second);
    for (int n = 1; n <= 6; ++n) {
        std::filesystem::remove_all(cfg);
        std::filesystem::copy(made, cfg);
        const std::string answer = io_error_sweep_step("second", cfg, n);
        const std::string found = io_error_sweep_step("describe", cfg);
        // A save that answered success committed C2; one that failed left C1.
        EXPECT_EQ(found, answer.empty() ? second : first) << "lseek " << n << ": " << answer;
        if (!answer.empty()) {
            EXPECT_EQ(answer.rfind("error ", 0), 0u) << "lseek " << n << ": " << answer;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
