// The process-wide service through which scripts' messages leave the module: it finds the host's
// message sink on first use and hands it every message unchanged, one message at a time.
#pragma once

#include <cstdint>

#include "interfaces/message_output.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

// Only ever a part of an outer object (the process keeps its one instance as a service).
class MessageOutputService final : public core::Implements<IMessageOutput, core::MutexPart> {
public:
    // Looks the sink up while none is held (the first class of its category); a message without a
    // sink is dropped. Errors of the sink pass on after the lock is released.
    void message(const char16_t* text, int32_t status) override;

private:
    core::InterfacePtr<IMessageHost> host_;
};

}  // namespace korvane
