// The help of one command of the host tool ("ibtool help COMMAND", "ibtool COMMAND --help"): its
// usage line, what it does and its own options, in English and Russian.
#pragma once

#include <string_view>

#include "platform/core/wstring.h"

namespace host {

// The command's help in the process language; empty for a name that is no command.
core::wstring command_help_text(std::string_view command);
// The same in a given language (0 English, 1 Russian).
core::wstring command_help_text_in(std::string_view command, int language);

}  // namespace host
