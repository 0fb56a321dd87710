// core::ContextTables: the fixed property and method tables of a script-object class.
#pragma once

#include <cstdint>

#include "platform/core/term_string.h"

namespace core {

struct ContextPropDef {
    TermPair names;
    bool writable = false;
};

// Parameters from `requiredParams` on are optional; their default is Undefined.
struct ContextMethodDef {
    TermPair names;
    int32_t params = 0;
    bool returnsValue = false;
    int32_t requiredParams = -1;  // -1: all are required
};

// Static tables of one class; indexes are positions in the arrays.
struct ContextTables {
    const ContextPropDef* props = nullptr;
    int32_t propCount = 0;
    const ContextMethodDef* methods = nullptr;
    int32_t methodCount = 0;
};

}  // namespace core
