// A new file database engine instance: the process's engine class when the host registered it,
// else the engine library's own creator (tests and tools without a host).
#pragma once

#include "platform/core/unknown.h"
#include "platform/engine/interfaces.h"

namespace korvane {

core::InterfacePtr<lodrix::IDatabase> create_engine_instance();

}  // namespace korvane
