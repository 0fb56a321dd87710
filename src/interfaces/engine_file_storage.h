// The engine file storage: a mountable storage whose files are rows of one files table of a data
// file, reached through the infobase's IEngineConnection adapter.
#pragma once

#include <string>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineConnection;

inline constexpr core::GUID CLSID_EngineFileStorage = core::make_guid("{F394DBD0-5EB6-4155-8937-7A20E2768364}");

// The engine storage name under which an infobase mounts its data file's storages.
inline constexpr const char16_t* engine_storage_name = u"Lodrix";

class IEngineFileStorageInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{79991256-F70B-4CAD-AB29-D665BB0FB2C6}");
    // slot 3: once, before the storage is mounted. The mount key is "name/id/storageName";
    // `storageName` is also the files table of the data file.
    virtual void init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
                      IEngineConnection* provider) = 0;
};

// The module's own set-up of an engine file storage, beside IEngineFileStorageInit (whose table
// has the one operation); the same class answers both.
class IEngineFileStorageLock : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E9656B5D-1A8E-479E-A9AA-E678B3126FEA}");
    // slot 3: the native path that the storage's writers' lock follows (core::PathLock), beside the
    // data file; the storage then answers core::IFolderWriterLock. Empty: no writers' lock.
    virtual void setWritersLockPath(const std::string& nativePath) = 0;
};

}  // namespace korvane
