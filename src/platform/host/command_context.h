// CommandContext: what a command of the host tool works with: its command line, the process with
// the module loaded, the result writer and the ways to read a password.
#pragma once

#include "platform/core/scom_process.h"
#include "platform/host/command_line.h"
#include "platform/host/result_writer.h"

namespace host {

class CommandContext {
public:
    CommandContext(const Invocation& invocation, core::SCOM_Process& process, ResultWriter& output)
        : invocation_(invocation), process_(process), output_(output) {}

    const Invocation& invocation() const { return invocation_; }
    const GlobalOptions& globals() const { return invocation_.globals; }
    core::SCOM_Process& process() { return process_; }
    ResultWriter& output() { return output_; }

    // The next password: with --password-stdin the next line of standard input (one line per
    // password asked for), else asked for on the terminal without echo under a prompt that names
    // the user.
    core::wstring readPassword(const core::wstring& userName);

private:
    const Invocation& invocation_;
    core::SCOM_Process& process_;
    ResultWriter& output_;
};

}  // namespace host
