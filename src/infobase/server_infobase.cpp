// The server infobase's open through the host's client component.
#include "infobase/server_infobase.h"

#include "infobase/infobase_exception.h"
#include "platform/core/scom_process.h"
#include "platform/host/host_services.h"

namespace korvane {

void ServerInfoBase::open(const core::wstring& connectionString, int32_t mode, const core::wstring& applicationId) {
    if (!core::current_service<host::IClientServerService>()) throw InfoBaseException(15, {});
    core::IUnknown* outer = outerUnknown() ? outerUnknown() : static_cast<IInfoBaseOpen*>(this);
    auto inner = core::current_process()->createAggregated(host::CLSID_ClientComponent, outer);
    if (!inner) throw InfoBaseException(15, {});
    inner_ = inner;
    core::InterfacePtr<host::IClientComponent> client;
    inner_->queryInterface(host::IClientComponent::iid, client.putVoid());
    if (!client) throw InfoBaseException(15, {});
    client->open(connectionString, mode, applicationId);
}

void* ServerInfoBase::findInterface(const core::GUID& riid) {
    if (void* own = Implements::findInterface(riid)) return own;
    if (!inner_) return nullptr;
    // The client component's interfaces count their references on this object (the outer one):
    // the caller adds the reference it keeps.
    core::IUnknown* found = nullptr;
    if (inner_->queryInterface(riid, reinterpret_cast<void**>(&found)) < 0 || found == nullptr) return nullptr;
    found->release();
    return found;
}

}  // namespace korvane
