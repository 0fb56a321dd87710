// The code of the FileException a call raises (0: none) and the URL text it names.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/core/exception.h"

namespace test_support {

inline std::pair<int, std::string> file_failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const core::FileException& e) {
        return {e.code(), core::to_utf8(e.urlText())};
    }
    return {0, {}};
}

}  // namespace test_support
