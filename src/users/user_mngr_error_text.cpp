// The users manager's error texts as a component.
#include "users/user_mngr_error_text.h"

#include "users/user_mngr_exception.h"

namespace korvane {

core::wstring UserMngrErrorText::errorText(int code, const core::wstring& name) {
    return user_mngr_error_text(code, name);
}

}  // namespace korvane
