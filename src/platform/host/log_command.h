// The host tool's "log" command: the event log of an infobase directory read with a filter.
#pragma once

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

    // The filter of the command's options; a wrong value raises UsageError.
    static korvane::EventLogFilter filter(const Invocation& invocation);
    // A date of --from (`end` false) or --to (`end` true): "YYYYMMDDhhmmss", "YYYY-MM-DD",
    // "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss"; a day alone means its first moment for
    // --from and its last second for --to. No value for anything else.
    static std::optional<core::Date> parseDate(const std::string& text, bool end);
    // The records as a result: date, session, user, computer, application, event, level, comment,
    // metadata, data, data_presentation.
    static ResultTable table(const std::vector<korvane::EventLogRecord>& records);
};

}  // namespace host
