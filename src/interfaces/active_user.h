// ActiveUser: one live connection as the ActiveUsers table of the temporary database lists it.
#pragma once

#include <cstdint>

#include "platform/core/date.h"
#include "platform/core/guid.h"
#include "platform/core/wstring.h"

namespace korvane {

struct ActiveUser {
    int32_t connectId = 0;
    core::GUID userId{};
    core::wstring userName;
    core::wstring userFullName;
    int32_t mode = 0;
    core::Date connectedAt;
    core::wstring hostName;
    core::wstring appId;
    bool dbModeSet = false;
    int32_t dbMode = 1;  // 1 while not set
};

}  // namespace korvane
