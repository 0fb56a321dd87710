// The process's registries of open storage files: IUrlFileStorage keeps the shared copies of files
// of data-file storages (ISharedEngineFile) and the engine storages by name; both are process-wide
// services, found by category, created only as parts of an aggregate.
#pragma once

#include <cstdint>

#include "interfaces/mounted_storage.h"
#include "platform/core/date.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineConnection;

// The one loaded copy of a file of a data file's storage that every open of the file in the
// process shares; what changed goes back to the files table in one write.
class ISharedEngineFile : public IStorageItem {
public:
    static constexpr core::GUID iid = core::make_guid("{3F9E054B-61EE-418E-9974-D93A3D320A51}");
    static bool also_answers(const core::GUID& riid) { return riid == IStorageItem::iid; }
    virtual uint32_t readAt(uint64_t position, void* buffer, uint32_t count) = 0;     // slot 4
    virtual void writeAt(uint64_t position, const void* buffer, uint32_t count) = 0;  // slot 5
    // Writes the whole copy to the files table when it changed since it was loaded or last written.
    virtual void flush(IEngineConnection& provider) = 0;  // slot 6
    virtual uint64_t size() = 0;                          // slot 7
    virtual core::Date modificationTime() = 0;            // slot 8
    virtual void setSize(uint64_t size) = 0;              // slot 9
};

// The module's own setter of a shared file's time, beside ISharedEngineFile (whose table ends at
// slot 9).
class ISharedEngineFileTimes : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{546C3C66-3452-4222-8F4E-D2927550C1BE}");
    // The time a listing shows for the open copy (an attribute setter's write reaches it too).
    virtual void setModificationTime(const core::Date& time) = 0;  // slot 3
};

inline constexpr core::GUID CLSID_UrlFileStorage = core::make_guid("{8B48D28B-924F-4326-AB25-5A64591124D9}");

// The registry of open files of data-file storages (the category is this interface's id; the class
// also answers core::IMutex, the lock every operation runs under). Files and storages are told
// apart by their provider (the adapter of one data file) as well as by storage name and path: two
// infobases of one process both have a "Params" storage. A storage's provider is the one it answers
// (the module's engine storages tell it), asked when the storage is added. Failures are core::FileException naming
// the path: 1 missing, 4 a read-only file opened for writing, 5 an open or a copy or rename that
// the file's opens do not allow.
class IUrlFileStorage : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DFD66FD6-0E83-4A2E-BCFE-D81595B0DFD6}");
    // Registers one open of the file, loading it on its first open (created in the storage when
    // missing and `create` is set). The shared file comes with no reference for the caller: the
    // registry holds it until the close that ends this open.
    virtual ISharedEngineFile* open(const core::wstring& path, bool create, int32_t mode, IEngineConnection& provider,
                                    const core::wstring& storageName) = 0;  // slot 3
    // Ends one open made by `open` with the same path, storage name and mode; the last one writes
    // what changed back and forgets the copy.
    virtual void close(const core::wstring& path, const core::wstring& storageName, int32_t mode,
                       IEngineConnection& provider) = 0;  // slot 4
    // The open file, or null. Counted (another thread's last close may drop the registry's
    // reference at once), with the provider beside the storage name (two data files of a process
    // have storages of one name).
    virtual core::InterfacePtr<ISharedEngineFile> findOpen(const core::wstring& path, const core::wstring& storageName,
                                                           IEngineConnection& provider) = 0;  // slot 5
    // Removes the stored files matching the pattern; files open in the process stay (FileException 4).
    virtual void removeFiles(const core::wstring& pattern, const core::wstring& storageName,
                             IEngineConnection& provider) = 0;  // slot 6
    virtual void copy(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                      const core::wstring& toStorage, IEngineConnection& provider) = 0;  // slot 7
    // A rename in the files tables; FileException 5 while either file is open.
    virtual void rename(const core::wstring& from, const core::wstring& to, const core::wstring& fromStorage,
                        const core::wstring& toStorage, IEngineConnection& provider) = 0;  // slot 8
    // The storages of a data file by name (not counted: a storage takes itself out when it goes);
    // the data file is the one the storage answers, null for a storage that answers none.
    virtual void addStorage(const core::wstring& storageName, IMountedStorage* storage) = 0;  // slot 9
    // An engine storage of the name over any data file (the first living one by provider and
    // address), held by a counted reference for as long as the caller keeps it; null when none. A
    // storage whose last reference has gone is never handed out, even before it has taken itself out.
    virtual core::InterfacePtr<IMountedStorage> storageByName(const core::wstring& storageName) = 0;  // slot 10
    virtual void removeStorage(const core::wstring& storageName, IMountedStorage* storage) = 0;       // slot 11
};

// The module's own question to the registry of open files, beside IUrlFileStorage (whose table
// ends at slot 11); the same class answers both.
class IUrlFileStorageLookup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8077B203-C9A0-411C-A879-F6BB8816901C}");
    // Whether a storage of the name is registered over this data file.
    virtual bool knowsStorage(const core::wstring& storageName, IEngineConnection& provider) = 0;  // slot 3
};

}  // namespace korvane
