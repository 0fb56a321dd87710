// The host tool's commands. A command gets its handler when the subsystem it calls is part of the
// module; until then it has none and answers that it is not available in this build.
#include "platform/host/command_table.h"

#include "platform/host/create_command.h"
#include "platform/host/dump_command.h"
#include "platform/host/info_command.h"
#include "platform/host/log_command.h"
#include "platform/host/query_command.h"
#include "platform/host/sql_command.h"
#include "platform/host/users_command.h"

namespace host {

namespace {

const OptionSpec create_options[] = {{"--locale", true}};
const OptionSpec sql_options[] = {{"-f", true}, {"--no-transaction", false}};
const OptionSpec query_options[] = {{"-f", true}, {"--param", true, true}};
const OptionSpec log_options[] = {
    {"--from", true}, {"--to", true}, {"--user", true}, {"--event", true}, {"--level", true}};

const char* const dir_names[] = {"DIR"};
const char* const dir_file_names[] = {"DIR", "FILE"};
const char* const sql_names[] = {"DIR", "TEXT"};
const char* const log_level_names[] = {"DIR", "LEVEL"};
const char* const users_names[] = {"DIR", "list | add | set-password | delete", "NAME"};

const CommandSpec commands[] = {
    {"create", create_options, dir_names, 1, 1, &CreateCommand::run, false},
    {"info", {}, dir_names, 1, 1, &InfoCommand::run},
    {"sql", sql_options, sql_names, 1, 2, &SqlCommand::run},
    {"query", query_options, sql_names, 1, 2, &QueryCommand::run},
    {"dump", {}, dir_file_names, 2, 2, &DumpCommand::dump},
    {"restore", {}, dir_file_names, 2, 2, &DumpCommand::restore},
    {"log", log_options, dir_names, 1, 1, &LogCommand::run},
    {"log-level", {}, log_level_names, 1, 2, &LogCommand::level},
    {"users", {}, users_names, 2, 3, &UsersCommand::run, true, &UsersCommand::readsPasswords},
};

}  // namespace

std::span<const CommandSpec> tool_commands() { return commands; }

}  // namespace host
