// korvane::UserMngrErrorText: the component that gives the users manager's error texts.
#pragma once

#include "interfaces/user_mngr.h"
#include "platform/core/object.h"

namespace korvane {

class UserMngrErrorText : public core::Implements<IUserMngrErrorText> {
public:
    core::wstring errorText(int code, const core::wstring& name) override;
};

}  // namespace korvane
