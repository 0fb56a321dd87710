// The code base's one string type: UTF-16 text in char16_t units, and conversions at the edges.
#pragma once

#include <string>
#include <string_view>

namespace core {

using wstring = std::u16string;
using wstring_view = std::u16string_view;

// UTF-16 → UTF-8. A lone surrogate is written as U+FFFD (text for files and terminals).
std::string to_utf8(wstring_view text);

// UTF-8 → UTF-16. Invalid input (bad sequences, overlong forms, surrogates encoded in UTF-8, code
// points above U+10FFFF, truncated sequences) raises core::Exception naming the byte offset.
wstring from_utf8(std::string_view text);

// ASCII-only widening for literals and numbers written by the program itself.
wstring ascii_to_wide(std::string_view ascii);

}  // namespace core
