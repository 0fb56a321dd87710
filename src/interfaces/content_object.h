// The interfaces of every content object of a metadata property (the object that a property such
// as a Role's Rights or a module's text holds) beside the storage's client interface: its owner
// link and the end of its part. The common base of content objects is korvane::ContentObject
// (src/cfgstore).
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

// Also known as ILinkedObject (setLinked, linked).
class IContentOwner : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{22D22380-87E3-11D4-9425-008048DA11F9}");
    virtual void setOwner(core::IUnknown* owner) = 0;  // slot 3: kept with a reference
    virtual core::IUnknown* owner() = 0;               // slot 4: no new reference
};

// The end of a content object's part in the configuration (an interface of this module, beside
// the storage's client interface IConfigStorageClient of config_storage.h).
class IContentLifetime : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5B550BB6-03B0-4AE8-964C-6FCCDB402A18}");
    // slot 3: lets go of the object's links (the owner and the storage's site, which may refer
    // back to it) and of its content. The storage never calls it.
    virtual void destroy() = 0;
};

}  // namespace korvane
