// IErrorMessage and IExternalConnectionMessages: texts of error codes, for the host and components
// that report errors by code.
#pragma once

#include <cstdint>

#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IErrorMessage : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AE545538-4BD4-46F5-B4A9-1224A4CCC3B5}");
    // slot 3: fills `out` with the text of an error code 0 to 50 (empty for any other) and returns it.
    virtual core::wstring& messageText(core::wstring& out, int32_t code) = 0;
};

inline constexpr core::GUID CLSID_ErrorMessage = core::make_guid("{23C6689B-83B3-4B62-B267-30222FE29284}");

class IExternalConnectionMessages : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6C2001F7-5964-44AC-A00B-E6CC6CCCF968}");
    // slot 3: the text of an external-connection error code (empty for a code without one).
    virtual core::wstring messageText(int32_t code) = 0;
};

inline constexpr core::GUID CLSID_ExternalConnectionMessages =
    core::make_guid("{54A14250-12C3-4A36-B073-6E0A33AD2F39}");

}  // namespace korvane
