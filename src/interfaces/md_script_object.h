// The interface of the script objects of metadata objects: how a script value is tied to its
// metadata object and how other code turns such a value back into it.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/unknown.h"

namespace korvane {

// The generic script object of metadata objects (created plain or aggregated by class id).
inline constexpr core::GUID CLSID_MetadataScriptObject =
    core::make_guid("{A1247EC3-4447-4D9A-BD5C-1170316DAE1A}");

class IMDScriptObject : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{4238B4F0-41C1-45D5-BBAB-3535365041B7}");
    // slot 3: binds the object to the infobase (IInfoBase) and the metadata object.
    virtual void bind(core::IUnknown* infoBase, IMDObject* object) = 0;
    // slot 4: the metadata object behind the value (no reference of the caller's own), or null.
    virtual IMDObject* boundObject() = 0;
};

// The metadata object behind a script value, or null when the value is no metadata object.
inline IMDObject* md_object_of(const core::IUnknown* value) {
    auto script = core::query_interface<IMDScriptObject>(const_cast<core::IUnknown*>(value));
    return script ? script->boundObject() : nullptr;
}

}  // namespace korvane
