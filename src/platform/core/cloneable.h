// ICloneable: makes an independent copy of an object (an immutable object may answer itself).
#pragma once

#include "platform/core/unknown.h"

namespace core {

class ICloneable : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{099EDA64-C2A5-11D4-9438-004095E12FC7}");
    // *out receives the copy with one reference; E_POINTER for a null out.
    virtual HRESULT clone(IUnknown** out) = 0;  // slot 3
};

// The copy of `object` through its ICloneable, or null when it does not answer the interface or
// the copy fails.
InterfacePtr<IUnknown> clone_object(IUnknown* object);

}  // namespace core
