// The descriptive interfaces of script-object definitions beside IContextDefExt: the child
// contexts a design tool can open through properties, and the binding of a definition to a
// configuration and one of its objects. Implemented by the module's definitions; consumed by the
// host's tools.
#pragma once

#include <cstdint>

#include "platform/core/composite_id.h"
#include "platform/core/icontext_def_ext.h"
#include "platform/core/unknown.h"

namespace core {

// The child contexts of a definition, by id. The id -1 stands for "none".
class IChildContexts : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{174FD971-DF4E-4B5E-9EC6-A05527338A45}");
    virtual int32_t count() = 0;                     // slot 3
    virtual CompositeID childId(int32_t index) = 0;  // slot 4: -1 outside 0..count-1
    virtual CompositeID noChildId() = 0;             // slot 5: always -1
    // slot 6: names, type and flag of the child with that id; false (out untouched) for none.
    virtual bool childInfo(const CompositeID& id, ContextValueInfo& out) = 0;
};

class IChildContextLookup : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{091CE740-CE5B-4CE6-9ED9-FE2E75BFE686}");
    // slot 3: the child context with that id; null when there is none.
    virtual void childContext(InterfacePtr<IUnknown>& out, const CompositeID& id) = 0;
};

// Binds a definition made by class id to the metadata object it describes.
class IBindObjectId : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{6DCB2A20-9030-4052-A395-ACFB8C1258EC}");
    virtual void setObjectId(const GUID& id) = 0;  // slot 3
};

// Binds a definition to the configuration (or another object) it reads; definitions keep what
// they recognise by `riid` and ignore the rest.
class IBindConfiguration : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{3D66048F-819E-4BD0-B50B-F963E0F0B668}");
    virtual void bindObject(const GUID& riid, IUnknown* object) = 0;  // slot 3
};

}  // namespace core
