// The site of an object that the configuration storage caches: the cache keeps the site, not the
// object; the object keeps the site and calls detach before it goes, so that the storage never
// hands out a freed object.
#pragma once

#include "interfaces/config_storage.h"
#include "platform/core/object.h"

namespace korvane {

class ConfigStorage;

class ConfigStorageSite final : public core::Implements<IConfigStorageSite> {
public:
    ConfigStorageSite(ConfigStorage* storage, core::IUnknown* object) : storage_(storage), object_(object) {}

    // Leaves the storage's cache and forgets both pointers.
    void detach() override;

    // The cached object (no reference), or null once detached.
    core::IUnknown* object() const { return object_; }
    // The cached object with a reference, or null once detached or while it goes: an object whose
    // last release has run waits in its destructor for the storage's lock to detach, and is never
    // handed out again from there.
    core::InterfacePtr<core::IUnknown> living() const {
        auto* root = dynamic_cast<core::ObjectRoot*>(object_);
        if (object_ == nullptr || (root != nullptr && !root->tryAddRef())) return nullptr;
        if (root == nullptr) object_->addRef();
        return core::InterfacePtr<core::IUnknown>::adopt(object_);
    }
    // Forgets both pointers without touching the cache (the storage drops the entry itself).
    void clear() {
        storage_ = nullptr;
        object_ = nullptr;
    }

private:
    ConfigStorage* storage_;  // not counted
    core::IUnknown* object_;  // not counted
};

}  // namespace korvane
