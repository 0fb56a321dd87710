// The iterator object over found disk entries.
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"

namespace core {

InterfacePtr<IFileIterator> create_disk_file_iterator(std::vector<DiskEntry> entries) {
    throw FileException(8, entries.empty() ? wstring() : entries.front().url.text());
}

}  // namespace core
