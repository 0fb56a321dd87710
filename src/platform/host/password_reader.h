// PasswordReader: a password read from the terminal without echo, or as the first line of standard
// input. The host tool takes passwords from nowhere else (never from its command line).
#pragma once

#include <cstddef>

#include "platform/core/wstring.h"

namespace host {

class PasswordReader {
public:
    // Longer input is refused rather than cut, so that no password is silently changed.
    static constexpr size_t max_bytes = 1024;

    // One line of `fd`, read a byte at a time so that whatever follows the line stays unread for
    // the command (a batch on standard input after the password). The line ends at LF or at the
    // end of input; a CR before the LF is dropped. Raises core::Exception when the line is longer
    // than max_bytes or not UTF-8.
    static core::wstring readLine(int fd);
    // Writes `prompt` to the terminal `ttyFd` and reads a line from it with echo off (the Enter
    // still shows its line feed). The terminal's settings come back afterwards, also when SIGINT,
    // SIGTERM, SIGHUP or SIGQUIT ends the program meanwhile.
    static core::wstring readFromTerminal(int ttyFd, const core::wstring& prompt);
    // readFromTerminal on the process's controlling terminal ("/dev/tty"); without one, raises
    // core::Exception saying to use --password-stdin.
    static core::wstring ask(const core::wstring& prompt);
};

}  // namespace host
