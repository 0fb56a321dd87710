// The rights of the current user.
#include "users/user_rights.h"

#include "users/user_login.h"

namespace korvane {

bool user_has_right(const InfoBaseUser& user, bool builtinOfEmptyList, const core::GUID& objectId,
                    const core::GUID& rightId, IRightsCheck& check, const core::GUID& defaultRole) {
    // Both conditions must hold, or the user's own roles decide. Past this line administration is
    // granted outright, and a null default role grants every other right too.
    if (!builtinOfEmptyList || user.id != builtin_user_id) return check.isAllowed(objectId, rightId, user.roles);
    if (rightId == right_ids::administration) return true;
    if (core::is_null(defaultRole)) return true;
    return check.isAllowed(objectId, rightId, {defaultRole});
}

}  // namespace korvane
