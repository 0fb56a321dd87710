// What the tests of the stored value comparisons and aggregates share.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/core/wstring.h"
#include "stmtmodel/sql_fragment.h"
#include "stmttext/stored_value_comparison.h"

namespace korvane::testing {

// A stored value of the type, held in the named columns of the main scope.
inline StoredValue stored_value(SqlType type, std::initializer_list<const char*> columns) {
    StoredValue v{std::move(type), {}};
    for (const char* c : columns)
        v.columns.push_back(makeTextFragment(SqlFragmentKind::Column, scope_main, core::ascii_to_wide(c)));
    return v;
}

}  // namespace korvane::testing
