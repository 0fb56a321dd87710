// The compile error an action raises, for the query tests: its code and text, or -1 and "" when
// the action raises none.
#pragma once

#include <functional>
#include <utility>

#include "query/compiler/select_exception.h"

namespace query_test {

inline std::pair<int32_t, core::wstring> select_error(const std::function<void()>& action) {
    try {
        action();
    } catch (const korvane::SelectException& e) {
        return {e.code(), e.text()};
    }
    return {-1, u""};
}

}  // namespace query_test
