// Case folding of schema names: the platform's one fold, so schema names match as everywhere else.
#include "schema/name_fold.h"

#include "platform/core/case_fold.h"

namespace korvane {

core::wstring fold_name(core::wstring_view name) { return core::to_lower(name); }

bool names_equal(core::wstring_view a, core::wstring_view b) { return core::equals_nocase(a, b); }

}  // namespace korvane
