// The message texts of the data-access error codes: IDBDataErrorTexts (codes 1 to 3) and
// IDBObjectErrorTexts (codes 4 to 6), each turning a code and a detail into a text.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IDBDataErrorTexts : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{435B04A5-43D5-4916-8D66-2A55BD8A7205}");
    // The empty text for a code outside 1 to 3; never throws.
    virtual void text(core::wstring& out, int32_t code, const core::wstring& detail) = 0;  // 3
};

class IDBObjectErrorTexts : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3DC0B6B7-AB29-4934-B50B-96F356E86824}");
    // The empty text for a code outside 4 to 6; never throws.
    virtual void text(core::wstring& out, int32_t code, const core::wstring& detail) = 0;  // 3
};

inline constexpr core::GUID CLSID_DBDataErrorTexts = core::make_guid("{2950079C-29F9-4220-AC94-63AC71589CC8}");
inline constexpr core::GUID CLSID_DBObjectErrorTexts = core::make_guid("{B085100A-B395-4B6A-9258-6D8B7D2C81E6}");

}  // namespace korvane
