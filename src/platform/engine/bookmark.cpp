// Bookmarks name a record by its record id, which the storage never hands out twice, so a
// bookmark of a removed record can never come to mean another one.
#include "platform/engine/bookmark.h"

#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/lock_handle.h"

namespace lodrix {

namespace {
bool record_exists(DatabaseCore& core, const TableInfo& table, int64_t recordId) {
    auto probe = core.sql().prepare("SELECT 1 FROM " + table.storageName() + " WHERE rid = ?");
    probe->bindInteger(1, recordId);
    return probe->step();
}
}  // namespace

Bookmark::Bookmark(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t recordId)
    : core_(std::move(core)), tableId_(tableId), temporary_(temporary), recordId_(recordId) {}

bool Bookmark::isEmpty() {
    if (!core_->isOpen()) return true;
    std::shared_ptr<const TableInfo> table = core_->catalogue().byId(tableId_, temporary_);
    return !table || !record_exists(*core_, *table, recordId_);
}

void Bookmark::lock(core::InterfacePtr<ILockHandle>& out) {
    std::shared_ptr<const TableInfo> table = core_->table(tableId_, temporary_);
    core::InterfacePtr<IBookmark> self(this);
    if (table->temporary || !table->definition.recordLock) {
        out = core::InterfacePtr<ILockHandle>(new LockHandle(nullptr, 0, self));
        return;
    }
    int64_t offset = LockFile::record_offset(tableId_, recordId_);
    const std::shared_ptr<LockFile>& locks = core_->locks();
    if (!locks->acquireShared(offset)) raise(error_record_locked, "the record is locked by another connection");
    // The handle owns the lock from here on, also when the record turns out to be gone.
    core::InterfacePtr<ILockHandle> handle(new LockHandle(locks, offset, self));
    if (!record_exists(*core_, *table, recordId_)) raise(error_not_found, "the record no longer exists");
    out = handle;
}

}  // namespace lodrix
