// ServerInfoBase ("InfoBase.3Client"): an infobase that lives on a server. The module only opens
// it: the host's client component, aggregated in this object, makes the connection and answers
// every interface but IInfoBaseOpen (IInfoBase among them) for it.
#pragma once

#include <cstdint>

#include "interfaces/infobase.h"
#include "platform/core/object.h"

namespace korvane {

class ServerInfoBase : public core::Implements<IInfoBaseOpen> {
public:
    static constexpr core::GUID clsid = CLSID_ServerInfoBase;
    static constexpr const char16_t* class_name = u"InfoBase.3Client";

    ServerInfoBase() = default;

    // Needs the host's client-server service (InfoBaseException 15 without it, nothing made);
    // the client component's errors pass on.
    void open(const core::wstring& connectionString, int32_t mode, const core::wstring& applicationId) override;

protected:
    // Every other interface is the client component's.
    void* findInterface(const core::GUID& riid) override;
    void finalRelease() override { inner_ = nullptr; }

private:
    core::InterfacePtr<core::IUnknown> inner_;
};

}  // namespace korvane
