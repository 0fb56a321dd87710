// The host tool's "dump" and "restore" commands: the whole infobase to a dump file and back.
#pragma once

#include "platform/host/command_context.h"

namespace host {

class DumpCommand {
public:
    // ibtool dump DIR FILE: FILE is written as what it is. A regular file (or none) is replaced
    // whole (core::replace_whole_by: an image of its own beside it, one writer at a time, a
    // symbolic link followed), so a failed dump leaves an older FILE as it was; a named pipe, a
    // device, standard output ("-") or another descriptor of the process is written through.
    static int dump(CommandContext& context);
    // ibtool restore DIR FILE: the infobase of DIR (created first, in the process's locale, when
    // DIR does not exist or is empty) is replaced by the dump's content.
    static int restore(CommandContext& context);
};

}  // namespace host
