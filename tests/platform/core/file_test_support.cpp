// Helpers of the file tests. The child side runs from a static initialiser of the test program when
// the environment asks for it, before GoogleTest starts, and never returns.
#include "file_test_support.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace core_test {

namespace {

// Puts one file operation into a second process and brings its outcome back as a line of text.
// FileChild starts the program again with the action, path and mode in environment variables; the
// static initialiser finds the action and enters child_main, which reports and then waits. The
// constructor reads that report, so once a FileChild exists its open or lock has already succeeded
// or failed.
constexpr const char* action_variable = "KORVANE_FILE_CHILD_ACTION";
constexpr const char* path_variable = "KORVANE_FILE_CHILD_PATH";
constexpr const char* mode_variable = "KORVANE_FILE_CHILD_MODE";

using test_support::child_say;

// Holds whatever the child has open until the parent closes the child's standard input.
[[noreturn]] void child_main(const char* action, const char* path, int mode) {
    // Declared outside the try block so that an open file or acquired folder lock is still held
    // during the wait below.
    core::InterfacePtr<core::IFile> file;
    core::FolderLock folderLock;
    try {
        if (std::strcmp(action, "lockFolder") == 0) {
            child_say(folderLock.tryAcquire(core::URL::fromNativePath(std::string(path) + "/")) ? "ok" : "busy");
            test_support::child_wait_for_end();
            _exit(0);
        }
        core::current_file_system()->open(file, core::URL::fromNativePath(path), mode);
        if (std::strcmp(action, "lock") == 0) {
            auto lock = file.query<core::IFileLock>();
            if (!lock) throw core::FileException(8, u"");
            lock->lock(0xFFFF, 0, 1);
        }
        child_say("ok");
    } catch (const core::FileException& e) {
        // A refused open or lock is a result for the parent to check, so the child reports its
        // code and still waits to be ended.
        child_say("error " + std::to_string(e.code()));
    }
    test_support::child_wait_for_end();
    // _exit runs no destructors, so the file is let go by hand first.
    file = nullptr;
    _exit(0);
}

// The path and mode are read only when the action is set, and must then be set too: atoi on a null
// pointer is undefined.
const bool child_started = [] {
    const char* action = ::getenv(action_variable);
    if (action != nullptr) child_main(action, ::getenv(path_variable), std::atoi(::getenv(mode_variable)));
    return false;
}();

}  // namespace

TempFolder::TempFolder() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Members are built in declaration order: the folder must exist before its path becomes TMPDIR,
// and the process before its line is read.
FileChild::FileChild(Action action, const std::string& path, int mode)
    : process_("file-child", {{action_variable, action == Action::lock         ? "lock"
                                                : action == Action::lockFolder ? "lockFolder"
                                                                               : "open"},
                              {path_variable, path},
                              {mode_variable, std::to_string(mode)},
                              {"TMPDIR", temp_.path()}}),
      report_(process_.readLine()) {}

}  // namespace core_test
