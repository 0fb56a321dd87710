// InfoBaseParams: the locale of an infobase's data and the presentation settings that override
// the locale's own, as kept in "locale.inf"; LogInfo: the infobase id and the event log setting.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/guid.h"
#include "platform/core/locale.h"
#include "platform/core/wstring.h"

namespace korvane {

struct InfoBaseParams {
    // The name of the process's global locale.
    InfoBaseParams() : localeName(core::Locale::global().name()) {}

    std::string localeName;
    char16_t decimalSeparator = 0;  // 0: the locale's own
    char16_t groupSeparator = 0;    // 0: the locale's own
    core::wstring digitGrouping;    // empty: the locale's own
    int32_t negativeOrder = -1;     // -1: the locale's own
    core::wstring falseName;
    core::wstring trueName;
    core::wstring dateFormat;
    core::wstring timeFormat;

    friend bool operator==(const InfoBaseParams&, const InfoBaseParams&) = default;
};

struct LogInfo {
    core::GUID infoBaseId{};
    int32_t eventLogSetting = 100;

    friend bool operator==(const LogInfo&, const LogInfo&) = default;
};

}  // namespace korvane
