// The identity of a component object: its IUnknown, which every interface of one object answers
// with the same pointer.
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

// The object's identity pointer, without a reference of the caller's own; null for null.
inline core::IUnknown* identity_of(core::IUnknown* object) {
    core::InterfacePtr<core::IUnknown> unknown = core::query_interface<core::IUnknown>(object);
    return unknown.get();  // only the address is compared or kept
}

// Whether both pointers reach one object; false when either is null.
inline bool same_object(core::IUnknown* a, core::IUnknown* b) {
    return a != nullptr && b != nullptr && identity_of(a) == identity_of(b);
}

}  // namespace korvane
