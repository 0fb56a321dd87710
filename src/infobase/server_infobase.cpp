// The server infobase's open through the host's client component.
#include "infobase/server_infobase.h"

#include <cstdio>

#include "infobase/infobase_exception.h"
#include "platform/core/exception.h"
#include "platform/core/guid_text.h"
#include "platform/core/scom_process.h"
#include "platform/host/host_services.h"

namespace korvane {

namespace {
// The error of a client component that the process could not make, with the process's result.
core::Exception creation_error(core::HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    return core::Exception(u"The client component of server infobases " + core::to_string(host::CLSID_ClientComponent) +
                           u" cannot be created: " + core::ascii_to_wide(code));
}
}  // namespace

void ServerInfoBase::open(const core::wstring& connectionString, int32_t mode, const core::wstring& applicationId) {
    if (!core::current_service<host::IClientServerService>()) throw InfoBaseException(15, {});
    core::IUnknown* outer = outerUnknown() ? outerUnknown() : static_cast<IInfoBaseOpen*>(this);
    // The process's error passes on: a client component that cannot be made is not a missing
    // client-server service (code 15).
    core::InterfacePtr<core::IUnknown> inner;
    const core::HRESULT made =
        core::current_process()->createObject(host::CLSID_ClientComponent, outer, core::IUnknown::iid, inner.putVoid());
    if (core::failed(made) || !inner) throw creation_error(core::failed(made) ? made : core::E_FAIL);
    core::InterfacePtr<host::IClientComponent> client;
    inner->queryInterface(host::IClientComponent::iid, client.putVoid());
    if (!client) throw creation_error(core::E_NOINTERFACE);
    inner_ = inner;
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
