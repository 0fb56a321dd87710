// SqlTokenRecord: one token as the lexer delivered it, with the values the parser reads from it, so
// that a statement read twice sees the same tokens without reading its characters again.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

struct SqlTokenRecord {
    int32_t code = 0;
    core::wstring text;
    int32_t errorPosition = 0;
    bool numberFits = false;  // the integer part fits 32 bits
    uint32_t number = 0;
    uint32_t referenceTable = 0;
    uint8_t referenceId[16] = {};
    uint32_t date[6] = {};
};

}  // namespace korvane
