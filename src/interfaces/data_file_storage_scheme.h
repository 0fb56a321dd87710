// IDataFileStorageScheme: the "k5srvr" scheme, through which the named storages of a data file
// ("Params", "Config", "ConfigSave", "Files") appear as folders "k5srvr://F<n>/" of the platform's
// file system, each file a row of the storage's files table reached through IEngineConnection.
#pragma once

#include "platform/core/file_system.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"

namespace korvane {

class IEngineConnection;

class IDataFileStorageScheme : public core::IFileSystemScheme {
  public:
    static constexpr core::GUID iid = core::make_guid("{AFA65C6E-3DC5-4682-869F-D2E6F730E96E}");
    // slot 15: mounts the storage of the connection; the URL is the folder of its files.
    virtual core::URL mount(IEngineConnection* connection, const core::wstring& storageName) = 0;
    // slot 16: unmounts a folder URL given by mount; unknown URLs are ignored.
    virtual void unmount(const core::URL& url) = 0;
};

inline constexpr const char16_t* data_file_storage_scheme_name = u"k5srvr";

}  // namespace korvane
