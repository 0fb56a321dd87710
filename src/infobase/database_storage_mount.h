// Mounting a named storage of a data file ("Params", "Config", "ConfigSave", "Files") into the
// process's "k5srvr" scheme as an engine file storage over the infobase's adapter.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineConnection;

// The folder URL of the storage, "k5srvr://Lodrix/F<number>/<storage>/": a new engine file
// storage (class by id) with a new id of engine_storage_id.
// `writersLockPath`, when given, is the native path the storage's writers' lock follows.
core::URL mount_database_storage(IEngineConnection* adapter, const core::wstring& storageName,
                                 const std::string& writersLockPath = {});
// Takes back one mount; an empty URL or a URL of no mount is ignored.
void unmount_database_storage(const core::URL& url);
// Names the mounted storage folder `url` in messages by what its user knows: the infobase folder
// `directory` and the storage's name ("/srv/ib [Config/versions]"), until it is unmounted.
void name_database_storage(const core::URL& url, const core::URL& directory, const core::wstring& storageName);

// A new id for an engine file storage object: "F" and the next value of a process-wide counter
// (engine_storage_id_text), so that no address is printed into URLs.
core::wstring engine_storage_id();
// "F" and the number in sixteen hexadecimal digits.
core::wstring engine_storage_id_text(uint64_t number);

}  // namespace korvane
