// The two interfaces of every content object of a metadata property (the object that a property
// such as a Role's Rights or a module's text holds): its owner link and its lifetime link. The
// common base of content objects is korvane::ContentObject (src/cfgstore).
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

// Also known as ILinkedObject (setLinked, linked).
class IContentOwner : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{22D22380-87E3-11D4-9425-008048DA11F9}");
    virtual void setOwner(core::IUnknown* owner) = 0;        // slot 3: kept with a reference
    virtual core::IUnknown* owner() = 0;                     // slot 4: no new reference
};

// Also known as IConfigStorageClient (setSite): the configuration storage hands an object it
// caches its site (IConfigStorageSite, config_storage.h) through setLink; the object calls the
// site's detach before it goes away.
class IContentLifetime : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{BC619E47-0E6D-44D6-AC6C-B7B1495FE623}");
    virtual void setLink(core::IUnknown* link) = 0;  // slot 3: kept with a reference
    // slot 4: ends the object's part in the configuration: it lets go of both links (which may
    // refer back to it) and of its content. The storage never calls it.
    virtual void destroy() = 0;
};

}  // namespace korvane
