// The common base of content objects: the objects that a content property's storage entry holds.
#pragma once

#include "interfaces/config_storage.h"
#include "interfaces/content_object.h"
#include "platform/core/object.h"

namespace korvane {

// The two links of a content object: the linked object and the storage's site, both counted.
class ContentLinks {
public:
    ContentLinks() = default;
    ContentLinks(const ContentLinks&) = delete;
    ContentLinks& operator=(const ContentLinks&) = delete;
    // Detaches the site.
    ~ContentLinks();

    void setLinked(core::IUnknown* linked);  // releases the previous one
    core::IUnknown* linked() const { return linked_.get(); }
    // Keeps the storage's site, releasing the previous one after detaching it.
    void setSite(IConfigStorageSite* site);
    IConfigStorageSite* site() const { return site_.get(); }
    // Detaches the site and lets go of both links (which may refer back to the object).
    void letGo();

private:
    void detachSite();

    core::InterfacePtr<core::IUnknown> linked_;
    core::InterfacePtr<IConfigStorageSite> site_;
};

// A component object answering its own interfaces I..., the storage's client interface and the
// two content-object interfaces.
template <class... I>
class ContentObject : public core::Implements<I..., IContentOwner, IConfigStorageClient, IContentLifetime> {
public:
    // IContentOwner (the linked object)
    void setOwner(core::IUnknown* owner) override { links_.setLinked(owner); }
    core::IUnknown* owner() override { return links_.linked(); }
    // IConfigStorageClient
    void setSite(IConfigStorageSite* site) override { links_.setSite(site); }
    // IContentLifetime: lets go of both links; an object extends it to let go of its content.
    void destroy() override { links_.letGo(); }

protected:
    ContentObject() = default;
    ~ContentObject() = default;

    IConfigStorageSite* site() const { return links_.site(); }

private:
    ContentLinks links_;
};

}  // namespace korvane
