// The value types that pass between the engine and its callers: exact decimals, dates, bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/date.h"
#include "platform/core/numeric.h"

namespace lodrix {

using Numeric = core::Numeric;
using Date = core::Date;

// Bytes of BINARY, VARBINARY, IMAGE and ROWVERSION values.
using ByteString = std::string;

// The one place where the exchanged decimal becomes the engine's text form and back; a stored
// value beyond the exchanged type's range raises error_bad_value.
std::string numeric_to_text(const Numeric& value);
Numeric numeric_from_text(const std::string& text);

}  // namespace lodrix
