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

#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace core_test {

namespace {

constexpr const char* action_variable = "KORVANE_FILE_CHILD_ACTION";
constexpr const char* path_variable = "KORVANE_FILE_CHILD_PATH";
constexpr const char* mode_variable = "KORVANE_FILE_CHILD_MODE";

void say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

// Holds whatever the child has open until the parent closes the child's standard input.
[[noreturn]] void child_main(const char* action, const char* path, int mode) {
    core::InterfacePtr<core::IFile> file;
    try {
        core::current_file_system()->open(file, core::URL::fromNativePath(path), mode);
        if (std::strcmp(action, "lock") == 0) {
            auto lock = file.query<core::IFileLock>();
            if (!lock) throw core::FileException(8, u"");
            lock->lock(0xFFFF, 0, 1);
        }
        say("ok");
    } catch (const core::FileException& e) {
        say("error " + std::to_string(e.code()));
    }
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    file = nullptr;
    _exit(0);
}

const bool child_started = [] {
    const char* action = ::getenv(action_variable);
    if (action != nullptr) child_main(action, ::getenv(path_variable), std::atoi(::getenv(mode_variable)));
    return false;
}();

std::string read_line(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

FileChild::FileChild(Action action, const std::string& path, int mode) {
    int input[2], output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        ::close(output[0]);
        ::close(output[1]);
        ::setenv(action_variable, action == Action::lock ? "lock" : "open", 1);
        ::setenv(path_variable, path.c_str(), 1);
        ::setenv(mode_variable, std::to_string(mode).c_str(), 1);
        ::execl("/proc/self/exe", "file-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    report_ = read_line(output[0]);
    ::close(output[0]);
}

FileChild::~FileChild() { finish(); }

void FileChild::finish() {
    if (pid_ < 0) return;
    ::close(toChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void FileChild::kill() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(toChild_);
    pid_ = -1;
}

}  // namespace core_test
