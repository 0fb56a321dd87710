// The other host services the module calls: the client-server service, the client component of
// server infobases, global extensions and per-infobase components.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace host {

// A process service (category = iid); present only in hosts that reach servers.
class IClientServerService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{85B915B8-77FB-41E5-9BBD-B09086BE99D3}");
    virtual void reserved3() = 0;          // slot 3
    virtual void reserved4() = 0;          // slot 4
    virtual uint64_t changeCounter() = 0;  // slot 5: rises with every change on the server
};

// The client component of server infobases, created aggregated by the module's server stub: it
// opens the connection (or raises) and answers the infobase interfaces through the aggregate.
inline constexpr core::GUID CLSID_ClientComponent = core::make_guid("{96AE0276-8884-416C-A504-E811F358B1A2}");
class IClientComponent : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AB4C3C2F-E87C-44C6-A292-3A7060D2FD89}");
    virtual void open(const core::wstring& connection, int32_t mode, const core::wstring& application) = 0;  // slot 3
};

// The global-context category: each class answers IContext and IGlobalContextInit; an infobase
// that runs scripts creates one of each and attaches itself to it.
inline constexpr core::GUID CATID_GlobalContext = core::make_guid("{151C4C40-37A4-48EA-990C-14B584EF8A6C}");
class IGlobalContextInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{845491E6-70AF-4495-B4E2-D77AC794E797}");
    // slot 3: the object asks what it is handed for IInfoBase and keeps it without a reference.
    virtual void attach(core::IUnknown* infoBase) = 0;
};

// A component an infobase attaches by class id and keeps while it is open.
class IInfoBaseAttach : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{0E0EB33E-882A-41D5-9E6E-92933663468F}");
    virtual void attach(core::IUnknown* infoBase) = 0;  // slot 3: the infobase's IInfoBase
    virtual void detach(core::IUnknown* infoBase) = 0;  // slot 4: the same, at the end
};

}  // namespace host
