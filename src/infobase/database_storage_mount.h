// Mounting a named storage of a data file ("Params", "Config", "ConfigSave", "Files") into the
// process's "k5srvr" scheme as an engine file storage over the infobase's adapter.
#pragma once

#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

class IEngineConnection;

// The folder URL of the storage, "k5srvr://Lodrix/F<address>/<storage>/": a new engine file
// storage (class by id) with the id "F" and its own address in hexadecimal.
core::URL mount_database_storage(IEngineConnection* adapter, const core::wstring& storageName);
// Takes back one mount; an empty URL or a URL of no mount is ignored.
void unmount_database_storage(const core::URL& url);

// The id of an engine file storage object: "F" and the object's address in hexadecimal.
core::wstring engine_storage_id(const void* object);

}  // namespace korvane
