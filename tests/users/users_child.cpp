// The child side runs from a static initialiser of the test program when its environment asks for
// it, before any test; the parent side starts it with fork and exec.
#include "users_child.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "platform/core/file_system.h"
#include "platform/core/uuid.h"
#include "users/user_mngr.h"
#include "users_test_support.h"

namespace users_test {

namespace {

// Turns a run of the test program into a helper process that changes a users list, or holds its
// lock file open, while the parent test watches. UsersChild passes an action name and a directory
// in the environment, and child_started picks the matching work from them. From then on the two
// sides talk in lines of text, each report following the step it names. With an action set, the
// process ends here and does not go on to the tests.
constexpr const char* action_variable = UsersChild::action_variable;
constexpr const char* directory_variable = UsersChild::directory_variable;

using test_support::child_say;

[[noreturn]] void save_rounds(korvane::IUserMngr* manager) {
    for (int round = 1;; ++round) {
        korvane::InfoBaseUser user = manager->findById(guid_of(1));
        user.fullName = u"round " + core::ascii_to_wide(std::to_string(round));
        manager->write(user);
        // Said only after write has returned: a parent that reads "3" knows round 3 was written,
        // though round 4 may already be under way when it kills the child.
        child_say(std::to_string(round));
    }
}

[[noreturn]] void add_users(korvane::IUserMngr* manager) {
    // The exchange lets a parent start several children and release them together, so that their
    // writes can overlap. Any answer but "go" ends the child before it writes.
    child_say("ready");
    std::string line;
    if (!test_support::child_read_line(line) || line != "go") _exit(1);
    // The process id keeps the names of children running at once apart: process 4711 adds "4711-1"
    // to "4711-3".
    const std::string prefix = std::to_string(::getpid()) + "-";
    for (int n = 1; n <= UsersChild::users_per_adder; ++n) {
        korvane::InfoBaseUser user;
        user.id = core::create_UUID();
        user.name = core::ascii_to_wide(prefix + std::to_string(n));
        manager->write(user);
    }
    child_say("added");
    _exit(0);
}

[[noreturn]] void remove_last(korvane::IUserMngr* manager) {
    manager->remove(guid_of(4));
    child_say("removed");
    _exit(0);
}

// Runs `work` with a manager of the users file in the plain directory, or in the "Params" storage
// of the file infobase there (kept open meanwhile).
void with_manager(const std::string& directory, bool params, void (*work)(korvane::IUserMngr*)) {
    // Declared before the manager so that it is released after it: init is handed a plain pointer
    // to this infobase.
    core::InterfacePtr<korvane::FileInfoBase> infoBase;
    auto manager = core::make_object<korvane::UserMngr, korvane::IUserMngr>();
    if (params) {
        infoBase = korvane::InfoBaseService::connectFile(u"File=\"" + core::from_utf8(directory) + u"\"", 0, u"");
        manager->init(infoBase->paramsStorageURL(), static_cast<korvane::IInfoBase*>(infoBase.get()));
    } else {
        manager->init(core::URL::fromNativePath(directory + "/"), nullptr);
    }
    work(manager.get());
}

[[noreturn]] void hold_lock(const std::string& directory) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, core::URL::fromNativePath(directory + "/users.usr.lck"),
                                      core::open_read | core::open_write | core::open_create);
    // Reported after the open has returned; the local `file` then keeps the lock file open until
    // the process ends.
    child_say("ok");
    test_support::child_wait_for_end();
    _exit(0);
}

const bool child_started = [] {
    const char* action = ::getenv(action_variable);
    if (action == nullptr) return false;
    std::string directory = ::getenv(directory_variable);
    try {
        if (std::strcmp(action, "save_loop") == 0) with_manager(directory, false, save_rounds);
        if (std::strcmp(action, "hold_lock") == 0) hold_lock(directory);
        if (std::strcmp(action, "save_loop_params") == 0) with_manager(directory, true, save_rounds);
        if (std::strcmp(action, "add_users") == 0) with_manager(directory, false, add_users);
        if (std::strcmp(action, "add_users_params") == 0) with_manager(directory, true, add_users);
        if (std::strcmp(action, "remove_last") == 0) with_manager(directory, false, remove_last);
    } catch (const std::exception& e) {
        child_say(std::string("error ") + e.what());
    }
    // Reached after a reported exception or an action name that matches nothing; returning instead
    // would let the child run the tests.
    _exit(1);
}();

}  // namespace

const char* UsersChild::actionName(Action action) {
    // These strings must equal the ones child_started compares with, or the child exits with
    // status 1 and no report.
    switch (action) {
        case UsersChild::Action::save_loop: return "save_loop";
        case UsersChild::Action::save_loop_params: return "save_loop_params";
        case UsersChild::Action::hold_lock: return "hold_lock";
        case UsersChild::Action::add_users: return "add_users";
        case UsersChild::Action::add_users_params: return "add_users_params";
        case UsersChild::Action::remove_last: return "remove_last";
    }
    return "";
}

UsersChild::UsersChild(Action action, const std::string& directory)
    : process_("users-child", {{action_variable, actionName(action)}, {directory_variable, directory}}) {}

}  // namespace users_test
