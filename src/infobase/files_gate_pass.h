// FilesGatePass: a pass of the files gate of the data file behind a storage URL, held by a writer
// from the open of a file of the data file's storages to its close, and taken before any lock of
// the storages (the order of the module's locks): the writer waits for another thread's open
// transaction while it holds nothing that thread needs, such as the open that keeps it out of
// the file.
#pragma once

#include "dataaccess/file_engine_storage.h"
#include "platform/core/object.h"
#include "platform/core/url.h"

namespace korvane {

class UrlScheme;

class FilesGatePass {
public:
    // Nothing for a URL of another scheme or below no engine storage. Raises what the gate
    // raises (DataBaseException with message 622 naming the file) when the wait runs out.
    explicit FilesGatePass(const core::URL& file);
    // The same through a scheme the caller holds (none: nothing).
    FilesGatePass(UrlScheme* scheme, const core::URL& file);
    ~FilesGatePass();
    FilesGatePass(const FilesGatePass&) = delete;
    FilesGatePass& operator=(const FilesGatePass&) = delete;

private:
    core::InterfacePtr<IEngineConnection> engine_;
    FileEngineStorage* gate_ = nullptr;
};

}  // namespace korvane
