// raise_cursor_error: the errors of the keyset cursor's scanners, a message by id filled with two
// strings by the typed formatter and raised as a statement error (DataBaseException kind 3).
#pragma once

#include <cstdint>

#include "platform/core/format.h"

namespace korvane {

[[noreturn]] void raise_cursor_error(int32_t messageId, const core::FormatArg& first, const core::FormatArg& second);

}  // namespace korvane
