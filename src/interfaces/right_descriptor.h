// korvane::RightDescriptor: one access right with its names and its title and description texts.
#pragma once

#include "platform/core/guid.h"
#include "platform/core/term_string.h"
#include "platform/core/wstring.h"

namespace korvane {

struct RightDescriptor {
    core::GUID id{};
    core::TermPair names{u"", u""};  // static texts, as every term pair
    core::wstring title;
    core::wstring description;

    RightDescriptor() = default;
    // The title and the description are the text of the message parted at its first line feed;
    // a text without one is all title.
    RightDescriptor(const core::GUID& id, core::TermPair names, unsigned messageId);
};

}  // namespace korvane
