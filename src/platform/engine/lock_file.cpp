// OFD byte-range locks (fcntl F_OFD_SETLK) on the companion lock file.
#include "platform/engine/lock_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/disk_file.h"
#include "platform/engine/database_exception.h"

namespace lodrix {

namespace {
struct flock one_byte(int64_t offset, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    return fl;
}
}  // namespace

LockFile::LockFile(const std::string& path) {
    // The lock file holds nothing but locks: every session of the folder opens it, so one that
    // this connection makes is given to the folder's owner with the folder's read and write bits
    // (a run by root, or with a narrow umask, never leaves a lock file the owner cannot open).
    bool existing = false;
    for (;;) {
        existing = false;
        do {
            fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ >= 0) {
            core::share_with_folder(fd_, path);
            break;
        }
        if (errno != EEXIST) break;
        existing = true;
        do {
            fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        // Removed again between the two opens: made anew.
        if (fd_ >= 0 || errno != ENOENT) break;
    }
    if (fd_ < 0) {
        int e = errno;
        // A lock file that is there and cannot be opened keeps the data file from being used at
        // all: that is no refused write (which would read as settings that cannot be written).
        raise(!existing && (e == EACCES || e == EROFS || e == EPERM) ? error_write_refused : error_io,
              "cannot open the lock file " + path + ": " + std::strerror(e));
    }
}

LockFile::~LockFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool LockFile::tryLock(int64_t offset, bool exclusive) {
    struct flock fl = one_byte(offset, exclusive ? F_WRLCK : F_RDLCK);
    while (fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        raise(error_io, std::string("lock failed: ") + std::strerror(errno));
    }
    return true;
}

void LockFile::unlock(int64_t offset) {
    struct flock fl = one_byte(offset, F_UNLCK);
    while (fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

bool LockFile::lockedByOther(int64_t offset) {
    struct flock fl = one_byte(offset, F_WRLCK);
    while (fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        raise(error_io, std::string("lock test failed: ") + std::strerror(errno));
    }
    return fl.l_type != F_UNLCK;
}

bool LockFile::acquireShared(int64_t offset) {
    std::lock_guard<std::mutex> guard(mutex_);
    int& count = counts_[offset];
    if (count == 0 && !tryLock(offset, true)) {
        counts_.erase(offset);
        return false;
    }
    ++count;
    return true;
}

void LockFile::releaseShared(int64_t offset) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = counts_.find(offset);
    if (found == counts_.end()) return;
    if (--found->second > 0) return;
    counts_.erase(found);
    unlock(offset);
}

bool LockFile::holds(int64_t offset) {
    std::lock_guard<std::mutex> guard(mutex_);
    return counts_.count(offset) != 0;
}

}  // namespace lodrix
