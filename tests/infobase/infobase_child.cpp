// The child side runs from a static initialiser of the test program when its environment asks for
// it, before any test; the parent side starts it with fork and exec.
#include "infobase_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_list.h"
#include "infobase/infobase_service.h"
#include "infobase/temp_database.h"
#include "platform/core/settings.h"
#include "platform/core/url.h"
#include "platform/core/value.h"

namespace infobase_test {

namespace {

constexpr const char* action_variable = "KORVANE_INFOBASE_CHILD_ACTION";
constexpr const char* directory_variable = "KORVANE_INFOBASE_CHILD_DIR";

void say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

void wait_for_end() {
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

void temp_session(const std::string& directory) {
    korvane::TempDatabase temp(core::URL::fromNativePath(directory + "/"));
    temp.open("en_US");
    const int32_t id = temp.registerSession({0, u"child", u"Z7K5"});
    say("ok " + std::to_string(id));
    wait_for_end();
}

void open_infobase(const std::string& directory) {
    try {
        auto infoBase = korvane::InfoBaseService::connect(
            u"File=\"" + core::from_utf8(directory) + u"\"", 0, u"Z7K5");
        say("ok");
        wait_for_end();
    } catch (const korvane::InfoBaseException& e) {
        say("error " + std::to_string(e.code()));
    }
}

void hold_infobase_lock(const std::string& directory) {
    core::current_settings()->set(u"Dir/AppData", core::null_guid, core::Value(core::from_utf8(directory + "/")));
    auto list = core::make_object<korvane::InfoBaseList, korvane::IInfoBaseList>();
    auto holder = list->lockInfoBase(InfoBaseChild::listed_id);
    say(holder ? "ok" : "none");
    wait_for_end();
}

const bool child_started = [] {
    const char* action = ::getenv(action_variable);
    if (action == nullptr) return false;
    std::string directory = ::getenv(directory_variable);
    try {
        if (std::strcmp(action, "temp_session") == 0) temp_session(directory);
        if (std::strcmp(action, "open_infobase") == 0) open_infobase(directory);
        if (std::strcmp(action, "hold_infobase_lock") == 0) hold_infobase_lock(directory);
    } catch (const std::exception& e) {
        say(std::string("error ") + e.what());
    }
    _exit(0);
}();

const char* action_name(InfoBaseChild::Action action) {
    switch (action) {
        case InfoBaseChild::Action::temp_session:
            return "temp_session";
        case InfoBaseChild::Action::open_infobase:
            return "open_infobase";
        case InfoBaseChild::Action::hold_infobase_lock:
            return "hold_infobase_lock";
    }
    return "";
}

}  // namespace

InfoBaseChild::InfoBaseChild(Action action, const std::string& directory) {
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
        ::setenv(action_variable, action_name(action), 1);
        ::setenv(directory_variable, directory.c_str(), 1);
        ::execl("/proc/self/exe", "infobase-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
}

InfoBaseChild::~InfoBaseChild() {
    if (toChild_ >= 0) ::close(toChild_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
}

std::string InfoBaseChild::readLine() {
    std::string line;
    char c;
    while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void InfoBaseChild::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace infobase_test
