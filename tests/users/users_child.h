// A child process of the users tests (this test program, run again) that works on a users
// directory until it is killed or told to finish.
#pragma once

#include <string>

#include "support/child_process.h"

namespace users_test {

class UsersChild {
public:
    enum class Action {
        // Rewrites the user with id guid_of(1) again and again, its full name "round N", and
        // reports each finished save as a line "N".
        save_loop,
        // Holds the directory's writers' lock file open, reports "ok", waits for the end.
        hold_lock,
        // As save_loop, on "users.usr" in the "Params" storage of the file infobase in the
        // directory.
        save_loop_params,
        // Reports "ready", waits for a line "go", then adds users_per_adder new users named
        // "<pid>-<n>" and reports "added".
        add_users,
        // As add_users, on "users.usr" in the "Params" storage of the file infobase in the
        // directory.
        add_users_params,
        // Removes the user with id guid_of(4) from the list in the directory, reports "removed".
        remove_last,
    };
    // The action's name, as the child reads it from its environment.
    static const char* actionName(Action action);
    static constexpr const char* action_variable = "KORVANE_USERS_CHILD_ACTION";
    static constexpr const char* directory_variable = "KORVANE_USERS_CHILD_DIR";
    static constexpr int users_per_adder = 3;

    UsersChild(Action action, const std::string& directory);

    // The next line the child reports (empty when it has ended).
    std::string readLine() { return process_.readLine(); }
    void writeLine(const std::string& line) { process_.writeLine(line); }
    // Kills the child at once (SIGKILL) and waits for it.
    void kill() { process_.kill(); }

private:
    test_support::ChildProcess process_;
};

}  // namespace users_test
