// IObjectLockTable: which records of an infobase are locked, by which holder and under which lock
// key, with counts inside and outside the holder's transaction.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "interfaces/engine_connection.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// A locked record: its table number and 16-byte id, compared as 20 raw bytes.
using ObjectKey = TableRecordRef;
// The opaque 32-bit identity of a holder: each database component draws its own when it is made.
using LockOwner = uint32_t;

// Answers of acquire and release.
enum LockAnswer : int32_t { lock_refused = 0, lock_new = 1, lock_counted = 2 };
enum ReleaseAnswer : int32_t { release_not_held = 0, release_removed = 1, release_still_held = 2 };

class IObjectLockTable : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C9EB5DAE-E904-4AF1-8AB8-30FF461477D4}");
    using core::IUnknown::release;  // slot 2, beside the lock's release of slot 5
    virtual int32_t acquire(const ObjectKey& key, const core::wstring& lockKey, LockOwner owner,
                            bool inTransaction) = 0;                        // slot 3
    virtual void setObject(const ObjectKey& key, IRecordLock* object) = 0;  // slot 4
    virtual int32_t release(const ObjectKey& key, const core::wstring& lockKey,
                            LockOwner owner) = 0;       // slot 5
    virtual void releaseOwner(LockOwner owner) = 0;     // slot 6
    virtual void dropObject(const ObjectKey& key) = 0;  // slot 7
    // Adds the attached objects of the lock key's locks that the list does not hold yet, each by a
    // counted reference: another session may drop the lock, and the table its reference, meanwhile.
    virtual void collectObjects(const core::wstring& lockKey,
                                std::vector<core::InterfacePtr<IRecordLock>>& objects) = 0;  // slot 8
    // Drops the locks of the table whose records no longer exist.
    virtual void validateTable(uint32_t tableNumber) = 0;  // slot 9
    virtual void commitOwner(LockOwner owner) = 0;         // slot 10
    virtual void rollbackOwner(LockOwner owner) = 0;       // slot 11
};

inline constexpr core::GUID CLSID_ObjectLockTable = core::make_guid("{C98C9E48-D18F-4660-B31D-28A3440C0D69}");

}  // namespace korvane
