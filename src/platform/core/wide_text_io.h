// Sinks and sources of UTF-16 text that the brace-list streams write to and read from.
#pragma once

#include <cstddef>

#include "platform/core/wstring.h"

namespace core {

// Where a text writer puts its characters (a string, a UTF-8 file stream, ...).
class WideOutput {
public:
    virtual void write(wstring_view text) = 0;
    virtual void flush() {}

protected:
    ~WideOutput() = default;
};

// Where a text reader takes its characters from. read() fills up to `capacity` units and returns
// how many it gave; 0 means the end of the text.
class WideInput {
public:
    virtual size_t read(char16_t* buffer, size_t capacity) = 0;

protected:
    ~WideInput() = default;
};

}  // namespace core
