// IClassFactory: the object that makes instances of one class, and the module lock it may hold.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"

namespace core {

class IClassFactory : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{00000001-0000-0000-C000-000000000046}");
    // The creator protocol: E_POINTER for a null out, *out null until success.
    virtual HRESULT createInstance(IUnknown* outer, const GUID& riid, void** out) = 0;  // slot 3
    // Adds (true) or removes (false) one lock on the module, keeping its code loaded.
    virtual HRESULT lockServer(bool lock) = 0;  // slot 4
};

// The locks taken through lockServer by every class object of the process.
int32_t module_lock_count();
void lock_module();
void unlock_module();

}  // namespace core
