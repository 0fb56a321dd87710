// LockHandle: holds one record lock (ILockHandle) and releases it when its last reference goes.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

class LockFile;

class LockHandle : public core::Implements<ILockHandle> {
public:
    // `locks` null: a handle that holds no lock (a table without RECORDLOCK).
    LockHandle(std::shared_ptr<LockFile> locks, int64_t offset, core::InterfacePtr<IBookmark> bookmark);
    ~LockHandle() override;

    void bookmark(core::InterfacePtr<IBookmark>& out) override { out = bookmark_; }

private:
    std::shared_ptr<LockFile> locks_;
    int64_t offset_;
    core::InterfacePtr<IBookmark> bookmark_;
};

}  // namespace lodrix
