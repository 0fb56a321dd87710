// The host tool's "create" command: a new file infobase in a directory.
#pragma once

#include "platform/host/command_context.h"

namespace host {

class CreateCommand {
public:
    // ibtool create DIR [--locale NAME]; the locale's default is the process's.
    static int run(CommandContext& context);
};

}  // namespace host
