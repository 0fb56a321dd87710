// A script type object as one line, so that a test compares a type's table whole: its names in
// languages 0, 1 and 2, its type id, its presentation and the argument counts its constructor takes.
#pragma once

#include <string>

#include "platform/core/guid_text.h"
#include "platform/core/itype.h"
#include "platform/core/wstring.h"

namespace korvane_test {

// "Bound/Граница/(null) {6733E851-…} Bound ctors 1 2"; "ctors none" when no count up to 3 is taken.
inline std::string type_text(core::IType& type) {
    auto name = [](const char16_t* text) { return text != nullptr ? core::to_utf8(text) : std::string("(null)"); };
    core::wstring presentation;
    type.getString(presentation);
    std::string out = name(type.getTypeString(0)) + "/" + name(type.getTypeString(1)) + "/" +
                      name(type.getTypeString(2)) + " " + core::to_utf8(core::to_string(*type.getTypeID())) + " " +
                      core::to_utf8(presentation) + " ctors";
    std::string counts;
    for (int args = 0; args <= 3; ++args)
        if (type.hasCtor(args)) counts += " " + std::to_string(args);
    return out + (counts.empty() ? " none" : counts);
}

}  // namespace korvane_test
