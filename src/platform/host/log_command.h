// The host tool's "log" command: the event log of an infobase directory read with a filter.
#pragma once

#include <functional>
#include <string>

#include "interfaces/event_log.h"
#include "platform/core/date.h"
#include "platform/host/command_context.h"
#include "platform/host/result_table.h"

namespace host {

class LogCommand {
public:
    // ibtool log DIR [--from DATE] [--to DATE] [--user ID] [--event ID[,ID…]] [--level LEVEL[,LEVEL…]]
    static int run(CommandContext& context);
    // ibtool log-level DIR [LEVEL]: the infobase's log level (the lowest level of an event that its
    // log records), set to LEVEL when it is given, as one result "level".
    static int level(CommandContext& context);
    // The log level a word names: note, information, warning, error, 0-3, or none (100, nothing
    // recorded); a wrong word raises UsageError.
    static int32_t parseLogLevel(const std::string& text);
    // The log level as a word: a level's name, "none" for 100, else the number.
    static core::wstring logLevelText(int32_t level);

    // The id that a user's id or name selects (raises when it selects nobody or is refused).
    using UserIdOf = std::function<core::GUID(const core::wstring& user)>;
    // The filter of the command's options; a wrong value raises UsageError. --user takes an id or
    // a name, which `userId` decides on (without it, --user is refused).
    static korvane::EventLogFilter filter(const Invocation& invocation, const UserIdOf& userId = {});
    // The id that --user selects in the infobase in `directory`, by id or by name under one rule:
    // after the log-in (the --user before the command, or the implicit user), the logged-in
    // user's own id or name gives their id; any other user's needs the users manager, and so the
    // Administration right (an id is then taken as it stands, a name is looked up).
    static core::GUID userIdOf(CommandContext& context, const std::string& directory, const core::wstring& user);
    // A date of --from (`end` false) or --to (`end` true): "YYYYMMDDhhmmss", "YYYY-MM-DD",
    // "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss"; a day alone means its first moment for
    // --from and its last second for --to. No value for anything else.
    static std::optional<core::Date> parseDate(const std::string& text, bool end);
    // The records as a result: date, session, user, computer, application, event, level, comment,
    // metadata, data, data_presentation.
    static ResultTable table(const std::vector<korvane::EventLogRecord>& records);
    // Adds the records to such a result as its last rows.
    static void appendRows(ResultTable& table, const std::vector<korvane::EventLogRecord>& records);
};

}  // namespace host
