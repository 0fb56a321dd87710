// Whether a logged-in user holds a right on a metadata object, the built-in user included.
#pragma once

#include "interfaces/infobase_user.h"
#include "interfaces/rights.h"

namespace korvane {

// An ordinary user: whether the configuration's rights check grants the right through the user's
// roles. The built-in user of an infobase without users (`builtinOfEmptyList`: the session logged
// in through an empty users list; the record's id alone does not make it): always Administration;
// any other right through the configuration's default role alone, or every right when there is no
// default role.
bool user_has_right(const InfoBaseUser& user, bool builtinOfEmptyList, const core::GUID& objectId,
                    const core::GUID& rightId, IRightsCheck& check, const core::GUID& defaultRole);

}  // namespace korvane
