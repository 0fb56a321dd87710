// The alias file storage: a mountable storage whose files are ordinary files of the platform file
// system under a base URL, so that a folder looks like one of the infobase's named storages; and
// IUrlFileStorageAliases, the process's registry of the alias storages and their open files.
#pragma once

#include <cstdint>

#include "interfaces/mounted_storage.h"
#include "platform/core/date.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

inline constexpr core::GUID CLSID_AliasFileStorage = core::make_guid("{17CA7170-94AE-4C61-A286-3AAB9C052FB2}");

class IAliasFileStorageInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9A6E956F-5E43-40C2-B494-40CF113C928F}");
    // slot 3: once, before the storage is mounted. The mount key is "name/id/storageName"; a path
    // inside the storage is the base URL combined with it and never leaves the base folder.
    virtual void init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                      const core::URL& base) = 0;
};

// The one platform open of a real file that every open of the file through alias storages shares,
// opened with the union of the opens' access and the intersection of their sharing.
class ISharedAliasFile : public IStorageItem {
public:
    static constexpr core::GUID iid = core::make_guid("{F1CC5338-D4B1-41B5-9A33-B9625A37EFA5}");
    static bool also_answers(const core::GUID& riid) { return riid == IStorageItem::iid; }
    virtual uint32_t readAt(uint64_t position, void* buffer, uint32_t count) = 0;     // slot 4
    virtual void writeAt(uint64_t position, const void* buffer, uint32_t count) = 0;  // slot 5
    virtual void flush() = 0;                                                         // slot 6
    virtual uint64_t size() = 0;                                                      // slot 7
    // The time the platform file system lists for the real file; zero when it lists none.
    virtual core::Date modificationTime() = 0;  // slot 8
    virtual void setSize(uint64_t size) = 0;    // slot 9
};

inline constexpr core::GUID CLSID_UrlFileStorageAliases = core::make_guid("{57E61453-CDE7-4DCF-9F60-25E0D5F2F641}");

// The registry of alias storages (the category is this interface's id; the class also answers
// core::IMutex, the lock every operation runs under). Real URLs are keyed by their normalised
// text without regard to case. Failures are core::FileException: 2 a storage name it does not
// know, 4 a path that would leave its base folder, 5 opens that do not allow the operation; the
// platform file system's errors pass on.
class IUrlFileStorageAliases : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7CA9D0A1-3792-46C5-8933-B263082E6353}");
    // Registers one open of the real file, opening it on its first open; `path` (inside the
    // storage) names the file in errors. The shared file comes without a reference of the caller's:
    // the registry holds it until the close that ends this open.
    virtual ISharedAliasFile* open(const core::URL& real, int32_t mode, const core::wstring& path) = 0;  // slot 3
    // Ends one open made by `open` with the same URL and mode; the last one flushes and closes.
    virtual void close(const core::URL& real, int32_t mode) = 0;                       // slot 4
    virtual core::InterfacePtr<ISharedAliasFile> findOpen(const core::URL& real) = 0;  // slot 5
    // The platform's remove of the base combined with the path (the base itself for an empty path).
    virtual void remove(const core::wstring& path, const char16_t* mask, const core::URL& base) = 0;  // slot 6
    // Between the base folders of two storages of the names (the first base of each name).
    virtual void copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                      const core::wstring& toStorage) = 0;  // slot 7
    virtual void move(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                      const core::wstring& toStorage) = 0;  // slot 8
    // The base is the text of a URL, kept as its normalised folder. A name registered again keeps
    // its first base. Storages are not counted: a storage takes itself out when it goes.
    virtual void addStorage(const core::wstring& storageName, const core::wstring& baseText,
                            IMountedStorage* storage) = 0;  // slot 9
    // The first living storage of the name by address, held by a counted reference for as long as
    // the caller keeps it; null when none. A storage whose last reference has gone is never handed
    // out, even before it has taken itself out.
    virtual core::InterfacePtr<IMountedStorage> storageByName(const core::wstring& storageName) = 0;  // slot 10
    virtual void removeStorage(const core::wstring& storageName, IMountedStorage* storage) = 0;       // slot 11
};

// The module's own operations of the registry of open alias files, beside IUrlFileStorageAliases
// (whose table ends at slot 11); the same class answers both.
class IUrlFileStorageAliasTransfer : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{235D0F70-F779-4BFE-85D0-6E766EBD635A}");
    // The first base URL of the name; empty when no storage has it.
    virtual core::URL storageBase(const core::wstring& storageName) = 0;  // slot 3
    // The platform's copy and move between two real files (`fromPath` and `toPath` name them in
    // errors), refused (5) while an open does not allow it.
    virtual void copyFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                          const core::wstring& toPath) = 0;  // slot 4
    virtual void moveFile(const core::URL& from, const core::URL& to, const core::wstring& fromPath,
                          const core::wstring& toPath) = 0;  // slot 5
};

}  // namespace korvane
