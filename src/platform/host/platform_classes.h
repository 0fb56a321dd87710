// The classes of the platform layers that the host registers with every process it creates.
#pragma once

#include "platform/core/scom_process.h"

namespace host {

// Registers every platform class with `process`: the one place where a platform layer adds the
// class records it offers (core's files and services, the file engine).
void register_platform_classes(core::SCOM_Process& process);

}  // namespace host
