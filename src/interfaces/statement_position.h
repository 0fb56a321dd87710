// The position text of the statement being translated, appended to every error raised by message
// id.
#pragma once

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IStatementPosition : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{1C32FA38-E6D4-4E7E-BFBB-93EE32430042}");
    virtual void positionText(core::wstring& out) = 0;  // slot 3: " (pos=N)"
};

}  // namespace korvane
