// FileShareLock: the sharing state of one open of a disk file, held as locks on the file itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wstring.h"

namespace core {

// POSIX has no sharing modes, so each open of a disk file takes shared open-file-description locks
// on single bytes of the file itself, far beyond any content: one byte each for "reads", "writes",
// "refuses readers", "refuses writers", and "is open". Being on the file, they hold between any two
// processes that can reach it, whatever their temporary folders. A new open takes its own bytes and
// then tests the bytes that conflict with it (a conflict drops what it took), all under an
// exclusive flock of the file, so that two opens never pass the test together (taken within a bounded
// wait: another program may flock the file too). Locks of open file
// descriptions conflict between two opens of one process as well as between processes, and the
// kernel drops them when the holder dies, so a crashed holder never leaves a file locked. The byte
// ranges of IFileLock are locked on the file too (exclusive where this process may write the file,
// else shared).
//
// Closing any descriptor of a file drops the POSIX record locks the process holds on it (a
// database library's locks on its data file), so the descriptors these locks take are kept open
// while any open of the process holds the file, and reused by its next opens.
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

    // Takes the sharing state of an open of the file that the descriptor `fd` (of this process)
    // has open; false on a sharing conflict, and when another program kept an flock of the file
    // past the wait (10 s) for the moment of the test. Failures raise FileException 8 naming
    // `urlText`.
    bool acquire(int fd, const Access& access, const wstring& urlText);
    // The same for the file at a native path (FileException 1 when there is none).
    bool acquire(const std::string& path, const Access& access, const wstring& urlText);
    // Drops the state and any ranges locked.
    void release();

    // Byte-range locks of IFileLock; tryLock is false when another open holds part of the range.
    bool tryLock(uint64_t offset, uint64_t length);
    void unlock(uint64_t offset, uint64_t length);

    // Closes a descriptor of a disk file; while an open of this process holds the file (the
    // engine holds its data file so), keeps it with the file's descriptors instead, until the last
    // such open goes: a refused open or a closed one never drops the locks of the file's holders.
    static void closeDescriptor(int fd);
    // A descriptor of the file at `path` that closeDescriptor kept, opened with the access mode
    // `accessMode` (O_RDONLY, O_WRONLY or O_RDWR), taken back for a new open of the file and
    // positioned at its start; -1 when there is none. So a process that keeps one open of a file
    // and opens and closes others holds no more descriptors than it has opens at one time.
    static int takeKeptDescriptor(const std::string& path, int accessMode);

    // Whether an open other than this one (of this process or another) refuses to share writing.
    bool othersRefuseWriters() const;
    // Whether any open anywhere that holds the file at this native path refuses to share writing
    // (false when it does not exist; FileException with the system's file error when it cannot be
    // looked at). No descriptor of a file this process holds is closed.
    static bool refusesWriters(const std::string& path);

    // Whether any open anywhere holds the file at this native path (false when it does not exist;
    // true when it exists but cannot be opened to look at its locks; FileException with the
    // system's file error when the path cannot be looked at).
    static bool inUse(const std::string& path);

    // The byte ranges open to IFileLock end below the sharing bytes.
    static constexpr uint64_t max_lock_offset = uint64_t(1) << 62;

private:
    bool take(const std::string& openPath, const Access& access, const wstring& urlText);

    int fd_ = -1;
    bool writable_ = false;
    uint64_t dev_ = 0;
    uint64_t ino_ = 0;
};

}  // namespace core
