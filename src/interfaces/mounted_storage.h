// IMountedStorage and its companions: the contract of a storage that the "k5srvr" URL scheme
// mounts (open modes, error codes, per-open handles, listed records, the attribute setter).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// Open modes of a mounted storage (the file system's bits). Only these combinations of the low
// bits are accepted: 8 read; 24 read and write; 16, 18, 26 write, created when missing and cut to
// length 0; 17 write, created when missing, contents kept. The sharing bits 256 and 512 may be
// added to any of them; any other combination fails with FileException 8.
inline constexpr int32_t storage_mode_keep = 1;
inline constexpr int32_t storage_mode_create = 2;
inline constexpr int32_t storage_mode_read = 8;
inline constexpr int32_t storage_mode_write = 16;
inline constexpr int32_t storage_mode_share_read = 256;
inline constexpr int32_t storage_mode_share_write = 512;
inline constexpr int32_t storage_mode_access_bits = 27;    // keep, create, read, write
inline constexpr int32_t storage_mode_sharing_bits = 792;  // read, write and both sharing bits

// Whether an open with `mode` may join the opens that made `state` (the flags 8 someone reads,
// 16 someone writes, 256 nobody forbids reading, 512 nobody forbids writing).
inline bool storage_sharing_allows(int32_t state, int32_t mode) {
    if ((mode & (storage_mode_read | storage_mode_write)) == 0) return false;
    if ((mode & storage_mode_read) && !(state & storage_mode_share_read)) return false;
    if ((mode & storage_mode_write) && !(state & storage_mode_share_write)) return false;
    if ((state & storage_mode_read) && !(mode & storage_mode_share_read)) return false;
    if ((state & storage_mode_write) && !(mode & storage_mode_share_write)) return false;
    return true;
}

// One listed file of a storage.
struct StorageFileRecord {
    core::wstring name;  // the path inside the storage
    core::Date creation;
    core::Date modified;
    uint32_t size = 0;
    uint32_t attributes = 0;
};

class IStorageItem : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8BD28374-E8BA-4EB8-8B8A-D9459E627B07}");
    virtual core::wstring path() = 0;  // slot 3: the path inside the storage
};

// One open of one file; releasing the last reference closes the open.
class IStorageFileHandle : public IStorageItem {
public:
    static constexpr core::GUID iid = core::make_guid("{002B0774-D19E-4181-851E-0AAE08756463}");
    static bool also_answers(const core::GUID& riid) { return riid == IStorageItem::iid; }
    virtual uint32_t readAt(uint64_t position, void* buffer, uint32_t count) = 0;     // slot 4
    virtual void writeAt(uint64_t position, const void* buffer, uint32_t count) = 0;  // slot 5
    virtual void setSize(uint64_t size) = 0;                                          // slot 6
    virtual uint64_t size() = 0;                                                      // slot 7
    virtual void flush() = 0;                                                         // slot 8
};

// Sets the times and attributes of files that a find listed.
class IStorageAttributeSetter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9A48EF48-7B0F-4EF3-8A6B-7551364EDBCF}");
    virtual bool setCreationTime(const core::wstring& path, const core::Date& time) = 0;      // slot 3
    virtual bool setModificationTime(const core::wstring& path, const core::Date& time) = 0;  // slot 4
    virtual bool setAttributes(const core::wstring& path, uint32_t attributes) = 0;           // slot 5
};

// A storage that the "k5srvr" scheme mounts; every path is a path inside the storage. Failures
// are core::FileException: 1 missing file, 2 unknown destination storage, 3 empty path, 4 access
// denied, 5 sharing violation, 8 mode or operation not supported.
class IMountedStorage : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A2CF4E8A-06E2-4F81-92B3-604EA54BA92B}");
    virtual void open(core::InterfacePtr<IStorageFileHandle>& out, const core::wstring& path,
                      int32_t mode) = 0;  // slot 3
    // What lies below the folder and matches the mask; a null setter (and no records) when
    // nothing matches.
    virtual void find(core::InterfacePtr<IStorageAttributeSetter>& out, const core::wstring& folder,
                      const char16_t* mask, std::vector<StorageFileRecord>& records) = 0;  // slot 4
    virtual void createFolder(const core::wstring& path) = 0;                              // slot 5
    virtual void remove(const core::wstring& path, const char16_t* mask) = 0;              // slot 6
    // The mount key: three segments "name/id/storage name".
    virtual core::wstring key() = 0;  // slot 7
    virtual void copy(const core::wstring& from, const core::wstring& to,
                      const core::wstring& targetStorage) = 0;  // slot 8
    virtual void move(const core::wstring& from, const core::wstring& to,
                      const core::wstring& targetStorage) = 0;  // slot 9
};

}  // namespace korvane
