// The host tool's "users" command: the users of an infobase through its users manager.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "interfaces/infobase_user.h"
#include "platform/host/command_context.h"
#include "platform/host/result_table.h"

namespace host {

class UsersCommand {
public:
    // ibtool users DIR list | add NAME | set-password NAME | delete NAME. A new password is read
    // like the log-in password (after it, when both are read from standard input); it is never
    // shown and the manager stores only its hash.
    static int run(CommandContext& context);
    // Whether the action reads a new password: every one but list and delete (an unknown action
    // is refused by `run` itself).
    static bool readsPasswords(std::span<const std::string> arguments);

    // name, full_name, id, password_login, os_login, listed: never a password or its hash.
    static ResultTable table(const std::vector<korvane::InfoBaseUser>& users);
};

}  // namespace host
