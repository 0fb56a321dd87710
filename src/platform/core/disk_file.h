// Disk files: opening a "file" URL as an IFile with the platform's open modes and sharing.
#pragma once

#include <string>

#include "platform/core/file.h"
#include "platform/core/url.h"

namespace core {

// Opens the file of a "file" (or relative) URL in an OpenMode (file_system.h). Errors are
// FileException: 1 missing file, 2 missing folder, 3 empty path, 4 access denied or a folder,
// 5 sharing conflict, 8 other failures. The result answers IFile under both ids and IFileLock.
InterfacePtr<IFile> open_disk_file(const URL& url, int mode);

// The FileException code for an errno of an operation on the native path.
int file_error_code(int error, const std::string& path);

}  // namespace core
