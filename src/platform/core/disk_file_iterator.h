// The entries that a find matched (on disk or in a container), and the iterator that walks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/file_system.h"

namespace core {

struct DiskEntry {
    URL url;
    int64_t creationSeconds = 0;  // seconds since 1970-01-01 UTC (status change time on Linux)
    int64_t modificationSeconds = 0;
    uint32_t modificationNanoseconds = 0;
    uint64_t size = 0;
    uint32_t attributes = 0;
    // Entries of other schemes (container streams) have no times and cannot be changed on disk.
    bool onDisk = true;
};

// The entries of `url`'s folder whose names match `mask` (sorted by name), or `url` itself for a
// null or empty mask; empty when nothing matches.
std::vector<DiskEntry> find_disk_entries(const URL& url, const char16_t* mask);

// An iterator over entries that are not empty.
InterfacePtr<IFileIterator> create_disk_file_iterator(std::vector<DiskEntry> entries);

// The UTF-16 form of a file name; false for a name that is not UTF-8 (such names are never matched).
bool wide_file_name(const std::string& name, wstring& out);

// Wildcard match of a file name: "*" any run, "?" one unit, letter case ignored.
bool match_file_mask(wstring_view name, wstring_view mask);

}  // namespace core
