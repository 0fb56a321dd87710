// UTF-16 → UTF-8 into a string the caller keeps (a value written row after row reuses its memory).
#pragma once

#include <string>

#include "platform/core/wstring.h"

namespace core {

// Appends the UTF-8 form of `text` to `out`, as to_utf8 makes it.
void append_utf8(wstring_view text, std::string& out);

}  // namespace core
