// The whole script definition of an object as text, one line per property and method, so that a
// test compares a class's vocabulary as one table: names in both languages, writability, parameter
// counts, which parameters may be left out and with what value, and whether a value is returned.
#pragma once

#include <string>

#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/wstring.h"

namespace korvane_test {

// "P0 Use/Использование rw" for a property (r readable, w writable, - neither);
// "M4 Add/Добавить 3 ret 2=Undefined,3=Undefined" for a method ("ret" or "-", then the parameters
// that may be left out, counted from 0, with their values: a string in quotes, an object as its
// presentation in angle brackets).
inline std::string definition_text(core::IContextDefBase& def) {
    auto name = [](const char16_t* text) { return text != nullptr ? core::to_utf8(text) : std::string("(null)"); };
    std::string out;
    for (int32_t p = 0; p < def.getNProps(); ++p) {
        out += "P" + std::to_string(p) + " " + name(def.getPropName(p, 0)) + "/" + name(def.getPropName(p, 1)) + " ";
        out += def.isPropReadable(p) ? "r" : "";
        out += def.isPropWritable(p) ? "w" : "";
        if (!def.isPropReadable(p) && !def.isPropWritable(p)) out += "-";
        out += "\n";
    }
    for (int32_t m = 0; m < def.getNMethods(); ++m) {
        const int32_t params = def.getNParams(m);
        out += "M" + std::to_string(m) + " " + name(def.getMethodName(m, 0)) + "/" + name(def.getMethodName(m, 1)) +
               " " + std::to_string(params) + (def.hasRetVal(m) ? " ret" : " -");
        std::string defaults;
        for (int32_t p = 0; p < params; ++p) {
            core::GenericValue value(core::Value(u"unset"));
            if (!def.getParamDefValue(m, p, &value)) continue;
            std::string shown = value.isUndefined() ? "Undefined"
                                : value.isBoolean() ? (value.getBoolean().value_or(false) ? "true" : "false")
                                : value.isString()  ? "\"" + core::to_utf8(value.getString().value_or(u"")) + "\""
                                : value.isObject()  ? "<" + core::to_utf8(value.toText()) + ">"
                                                    : "other";
            defaults += (defaults.empty() ? " " : ",") + std::to_string(p) + "=" + shown;
        }
        out += defaults + "\n";
    }
    return out;
}

}  // namespace korvane_test
