// ReadOnlyLogOwner: what the host tool tells an event log it opens only to read: no infobase id,
// no session, and a threshold above every level, so that nothing is ever written through it.
#pragma once

#include "interfaces/event_log.h"
#include "platform/core/object.h"

namespace host {

class ReadOnlyLogOwner final : public core::Implements<korvane::IEventLogOwner> {
public:
    // Above the highest level (3): no event passes it.
    static constexpr int no_event_threshold = 100;

    void eventLogSettings(core::GUID& infobaseId, int& threshold) override {
        infobaseId = core::GUID{};
        threshold = no_event_threshold;
    }
    uint32_t sessionNumber() override { return 0; }
    void applicationName(core::wstring& out) override { out = u"ibtool"; }
    void computerName(core::wstring& out) override { out.clear(); }
    void currentUserId(core::GUID& out) override { out = core::GUID{}; }
};

}  // namespace host
