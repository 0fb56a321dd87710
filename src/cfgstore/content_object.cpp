/*
 * Drops a site only through detachSite, so it is told to detach before its reference goes.
 */
#include "cfgstore/content_object.h"

#include "interfaces/config_storage.h"

namespace korvane {

ContentLinks::~ContentLinks() { detachSite(); }

void ContentLinks::setLinked(core::IUnknown* linked) { linked_ = core::InterfacePtr<core::IUnknown>(linked); }

void ContentLinks::setSite(IConfigStorageSite* site) {
    if (site == site_.get()) return;
    // Holds the new site while detaching the old one, which may release it.
    core::InterfacePtr<IConfigStorageSite> kept(site);
    detachSite();
    site_ = std::move(kept);
}

void ContentLinks::letGo() {
    detachSite();
    core::InterfacePtr<core::IUnknown> linked = std::move(linked_);
}

void ContentLinks::detachSite() {
    // Emptied first, so a call back during detach() finds no site.
    core::InterfacePtr<IConfigStorageSite> site = std::move(site_);
    if (site) site->detach();
}

}  // namespace korvane
