// Where a command's passwords come from.
#include "platform/host/command_context.h"

#include <unistd.h>

#include "platform/host/password_reader.h"
#include "platform/host/tool_texts.h"

namespace host {

// Picks the source anew for each password: a line of standard input or a question on the terminal,
// where alone userName is used.
core::wstring CommandContext::readPassword(const core::wstring& userName) {
    if (invocation_.globals.passwordStdin) return PasswordReader::readLine(STDIN_FILENO);
    return PasswordReader::ask(tool_text(ToolText::password_prompt, {userName}));
}

}  // namespace host
