// The "file" scheme object: the disk's URLs as a registered scheme of the file system.
#pragma once

#include "platform/core/file_system.h"

namespace core {

// A new "file" scheme object; the file system registers one under "file" from the start.
InterfacePtr<IFileSystemScheme> create_file_scheme();

}  // namespace core
