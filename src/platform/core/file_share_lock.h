// FileShareLock: the sharing state of one open of a disk file, held as locks on a companion lock file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/core/wstring.h"

namespace core {

// POSIX has no sharing modes, so each open of a disk file takes shared open-file-description locks
// on single bytes of a companion file named after the file's device and inode (in a folder under the
// temporary directory): one byte each for "reads", "writes", "refuses readers", "refuses writers",
// and "is open". A new open tests the bytes that would conflict with it and takes its own, all under
// a short exclusive lock on a guard byte, so that two opens never pass the test together. Locks of
// open file descriptions conflict between two opens of one process as well as between processes,
// and the kernel drops them when the holder dies, so a crashed holder never leaves a file locked.
// The companion is also where the byte ranges of IFileLock are locked.
class FileShareLock {
public:
    struct Access {
        bool read = false;
        bool write = false;
        bool shareRead = false;
        bool shareWrite = false;
    };

    FileShareLock() = default;
    FileShareLock(const FileShareLock&) = delete;
    FileShareLock& operator=(const FileShareLock&) = delete;
    ~FileShareLock();

    // Takes the sharing state of an open of the file (dev, ino); false on a sharing conflict.
    // Failures of the lock folder raise FileException 8 naming `urlText`.
    bool acquire(dev_t dev, ino_t ino, const Access& access, const wstring& urlText);
    // Drops the state (and any ranges locked); removes the companion when nobody else uses it.
    void release();

    // Byte-range locks of IFileLock; tryLock is false when another open holds part of the range.
    bool tryLock(uint64_t offset, uint64_t length);
    void unlock(uint64_t offset, uint64_t length);

    // Whether any open anywhere holds the file (dev, ino).
    static bool inUse(dev_t dev, ino_t ino);
    // Whether any open anywhere holds the file at this native path (false when it does not exist).
    static bool inUse(const std::string& path);

    // The byte ranges open to IFileLock end below the sharing bytes.
    static constexpr uint64_t max_lock_offset = uint64_t(1) << 62;

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace core
