// CommandSpec: what the host tool knows of one command: its name, its own options, how many
// arguments it takes, and the function that runs it (none while the subsystem behind it is not
// part of this build).
#pragma once

#include <span>
#include <string>

namespace host {

class CommandContext;

// Runs a command; the result is the exit status. Errors are raised as exceptions.
using CommandHandler = int (*)(CommandContext& context);

struct OptionSpec {
    const char* name;  // "--locale", "-f"
    bool takesValue;
    bool repeats = false;  // may be given more than once; every value is kept, in order
};

struct CommandSpec {
    const char* name;
    std::span<const OptionSpec> options;
    // What the first missing argument is called in the error ("DIR", "FILE"), by position.
    std::span<const char* const> argumentNames;
    size_t minArguments;
    size_t maxArguments;
    CommandHandler handler;  // null: not available in this build
    // Whether the command logs in to an infobase. One that does not refuses --user and
    // --password-stdin: a log-in asked for is never left unchecked.
    bool logsIn = true;
    // Whether the command, with these arguments, reads passwords of its own (a new user's): then
    // --password-stdin means something without --user too. Null: it reads none.
    bool (*readsPasswords)(std::span<const std::string> arguments) = nullptr;
};

}  // namespace host
