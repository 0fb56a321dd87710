// Creation of a component by class id: through the current process when it has the class, else
// from the module's own class list (tools and tests that run without a host process).
#pragma once

#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The new object asked for `iid`, or null when no one knows the class or it lacks the interface.
core::InterfacePtr<core::IUnknown> create_module_instance(const core::GUID& classId, const core::GUID& iid);

// The inner (non-delegating) unknown of a new instance aggregated by `outer`, or null.
core::InterfacePtr<core::IUnknown> create_module_aggregate(const core::GUID& classId, core::IUnknown* outer);

// The new object of the class registered under `name` asked for `iid`, or null.
core::InterfacePtr<core::IUnknown> create_module_instance_by_name(const core::wstring& name, const core::GUID& iid);

template <class I>
core::InterfacePtr<I> create_module_instance(const core::GUID& classId) {
    core::InterfacePtr<core::IUnknown> object = create_module_instance(classId, I::iid);
    return core::InterfacePtr<I>(static_cast<I*>(object.get()));
}

}  // namespace korvane
