// Record-lock handles: the lock lives exactly as long as the handle.
#include "platform/engine/lock_handle.h"

#include "platform/engine/lock_file.h"

namespace lodrix {

LockHandle::LockHandle(std::shared_ptr<LockFile> locks, int64_t offset, core::InterfacePtr<IBookmark> bookmark)
    : locks_(std::move(locks)), offset_(offset), bookmark_(std::move(bookmark)) {}

LockHandle::~LockHandle() {
    if (locks_) locks_->releaseShared(offset_);
}

}  // namespace lodrix
