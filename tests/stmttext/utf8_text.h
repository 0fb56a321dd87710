// The UTF-8 form of a text, for comparing written texts with narrow literals in the statement
// text tests.
#pragma once

#include <string>

#include "platform/core/wstring.h"

namespace korvane::testing {

inline std::string utf8(const core::wstring& text) { return core::to_utf8(text); }

}  // namespace korvane::testing
