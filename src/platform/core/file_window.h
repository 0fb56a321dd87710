// A read-only view of a byte range of another file, with a position of its own.
#pragma once

#include <cstdint>

#include "platform/core/file.h"

namespace core {

// Reads of the view seek the base file first, so several views (and other readers of the base
// file) can be used in turn. Writing and cutting raise FileException 4 (read-only); seeks are
// clamped to the range.
InterfacePtr<IFile> make_file_window(IFile* base, uint64_t begin, uint64_t end);

}  // namespace core
