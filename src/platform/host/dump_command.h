// The host tool's "dump" and "restore" commands: the whole infobase to a dump file and back.
#pragma once

#include "platform/host/command_context.h"

namespace host {

class DumpCommand {
public:
    // ibtool dump DIR FILE: the dump is written beside FILE under a temporary name and takes
    // FILE's place only when it is complete, so a failed dump leaves an older FILE as it was.
    static int dump(CommandContext& context);
    // ibtool restore DIR FILE: the infobase of DIR (created first, in the process's locale, when
    // DIR does not exist or is empty) is replaced by the dump's content.
    static int restore(CommandContext& context);
};

}  // namespace host
