// The value types that pass between the engine and its callers: exact decimals, dates, bytes.
#pragma once

#include <cstdint>
#include <string>

namespace lodrix {

// An exact decimal as text: an optional "-", digits, and an optional "." with digits. The engine
// never holds a decimal in binary floating point; this type stands where the platform's exact
// decimal will be exchanged, so that only numeric_to_text/numeric_from_text change with it.
struct Numeric {
    std::string text = "0";
};

// A date as a count of 1/10000 s from 0001-01-01 00:00:00 (0 is the empty date).
struct Date {
    int64_t ticks = 0;
};

// Bytes of BINARY, VARBINARY, IMAGE and ROWVERSION values.
using ByteString = std::string;

// The one place where the exchanged decimal becomes the engine's text form and back.
std::string numeric_to_text(const Numeric& value);
Numeric numeric_from_text(const std::string& text);

}  // namespace lodrix
