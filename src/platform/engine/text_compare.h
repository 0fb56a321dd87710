// Case folding and the comparisons behind the engine's string and decimal collations.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/wstring.h"

namespace lodrix {

// The shared case fold: ICU simple case folding of each UTF-16 unit, to lower case.
core::wstring fold_case(core::wstring_view text);

// Compares the case folds of a and b unit by unit: <0, 0 or >0.
int compare_nocase(std::u16string_view a, std::u16string_view b);

// Whether two names are the same name (names compare without regard to case).
bool same_name(core::wstring_view a, core::wstring_view b);

// The first `units` UTF-16 units of a UTF-8 text, as UTF-8 (never splits a surrogate pair).
std::string utf8_prefix(std::string_view text, size_t units);

}  // namespace lodrix
