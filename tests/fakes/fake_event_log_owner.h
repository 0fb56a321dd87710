// The infobase as its event log sees it (IEventLogOwner), until the file infobase lands: settings,
// session number, application and computer names and the logged-in user, all set by the test.
#pragma once

#include "interfaces/event_log.h"
#include "platform/core/object.h"

namespace korvane::testing {

class FakeEventLogOwner final : public core::Implements<IEventLogOwner> {
public:
    core::GUID infobaseId{};
    int threshold = 0;
    uint32_t session = 1;
    core::wstring application = u"Designer";
    core::wstring computer = u"PC1";
    core::GUID user{};

    void eventLogSettings(core::GUID& id, int& level) override {
        id = infobaseId;
        level = threshold;
    }
    uint32_t sessionNumber() override { return session; }
    void applicationName(core::wstring& out) override { out = application; }
    void computerName(core::wstring& out) override { out = computer; }
    void currentUserId(core::GUID& out) override { out = user; }
};

}  // namespace korvane::testing
