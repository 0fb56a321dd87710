// The message-output service through which scripts' messages reach the host.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// A process service, found by this interface id as its category (current_message_output).
class IMessageOutput : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{6C6017CF-8C4F-4FB9-8081-CC56EC84202F}");
    // slot 3: shows the text; `status` is a MessageStatus ordinal, passed on unchecked.
    virtual void message(const core::wstring& text, int32_t status) = 0;
};

}  // namespace korvane
