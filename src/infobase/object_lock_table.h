// korvane::ObjectLockTable: the record locks of an infobase, per holder and lock key.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "interfaces/object_lock_table.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectLockTable final : public core::Implements<IObjectLockTable> {
public:
    static constexpr core::GUID clsid = CLSID_ObjectLockTable;
    using core::Implements<IObjectLockTable>::release;

    int32_t acquire(const ObjectKey& key, const core::wstring& lockKey, LockOwner owner, bool inTransaction) override;
    void setObject(const ObjectKey& key, IRecordLock* object) override;
    int32_t release(const ObjectKey& key, const core::wstring& lockKey, LockOwner owner) override;
    void releaseOwner(LockOwner owner) override;
    void dropObject(const ObjectKey& key) override;
    void collectObjects(const core::wstring& lockKey, std::vector<core::InterfacePtr<IRecordLock>>& objects) override;
    void validateTable(uint32_t tableNumber) override;
    void commitOwner(LockOwner owner) override;
    void rollbackOwner(LockOwner owner) override;

    // For tests: the counts of a lock, or false when the key is not locked.
    bool counts(const ObjectKey& key, int32_t& held, int32_t& heldInTransaction) const;

private:
    struct Entry {
        core::wstring lockKey;
        LockOwner owner = 0;
        int32_t held = 0;
        int32_t heldInTransaction = 0;
        core::InterfacePtr<IRecordLock> object;
    };

    // Removes the entry from the three lists and the key map (the caller holds the lock).
    void erase(std::map<ObjectKey, Entry>::iterator entry);
    void checkInvariants() const;

    mutable std::recursive_mutex mutex_;
    std::map<ObjectKey, Entry> entries_;
    // Lists of keys in acquisition order; a list goes with its last key.
    std::map<LockOwner, std::vector<ObjectKey>> byOwner_;
    std::map<core::wstring, std::vector<ObjectKey>> byLockKey_;
    std::map<uint32_t, std::vector<ObjectKey>> byTable_;
};

}  // namespace korvane
