// IDBErrorText: the process-wide service that composes the texts of database errors.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IDBErrorText : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{76931759-1046-4B69-BF5E-2F2635E79A34}");
    // slot 3: the text of an error of `kind` with `detail`.
    virtual void errorText(core::wstring& out, int32_t kind, const core::wstring& detail) = 0;
};

inline constexpr core::GUID CLSID_DBErrorText = core::make_guid("{9E9E1CA5-D97E-430E-9AE3-DDB811971CE9}");

}  // namespace korvane
