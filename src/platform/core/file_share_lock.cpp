// FileShareLock: sharing modes and byte-range locks of disk files through open-file-description locks
// on a companion lock file.
#include "platform/core/file_share_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/core/exception.h"

namespace core {

namespace {

// The sharing bytes lie far above any range that IFileLock may lock.
constexpr off_t share_base = static_cast<off_t>(FileShareLock::max_lock_offset);
constexpr off_t guard_byte = share_base;
constexpr off_t reads_byte = share_base + 1;
constexpr off_t writes_byte = share_base + 2;
constexpr off_t refuses_readers_byte = share_base + 3;
constexpr off_t refuses_writers_byte = share_base + 4;
constexpr off_t open_byte = share_base + 5;

std::string lock_folder() {
    static const std::string folder = [] {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
        if (ec) dir = "/tmp";
        dir /= "korvane-locks";
        // Shared by every user of the machine, like the temporary folder itself.
        if (::mkdir(dir.c_str(), 01777) == 0) ::chmod(dir.c_str(), 01777);
        return dir.string();
    }();
    return folder;
}

std::string companion_path(dev_t dev, ino_t ino) {
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.lck", static_cast<unsigned long long>(dev),
                  static_cast<unsigned long long>(ino));
    return lock_folder() + name;
}

int set_lock(int fd, int command, short type, off_t start, off_t length) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int rc;
    do {
        rc = ::fcntl(fd, command, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Whether an open other than `fd`'s holds a lock on any byte of the range.
bool held_by_other(int fd, off_t start, off_t length) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // when unsure, assume in use
    return lock.l_type != F_UNLCK;
}

bool same_file(int fd, const std::string& path) {
    struct stat open = {}, named = {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

FileShareLock::~FileShareLock() { release(); }

bool FileShareLock::acquire(dev_t dev, ino_t ino, const Access& access, const wstring& urlText) {
    assert(fd_ < 0);
    std::string path = companion_path(dev, ino);
    int fd = -1;
    for (;;) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) throw FileException(8, urlText);
        ::fchmod(fd, 0666);  // other users' opens of the same file must reach it too
        if (set_lock(fd, F_OFD_SETLKW, F_WRLCK, guard_byte, 1) != 0) {
            ::close(fd);
            throw FileException(8, urlText);
        }
        // A releaser may have removed the companion between our open and our guard: start over.
        if (same_file(fd, path)) break;
        ::close(fd);
    }

    bool conflict = (access.read && held_by_other(fd, refuses_readers_byte, 1)) ||
                    (access.write && held_by_other(fd, refuses_writers_byte, 1)) ||
                    (!access.shareRead && held_by_other(fd, reads_byte, 1)) ||
                    (!access.shareWrite && held_by_other(fd, writes_byte, 1));
    bool ok = !conflict;
    auto take = [&](bool wanted, off_t byte) {
        if (ok && wanted) ok = set_lock(fd, F_OFD_SETLK, F_RDLCK, byte, 1) == 0;
    };
    take(true, open_byte);
    take(access.read, reads_byte);
    take(access.write, writes_byte);
    take(!access.shareRead, refuses_readers_byte);
    take(!access.shareWrite, refuses_writers_byte);
    if (!ok) {
        ::close(fd);  // drops the guard and whatever was taken
        return false;
    }
    set_lock(fd, F_OFD_SETLK, F_UNLCK, guard_byte, 1);
    fd_ = fd;
    path_ = std::move(path);
    return true;
}

void FileShareLock::release() {
    if (fd_ < 0) return;
    int fd = std::exchange(fd_, -1);
    if (set_lock(fd, F_OFD_SETLKW, F_WRLCK, guard_byte, 1) == 0) {
        set_lock(fd, F_OFD_SETLK, F_UNLCK, 0, guard_byte);
        set_lock(fd, F_OFD_SETLK, F_UNLCK, guard_byte + 1, 0);
        // Nobody else holds anything: the companion can go. Openers that already opened it find
        // it gone once they get the guard, and start over with a new one.
        if (!held_by_other(fd, 0, 0) && same_file(fd, path_)) ::unlink(path_.c_str());
    }
    ::close(fd);
    path_.clear();
}

bool FileShareLock::tryLock(uint64_t offset, uint64_t length) {
    assert(fd_ >= 0);
    if (length == 0) length = 1;
    if (offset >= max_lock_offset || length > max_lock_offset - offset) return false;
    return set_lock(fd_, F_OFD_SETLK, F_WRLCK, static_cast<off_t>(offset),
                    static_cast<off_t>(length)) == 0;
}

void FileShareLock::unlock(uint64_t offset, uint64_t length) {
    assert(fd_ >= 0);
    if (length == 0) length = 1;
    if (offset >= max_lock_offset || length > max_lock_offset - offset) return;
    set_lock(fd_, F_OFD_SETLK, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length));
}

bool FileShareLock::inUse(dev_t dev, ino_t ino) {
    std::string path = companion_path(dev, ino);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool used = held_by_other(fd, open_byte, 1);
    ::close(fd);
    return used;
}

bool FileShareLock::inUse(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return inUse(st.st_dev, st.st_ino);
}

}  // namespace core
