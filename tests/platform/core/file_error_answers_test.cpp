// An error of the system met while looking at a file is an error, never an answer: a failing
// stat is no missing file and no file nobody uses, a failing listing no empty folder, a failing
// seek no position. Each case runs in a child process under strace, which fails one kind of
// system call on one path with EIO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_share_lock.h"
#include "platform/core/file_system.h"
#include "support/child_process.h"
#include "support/strace.h"

namespace {

using core::URL;
using test_support::child_say;

constexpr const char* answer_case_variable = "KORVANE_FILE_ERROR_CASE";
constexpr const char* answer_folder_variable = "KORVANE_FILE_ERROR_FOLDER";

std::string answers_text_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void answers_write_text(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// What the child does in the folder, as one line: its answer, or "error <code>" for a FileException.
std::string run_answer_case(const std::string& name, const std::string& folder) {
    auto* fs = core::current_file_system();
    const std::string file = folder + "/file.txt";
    if (name == "inUse") return core::FileShareLock::inUse(file) ? "in use" : "not in use";
    if (name == "refusesWriters") return core::FileShareLock::refusesWriters(file) ? "refuses" : "shares";
    if (name == "replace") {
        const std::vector<uint8_t> bytes{'n', 'e', 'w'};
        return core::replace_whole(file, URL::fromNativePath(file), bytes) ? "replaced" : "false";
    }
    if (name == "replaceSaying") {
        try {
            core::replace_whole(file, URL::fromNativePath(file), {'n', 'e', 'w'});
            return "replaced";
        } catch (const core::FileException& e) {
            return std::to_string(e.code()) + " " + core::to_utf8(e.text());
        }
    }
    if (name == "copy") {
        fs->copy(URL::fromNativePath(folder + "/source.txt"), URL::fromNativePath(file));
        return "copied";
    }
    if (name == "find") {
        core::InterfacePtr<core::IFileIterator> found;
        fs->find(found, URL::fromNativePath(folder + "/"), u"*.txt");
        std::string names;
        for (bool more = static_cast<bool>(found); more; more = found->next())
            names += core::to_utf8(found->url().baseName()) + " ";
        return names;
    }
    if (name == "removeMask") {
        fs->remove(URL::fromNativePath(folder + "/"), u"*.txt");
        return "removed";
    }
    if (name == "seek") {
        core::InterfacePtr<core::IFile> open;
        fs->open(open, URL::fromNativePath(file), core::open_read | core::open_share_read);
        return std::to_string(open->seek(0, core::seek_end));
    }
    return "no such case";
}

// The child side: runs the case named by the environment, says what came of it and ends.
[[maybe_unused]] const bool answer_case_child = [] {
    const char* name = std::getenv(answer_case_variable);
    if (name == nullptr) return false;
    std::string report;
    try {
        report = run_answer_case(name, std::getenv(answer_folder_variable));
    } catch (const core::FileException& e) {
        report = "error " + std::to_string(e.code());
    } catch (const core::Exception& e) {
        report = "exception " + core::to_utf8(e.text());
    }
    child_say(report);
    _exit(0);
}();

// Runs the case in a child under strace, with `call` failing with EIO on `path` (its `when`th
// call of the kind on that path, or every one with "1+"); the child's report.
std::string run_with_error(const std::string& strace, const std::string& name, const std::string& folder,
                           const std::string& call, const std::string& path, const std::string& when) {
    // strace runs this test program by its own name (/proc/self/exe would be strace itself).
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    test_support::ChildProcess child([&] {
        ::setenv(answer_case_variable, name.c_str(), 1);
        ::setenv(answer_folder_variable, folder.c_str(), 1);
        const std::string trace = "trace=" + call;
        const std::string inject = "inject=" + call + ":error=EIO:when=" + when;
        const char* args[] = {strace.c_str(),
                              "-f",
                              "-qq",
                              "-o",
                              "/dev/null",
                              "-E",
                              "ASAN_OPTIONS=detect_leaks=0",
                              "-P",
                              path.c_str(),
                              "-e",
                              trace.c_str(),
                              "-e",
                              inject.c_str(),
                              self.c_str(),
                              nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    return child.readLine();
}

}  // namespace

// Each place that looks at a file, with the system call it makes failing: the call fails with
// the file error (code 8 for EIO) and leaves the files as they were. Without the error each
// gives its ordinary answer (the last column), so the error is what the first one shows.
TEST(FileErrorAnswersTest, AFailingLookIsAnErrorNeverAnAnswer) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    struct Case {
        const char* name;
        const char* call;
        const char* on;    // the file or folder whose calls fail, in the case's folder ("" the folder)
        const char* when;  // strace's count: the first call, or every one
        const char* withError;
        const char* without;
    };
    const Case cases[] = {
        {"inUse", "newfstatat", "file.txt", "1", "error 8", "not in use"},
        {"refusesWriters", "newfstatat", "file.txt", "1", "error 8", "shares"},
        {"replace", "newfstatat", "file.txt", "1", "error 8", "replaced"},
        {"copy", "newfstatat", "file.txt", "1", "error 8", "copied"},
        {"find", "newfstatat", "b.txt", "1", "error 8", "a.txt b.txt file.txt source.txt "},
        {"removeMask", "getdents64", "", "1", "error 8", "removed"},
        {"removeMask", "newfstatat", "b.txt", "1", "error 8", "removed"},
        {"seek", "lseek", "file.txt", "1+", "error 8", "5"},
    };
    for (const Case& c : cases) {
        core_test::TempFolder folder;
        const std::string file = folder.file("file.txt");
        answers_write_text(file, "older");
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        answers_write_text(folder.file("a.txt"), "a");
        answers_write_text(folder.file("b.txt"), "b");
        answers_write_text(folder.file("source.txt"), "source");
        const std::string on = *c.on ? folder.file(c.on) : folder.path();
        const std::string label =
            std::string(c.name) + " with " + c.call + " failing on " + (*c.on ? c.on : "the folder");
        EXPECT_EQ(run_with_error(strace, c.name, folder.path(), c.call, on, c.when), c.withError) << label;
        // Nothing was changed or removed, and the file kept its mode.
        EXPECT_EQ(answers_text_of(file), "older") << label;
        EXPECT_EQ(answers_text_of(folder.file("b.txt")), "b") << label;
        struct stat st = {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << label;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << label;
        // The same case without the error: the answer it gives when it can look.
        EXPECT_EQ(run_with_error(strace, c.name, folder.path(), "getxattr", folder.file("none"), "1"), c.without)
            << label;
    }
}

// A replacement that finds no room (ENOSPC at the flush of its image) says that the disk is full
// and which file it was, with the file error's code 8, and leaves the file as it was.
TEST(FileErrorAnswersTest, AFullDiskIsNamedWithItsFile) {
    const std::string strace = test_support::strace_path();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    core_test::TempFolder folder;
    const std::string file = folder.file("file.txt");
    answers_write_text(file, "older");
    // strace's -P needs a path: the flushes of this small write are those of the image and of
    // the folder, so every fsync fails.
    test_support::ChildProcess child([&] {
        ::setenv(answer_case_variable, "replaceSaying", 1);
        ::setenv(answer_folder_variable, folder.path().c_str(), 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const char* args[] = {strace.c_str(),
                              "-f",
                              "-qq",
                              "-o",
                              "/dev/null",
                              "-E",
                              "ASAN_OPTIONS=detect_leaks=0",
                              "-e",
                              "trace=fsync",
                              "-e",
                              "inject=fsync:error=ENOSPC",
                              self.c_str(),
                              nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    EXPECT_EQ(child.readLine(), "8 file operation failed, the disk is full: file://" + file);
    EXPECT_EQ(answers_text_of(file), "older");
}
