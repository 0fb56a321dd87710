// The script wrappers of metadata objects: how a wrapper is tied to its metadata object and how
// other code turns a script value back into the object, with the ids of the wrapper class and of
// the script types of metadata.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/unknown.h"

namespace korvane {

// The wrapper class that the navigator falls back to when a metadata class names none of its own.
inline constexpr core::GUID CLSID_MetadataObjectWrapper = core::make_guid("{A1247EC3-4447-4D9A-BD5C-1170316DAE1A}");

// Script types (each also the class id of its type object).
inline constexpr core::GUID TYPE_MetadataObjectCollection = core::make_guid("{1BB474F0-DDE3-4BE4-8E34-284ADCC5F648}");
inline constexpr core::GUID TYPE_MetadataObject = core::make_guid("{9FB58EEA-17F2-4200-B105-B288D62F4303}");
inline constexpr core::GUID TYPE_MetadataObjectPropertyValueCollection =
    core::make_guid("{1D7C3654-D0BE-4130-92D2-C6102636310B}");

class IMDScriptObject : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4238B4F0-41C1-45D5-BBAB-3535365041B7}");
    // slot 3: ties the wrapper to the infobase (the context that gives the language code) and the
    // object; both are held. Called once, right after creation.
    virtual void bind(core::IUnknown* context, IMDObject* object) = 0;
    // slot 4: the bound object without a reference of the caller's own; null before binding.
    virtual IMDObject* boundObject() = 0;
};

// The metadata object behind a script value, or null when the value is no metadata object.
inline IMDObject* md_object_of(const core::IUnknown* value) {
    auto script = core::query_interface<IMDScriptObject>(const_cast<core::IUnknown*>(value));
    return script ? script->boundObject() : nullptr;
}

}  // namespace korvane
