// A packed entry that cannot be read (a seek of its file failing with EIO, made so by strace in a
// child process that runs a step of crash_child.cpp) is an error, never an entry written unpacked
// to be read as it lies: a save and commit of C2 over C1 then fails and C1 stays.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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
        const char* args[] = {
            strace.c_str(), "-f",          "-qq", "-o",           "/dev/null",  "-E",   "ASAN_OPTIONS=detect_leaks=0",
            "-e",           "trace=lseek", "-e",  inject.c_str(), self.c_str(), nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    return child.readLine();
}

// A sweep step of the crash child on `cfg` under strace with the given options (which calls are
// traced, which fail); the step's report.
std::string traced_sweep_step(const std::string& step, const std::string& cfg,
                              const std::vector<std::string>& options) {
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

// The names of a folder, sorted, for a message.
std::string folder_listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}

// A commit is made once its marker is on disk (from then on every reader reads the new
// configuration): a later step that fails (an entry's removal, a staged copy's rename, the carry
// into the configuration folder, the one-file configuration's image after a step, the marker's
// own removal) fails no commit. The commit answers success; what it could not finish is left under
// its marker, which the clearing of the marker or the next writer finishes (a save folder's commit
// left so is finished before its carry-over, which fails when it cannot be). A marker whose flush
// fails, or whose open fails once the file is made, goes before the commit fails: readers read C1.
// Before, each of them but the marker's removal answered "file operation failed" while every
// reader read the new configuration; so did a look at the caller's marker that failed as the
// commit started or as the marker was cleared (the commit now goes on under a marker of its own;
// the clearing leaves the marker to the next writer).
TEST(ConfigFolderIoErrors, AStepAfterTheCommitIsMadeFailsNoCommit) {
    if (test_support::strace_path().empty())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    struct Case {
        const char* name;
        const char* prefix;   // the steps' prefix: "" a folder, "two-" two folders, "file-" the one-file configuration
        const char* file;     // the storage's file or folder under the test's folder
        std::string failing;  // the path (under the test's folder) whose calls fail; "" for the one-file rename
        const char* calls;
        const char* when;         // which of the calls fails ("1" the first, "2" the second...; "" every one)
        bool carryFails = false;  // the carry-over of the save folder's commit fails, naming the path
        bool notMade = false;     // the commit is not made (its marker never was): it fails, C1 stays
    };
    const Case cases[] = {
        {"folder: the commit marker's removal", "", "cfg", "cfg/commit", "unlink,unlinkat", ""},
        {"folder: a deleted entry's removal", "", "cfg", "cfg/c2", "unlink,unlinkat", ""},
        {"folder: a staged copy's rename", "", "cfg", "cfg/metadata.new", "rename", ""},
        {"two folders: a staged copy's rename in the save folder", "two-", "cfg", "cfg.save/c1.new", "rename", "1"},
        {"two folders: a staged copy of the save folder that cannot be renamed at all", "two-", "cfg",
         "cfg.save/c1.new", "rename", "", true},
        {"two folders: a carried copy's rename in the configuration folder", "two-", "cfg", "cfg/versions.new",
         "rename", ""},
        {"two folders: the save folder emptied after the carry", "two-", "cfg", "cfg.save/c1", "unlink,unlinkat", ""},
        {"folder: the commit marker's flush", "", "cfg", "cfg/commit", "fsync", "", false, true},
        // The looks at a marker: the first finds none before the caller's marker is made, the
        // second to fourth look at the file being made (its open, its lock, its flush), the fifth
        // is the commit's, the sixth the marker's clearing.
        {"folder: the marker's open after the file is made", "", "cfg", "cfg/commit", "newfstatat", "2", false, true},
        {"folder: the look at the caller's marker as the commit starts", "", "cfg", "cfg/commit", "newfstatat", "5"},
        {"folder: the look at the marker as it is cleared", "", "cfg", "cfg/commit", "newfstatat", "6"},
        {"two folders: the look at the save folder's marker as the commit starts", "two-", "cfg", "cfg.save/commit",
         "newfstatat", "5"},
        {"two folders: the look at the save folder's marker as it is cleared", "two-", "cfg", "cfg.save/commit",
         "newfstatat", "6"},
        {"two folders: the look at the configuration folder's marker as the carry-over is committed", "two-", "cfg",
         "cfg/commit", "newfstatat", "5"},
        {"two folders: the look at the configuration folder's marker as it is cleared", "two-", "cfg", "cfg/commit",
         "newfstatat", "6"},
        {"one file: the image without the marker", "file-", "cfg.cf", "", "rename", "1"},
        {"one file: the image after the last staged copy is in place", "file-", "cfg.cf", "", "rename", "1"},
    };
    // C1 and C2 of each kind of storage (by the steps' prefix), made once in a folder of their own
    // and copied for each of its cases: what a reader finds of each.
    struct Made {
        std::filesystem::path dir;
        std::string first;
        std::string second;
    };
    std::map<std::string, Made> madeOf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = c.prefix;
        Made& kind = madeOf[prefix];
        const bool making = kind.dir.empty();
        if (making) {
            char pattern[] = "/tmp/cfgstore-io-XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            kind.dir = pattern;
        }
        const std::filesystem::path dir = kind.dir;
        const std::string made = (dir / "made").string(), cfg = (dir / c.file).string();
        const bool two = prefix == "two-";
        const auto fresh = [&] {
            std::filesystem::remove_all(cfg);
            std::filesystem::copy(made, cfg);
            if (!two) return;
            std::filesystem::remove_all(cfg + ".save");
            std::filesystem::create_directories(cfg + ".save");
        };
        if (making) {
            ASSERT_EQ(io_error_sweep_step(prefix + "first", made), "");
            kind.first = io_error_sweep_step(prefix + "describe", made);
            fresh();
            ASSERT_EQ(io_error_sweep_step(prefix + "second", cfg), "");
            kind.second = io_error_sweep_step(prefix + "describe", cfg);
            ASSERT_NE(kind.first, kind.second);
        }
        const std::string& first = kind.first;
        const std::string& second = kind.second;
        std::vector<std::string> options;
        if (c.failing.empty()) {
            // The renames of a commit, counted by a run without a failure: the last removes the
            // marker, the one before it puts the last staged copy in place.
            fresh();
            const std::string trace = (dir / "trace").string();
            ASSERT_EQ(traced_sweep_step(prefix + "second", cfg, {"-o", trace, "-e", "trace=rename"}), "");
            std::ifstream in(trace);
            int renames = 0;
            for (std::string line; std::getline(in, line);)
                if (line.find("rename(") != std::string::npos) ++renames;
            ASSERT_GT(renames, 2);
            const int failing =
                std::string(c.name).find("without the marker") != std::string::npos ? renames : renames - 1;
            options = {"-o",           "/dev/null", "-e",
                       "trace=rename", "-e",        "inject=rename:error=EIO:when=" + std::to_string(failing)};
        } else {
            options = {
                "-o",
                "/dev/null",
                "-P",
                (dir / c.failing).string(),
                "-e",
                std::string("trace=") + c.calls,
                "-e",
                std::string("inject=") + c.calls + ":error=EIO" + (*c.when != 0 ? std::string(":when=") + c.when : "")};
        }
        fresh();
        EXPECT_EQ(traced_sweep_step(prefix + "second", cfg, options),
                  c.carryFails || c.notMade ? "error file operation failed: file://" + (dir / c.failing).string() : "");
        const std::string expected = c.notMade ? first : second;
        EXPECT_EQ(io_error_sweep_step(prefix + "describe", cfg), expected);
        if (prefix != "file-") {
            // A writer's open finishes what the commit left: the new configuration, whole.
            EXPECT_EQ(io_error_sweep_step(prefix + "recover", cfg), expected);
            // (A save folder whose carry-over failed keeps its entries and list for the next one.)
            for (const std::string& folder :
                 two ? std::vector<std::string>{cfg, cfg + ".save"} : std::vector<std::string>{cfg})
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    const std::string name = entry.path().filename().string();
                    EXPECT_TRUE(name != "commit" && name.find(".new") == std::string::npos &&
                                (name != "deleted" || folder != cfg))
                        << folder << ": " << folder_listing(folder);
                }
            if (two && !c.carryFails) {
                EXPECT_TRUE(std::filesystem::is_empty(cfg + ".save")) << folder_listing(cfg + ".save");
            }
        }
    }
    for (const auto& [prefix, kind] : madeOf) std::filesystem::remove_all(kind.dir);
}

// The first seeks of a save over C1 read the committed configuration's packed entries; with each
// of them failing in turn the save fails and a reader finds C1 (a failing seek taken for an entry
// written unpacked read the packed bytes as its text, found no tree and committed a new, empty
// configuration over C1). Six runs of the child with its module: some 6 s.
TEST(ConfigFolderIoErrors, AnEntryThatCannotBeReadIsNoUnpackedEntry) {
    if (test_support::strace_path().empty())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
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
