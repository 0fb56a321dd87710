// core::ContextTables: the fixed property and method tables of a script-object class.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/core/term_string.h"

namespace core {

struct ContextPropDef {
    TermPair names;
    bool writable = false;
};

// The set of parameters, counted from 0, as the bits of a word (parameter i is bit i).
constexpr uint32_t param_set(std::initializer_list<int> params) {
    uint32_t bits = 0;
    for (int param : params) bits |= uint32_t{1} << param;
    return bits;
}

// A method: its names, its parameter count, whether it returns a value, and which parameters may be
// left out: those of `undefinedDefaults` are then the undefined value, those of `falseDefaults`
// false. Any parameter may have a default, not only the last ones.
struct ContextMethodDef {
    TermPair names;
    int32_t params = 0;
    bool returnsValue = false;
    uint32_t undefinedDefaults = 0;
    uint32_t falseDefaults = 0;
};

// Static tables of one class; indexes are positions in the arrays.
struct ContextTables {
    const ContextPropDef* props = nullptr;
    int32_t propCount = 0;
    const ContextMethodDef* methods = nullptr;
    int32_t methodCount = 0;
};

}  // namespace core
