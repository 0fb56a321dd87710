// CommandLine: the host tool's command line read into the global options, the command, its
// options and its arguments.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/command_spec.h"
#include "platform/host/output_format.h"

namespace host {

struct GlobalOptions {
    std::optional<std::string> user;
    bool passwordStdin = false;
    OutputFormat format = OutputFormat::table;
    std::optional<int> language;  // 0 English, 1 Russian
    bool help = false;
};

struct Invocation {
    GlobalOptions globals;
    const CommandSpec* command = nullptr;                      // null with no command (help, or a usage error)
    std::map<std::string, std::string> options;                // the command's own; a flag maps to ""; the last value
    std::map<std::string, std::vector<std::string>> repeated;  // the values of repeating options, in order
    std::vector<std::string> arguments;

    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    // Every value of an option that repeats, in the order given (none: empty).
    std::vector<std::string> values(const std::string& option) const;
};

// Rules: global options may stand anywhere; after the command its own options come first, so a
// command may have an option of a global's name ("log --user"). "--name=value" and "--name value"
// are the same; "--" ends the options; "-" is an argument (standard input). A password is never
// read from the command line: "--password", "--pwd" and "-p" are refused with a text that says
// how to give one. The arguments of a command whose handler is missing are not checked, so that
// it can say it is not available. Errors raise UsageError in the process language.
class CommandLine {
public:
    static Invocation parse(const std::vector<std::string>& args, std::span<const CommandSpec> commands);
    // The value of "--lang" if the arguments have a valid one, read before anything else so that
    // the errors of the command line are in that language.
    static std::optional<int> languageOption(const std::vector<std::string>& args);
    // The language that the environment names (LC_ALL, else LC_MESSAGES, else LANG): Russian for
    // "ru…", else English.
    static int environmentLanguage();
};

}  // namespace host
