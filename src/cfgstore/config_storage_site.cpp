// The cache site of an object of the configuration storage.
#include "cfgstore/config_storage_site.h"

#include "cfgstore/config_storage.h"

namespace korvane {

void ConfigStorageSite::detach() {
    core::InterfacePtr<ConfigStorageSite> keep(this);
    if (storage_ != nullptr) storage_->dropSite(this);
    clear();
}

}  // namespace korvane
