// The infobase as its event log sees it (IInfoBase operations 19, 5, 6, 7 and 10): log settings,
// connection number, application and computer names and the logged-in user, all set by the test;
// it counts the log's reads.
#pragma once

#include "fakes/infobase_stand_in.h"

namespace korvane::testing {

class FakeEventLogOwner final : public InfoBaseStandIn {
public:
    core::GUID infobaseId{};
    int threshold = 0;
    uint32_t session = 1;
    core::wstring application = u"Designer";
    core::wstring computer = u"PC1";
    core::GUID user{};
    mutable int reads = 0;  // calls of logInfo: one per refresh

    LogInfo logInfo() const override {
        ++reads;
        LogInfo info;
        info.infoBaseId = infobaseId;
        info.eventLogSetting = threshold;
        return info;
    }
    int32_t connectionId() const override { return static_cast<int32_t>(session); }
    core::wstring applicationId() const override { return application; }
    core::wstring hostName() const override { return computer; }
    bool currentUser(InfoBaseUser& out) const override {
        if (user == core::GUID{}) return false;
        out.id = user;
        return true;
    }
};

}  // namespace korvane::testing
