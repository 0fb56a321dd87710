// The number of terminal columns a text takes: wide (East Asian) characters take two, combining
// marks and format characters none, every other character one.
#pragma once

#include <cstddef>

#include "platform/core/wstring.h"

namespace core {

// Columns of one code point (a lone surrogate counts as the one replacement character it prints as).
int display_width(char32_t codePoint);
// Columns of a UTF-16 text, read as code points.
size_t display_width(wstring_view text);

}  // namespace core
