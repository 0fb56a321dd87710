// korvane::ManagedCodeLock: a code lock that the object manager hands out; it gives its code back
// when it goes, unless its manager went first.
#pragma once

#include "interfaces/object_manager.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectManager;

class ManagedCodeLock final : public core::Implements<ICodeLock> {
public:
    ManagedCodeLock(ObjectManager* manager, const core::GUID& id, core::wstring name)
        : manager_(manager), id_(id), name_(std::move(name)) {}
    ~ManagedCodeLock() override;

    core::GUID id() override { return id_; }
    core::wstring name() override { return name_; }

    // The manager is going: the lock has nobody to give its code back to.
    void detach() { manager_ = nullptr; }

private:
    ObjectManager* manager_;
    core::GUID id_;
    core::wstring name_;
};

}  // namespace korvane
