// UsageError: a wrong command line of the host tool (exit status 2), its text already in the
// process language.
#pragma once

#include "platform/core/exception.h"

namespace host {

class UsageError : public core::Exception {
public:
    explicit UsageError(core::wstring text) : core::Exception(std::move(text)) {}
};

}  // namespace host
