// Case folding of schema names, so that name maps find a name whatever its letter case.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

// The key under which a name is kept in a case-insensitive map.
core::wstring fold_name(core::wstring_view name);

// True when two names are equal without regard to letter case.
bool names_equal(core::wstring_view a, core::wstring_view b);

}  // namespace korvane
