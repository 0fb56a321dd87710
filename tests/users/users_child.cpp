// The child side runs from a static initialiser of the test program when its environment asks for
// it, before any test; the parent side starts it with fork and exec.
#include "users_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "platform/core/file_system.h"
#include "users/user_mngr.h"
#include "users_test_support.h"

namespace users_test {

namespace {

constexpr const char* action_variable = "KORVANE_USERS_CHILD_ACTION";
constexpr const char* directory_variable = "KORVANE_USERS_CHILD_DIR";

void say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

[[noreturn]] void save_rounds(korvane::IUserMngr* manager) {
    for (int round = 1;; ++round) {
        korvane::InfoBaseUser user = manager->findById(guid_of(1));
        user.fullName = u"round " + core::ascii_to_wide(std::to_string(round));
        manager->write(user);
        say(std::to_string(round));
    }
}

[[noreturn]] void save_loop(const std::string& directory) {
    auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
    manager->init(core::URL::fromNativePath(directory + "/"), nullptr);
    save_rounds(manager.get());
}

[[noreturn]] void save_loop_params(const std::string& directory) {
    auto infoBase = korvane::InfoBaseService::connect(u"File=\"" + core::from_utf8(directory) + u"\"", 0, u"");
    auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
    manager->init(infoBase->paramsStorageURL(), static_cast<korvane::IInfoBaseWriteLock*>(infoBase.get()));
    save_rounds(manager.get());
}

[[noreturn]] void hold_lock(const std::string& directory) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, core::URL::fromNativePath(directory + "/users.usr.lck"),
                                      core::open_read | core::open_write | core::open_create);
    say("ok");
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    _exit(0);
}

const bool child_started = [] {
    const char* action = ::getenv(action_variable);
    if (action == nullptr) return false;
    std::string directory = ::getenv(directory_variable);
    try {
        if (std::strcmp(action, "save_loop") == 0) save_loop(directory);
        if (std::strcmp(action, "hold_lock") == 0) hold_lock(directory);
        if (std::strcmp(action, "save_loop_params") == 0) save_loop_params(directory);
    } catch (const std::exception& e) {
        say(std::string("error ") + e.what());
    }
    _exit(1);
}();

}  // namespace

UsersChild::UsersChild(Action action, const std::string& directory) {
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
        const char* name = action == Action::save_loop          ? "save_loop"
                           : action == Action::save_loop_params ? "save_loop_params"
                                                                : "hold_lock";
        ::setenv(action_variable, name, 1);
        ::setenv(directory_variable, directory.c_str(), 1);
        ::execl("/proc/self/exe", "users-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
}

UsersChild::~UsersChild() {
    if (toChild_ >= 0) ::close(toChild_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
}

std::string UsersChild::readLine() {
    std::string line;
    char c;
    while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void UsersChild::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace users_test
