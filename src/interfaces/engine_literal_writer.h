// IEngineLiteralWriter: what the database component is given with its engine connection to write
// dates of its database's kind: 8-byte date values on their way to and from storage, and the
// timestamp literal of statement texts.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineLiteralWriter : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{9244637C-1ABE-432E-A288-8E78267B020E}");
    virtual uint64_t toStorage(uint64_t value) = 0;    // slot 3
    virtual uint64_t fromStorage(uint64_t value) = 0;  // slot 4
    // slot 5: appends the literal of a 14-digit date text YYYYMMDDhhmmss; anything else raises
    // DataBaseException 4.
    virtual void appendTimestampLiteral(core::wstring_view text, core::wstring& out) = 0;
};

}  // namespace korvane
