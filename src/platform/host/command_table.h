// The commands of the host tool, with the function of each that this build has.
#pragma once

#include <span>

#include "platform/host/command_spec.h"

namespace host {

std::span<const CommandSpec> tool_commands();

}  // namespace host
