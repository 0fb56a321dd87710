// "create": the infobase service creates the file infobase (directory, data file, storages,
// "locale.inf", "log.inf"); nothing is printed when it succeeds.
#include "platform/host/create_command.h"

#include "platform/core/locale.h"
#include "platform/host/infobase_session.h"

namespace host {

int CreateCommand::run(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    const std::string locale = invocation.value("--locale").value_or(core::Locale::global().name());
    InfoBaseSession session(context, invocation.arguments.at(0), true, locale);
    return 0;
}

}  // namespace host
