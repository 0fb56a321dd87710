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
    // A descriptor named as FILE ("-", "/dev/stdout", "/dev/fd/N", "/proc/self/fd/N") is written
    // only when the process was started with it open (noteInheritedDescriptors), still on the same
    // file; any other (one the tool opened itself, or standard output closed) is refused.
    static int dump(CommandContext& context);
    // Notes the descriptors this process was started with; called before anything is opened.
    static void noteInheritedDescriptors();
    // ibtool restore DIR FILE: the infobase of DIR (created first, in the process's locale, when
    // DIR does not exist or is empty) is replaced by the dump's content.
    static int restore(CommandContext& context);
};

}  // namespace host
