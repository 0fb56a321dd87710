// DBStruException: stops a restructuring when an error message enters its log. A class of its own
// (not a core::Exception): only the restructuring driver catches it.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

class DBStruException {
public:
    explicit DBStruException(core::wstring text) : text_(std::move(text)) {}
    const core::wstring& text() const { return text_; }

private:
    core::wstring text_;
};

}  // namespace korvane
