// The name masks of files tables: "*" any run, "?" one character, "." only a dot.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

// Whether a stored file name matches a mask, letter case ignored. A "*" before the name's last
// dot that is not the mask's last character stops there, so "*.c" finds the extension of "a.b.c";
// a mask that ends in ".*" or "*" also takes a name without more characters ("abc" matches
// "abc.*").
bool matchFileMask(core::wstring_view name, core::wstring_view mask);

}  // namespace korvane
