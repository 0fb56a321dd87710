// FileShareLock: sharing modes and byte-range locks of disk files through open-file-description locks
// on the file itself.
#include "platform/core/file_share_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/url.h"

namespace core {

namespace {

// The sharing bytes lie at the top of the offsets, far above any content and any range that
// IFileLock or another lock user of the file (a database engine's record locks) may lock.
constexpr off_t share_base = std::numeric_limits<off_t>::max() - 15;
constexpr off_t reads_byte = share_base + 1;
constexpr off_t writes_byte = share_base + 2;
constexpr off_t refuses_readers_byte = share_base + 3;
constexpr off_t refuses_writers_byte = share_base + 4;
constexpr off_t open_byte = share_base + 5;

int set_lock(int fd, short type, off_t start, off_t length) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Whether an open other than `fd`'s holds a lock on the byte.
bool held_by_other(int fd, off_t byte) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // when unsure, assume in use
    return lock.l_type != F_UNLCK;
}

int set_flock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// How long an open waits for the flock of the file: held by another open only for the moment of
// its test, but any program may flock the file (a backup or a copy tool) for as long as it likes.
constexpr auto flock_patience = std::chrono::seconds(10);

// Takes the exclusive flock of the file within the wait: 0, or -1 with errno (EWOULDBLOCK when
// another holder kept it past the wait).
int take_flock_within_patience(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + flock_patience;
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        if (set_flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

using FileKey = std::pair<uint64_t, uint64_t>;  // device, inode

// The lock descriptors of this process per file: how many opens hold or are taking the file, and
// the descriptors they gave back (no locks on them), kept open until the last open goes.
struct FileUsers {
    int count = 0;
    std::vector<std::pair<int, bool>> idle;  // descriptor, opened for writing
    std::vector<int> kept;                   // descriptors of the file's opens that have closed
};

std::mutex users_mutex;
// The table of this process, under users_mutex. A child forked without exec starts a table of its
// own: the descriptors it inherited share their locks with the parent's.
std::map<FileKey, FileUsers>& file_users() {
    static auto* users = new std::map<FileKey, FileUsers>();  // outlives every static holder
    static pid_t owner = ::getpid();
    if (owner != ::getpid()) {
        owner = ::getpid();
        users->clear();
    }
    return *users;
}

// Joins the users of the file; an idle descriptor of it when there is one (else fd -1).
std::pair<int, bool> join_users(const FileKey& key) {
    std::lock_guard guard(users_mutex);
    FileUsers& users = file_users()[key];
    ++users.count;
    if (users.idle.empty()) return {-1, false};
    auto fd = users.idle.back();
    users.idle.pop_back();
    return fd;
}

// Leaves the users of the file, giving back a descriptor without locks (or -1); the last user
// closes them all.
void leave_users(const FileKey& key, int fd, bool writable) {
    std::lock_guard guard(users_mutex);
    auto it = file_users().find(key);
    if (it == file_users().end()) {  // taken before a fork, by the parent
        if (fd >= 0) ::close(fd);
        return;
    }
    FileUsers& users = it->second;
    if (fd >= 0) users.idle.emplace_back(fd, writable);
    if (--users.count > 0) return;
    for (auto [idle, ignored] : users.idle) ::close(idle);
    for (int kept : users.kept) ::close(kept);
    file_users().erase(it);
}

bool has_users(const FileKey& key) {
    std::lock_guard guard(users_mutex);
    auto it = file_users().find(key);
    return it != file_users().end() && it->second.count > 0;
}

// A descriptor for locks on the file: for writing where this process may, else for reading.
std::pair<int, bool> open_for_locks(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return {fd, true};
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return {fd, false};
}

}  // namespace

FileShareLock::~FileShareLock() { release(); }

bool FileShareLock::acquire(int fd, const Access& access, const wstring& urlText) {
    return take("/proc/self/fd/" + std::to_string(fd), access, urlText);
}

bool FileShareLock::acquire(const std::string& path, const Access& access, const wstring& urlText) {
    return take(path, access, urlText);
}

bool FileShareLock::take(const std::string& openPath, const Access& access, const wstring& urlText) {
    assert(fd_ < 0);
    struct stat st = {};
    if (::stat(openPath.c_str(), &st) != 0) throw FileException(errno == ENOENT ? 1 : 8, urlText);
    const FileKey key{st.st_dev, st.st_ino};
    int fd = -1;  // named, not a structured binding: the lambda below captures it
    bool writable = false;
    std::tie(fd, writable) = join_users(key);
    if (fd < 0) {
        std::tie(fd, writable) = open_for_locks(openPath);
        struct stat opened = {};
        // The path was given another file since: this open no longer names the file asked for.
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            leave_users(key, -1, false);
            throw FileException(8, urlText);
        }
    }
    if (take_flock_within_patience(fd) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        leave_users(key, fd, writable);
        // Another program kept the file's flock past the wait: the file is in use.
        if (busy) return false;
        throw FileException(8, urlText);
    }
    // Own bytes first, then the test: of two conflicting opens racing with a holder that cannot
    // take the flock, at least one sees the other.
    bool ok = true;
    auto own = [&](bool wanted, off_t byte) {
        if (ok && wanted) ok = set_lock(fd, F_RDLCK, byte, 1) == 0;
    };
    own(true, open_byte);
    own(access.read, reads_byte);
    own(access.write, writes_byte);
    own(!access.shareRead, refuses_readers_byte);
    own(!access.shareWrite, refuses_writers_byte);
    bool conflict = (access.read && held_by_other(fd, refuses_readers_byte)) ||
                    (access.write && held_by_other(fd, refuses_writers_byte)) ||
                    (!access.shareRead && held_by_other(fd, reads_byte)) ||
                    (!access.shareWrite && held_by_other(fd, writes_byte));
    if (!ok || conflict) {
        set_lock(fd, F_UNLCK, 0, 0);
        set_flock(fd, LOCK_UN);
        leave_users(key, fd, writable);
        return false;
    }
    set_flock(fd, LOCK_UN);
    fd_ = fd;
    writable_ = writable;
    dev_ = key.first;
    ino_ = key.second;
    return true;
}

void FileShareLock::release() {
    if (fd_ < 0) return;
    int fd = std::exchange(fd_, -1);
    set_lock(fd, F_UNLCK, 0, 0);
    leave_users({dev_, ino_}, fd, writable_);
}

bool FileShareLock::tryLock(uint64_t offset, uint64_t length) {
    assert(fd_ >= 0);
    if (length == 0) length = 1;
    if (offset >= max_lock_offset || length > max_lock_offset - offset) return false;
    return set_lock(fd_, writable_ ? F_WRLCK : F_RDLCK, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0;
}

void FileShareLock::unlock(uint64_t offset, uint64_t length) {
    assert(fd_ >= 0);
    if (length == 0) length = 1;
    if (offset >= max_lock_offset || length > max_lock_offset - offset) return;
    set_lock(fd_, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length));
}

void FileShareLock::closeDescriptor(int fd) {
    if (fd < 0) return;
    struct stat st = {};
    if (::fstat(fd, &st) == 0) {
        std::lock_guard guard(users_mutex);
        auto it = file_users().find({st.st_dev, st.st_ino});
        if (it != file_users().end() && it->second.count > 0) {
            it->second.kept.push_back(fd);
            return;
        }
    }
    ::close(fd);
}

int FileShareLock::takeKeptDescriptor(const std::string& path, int accessMode) {
    struct stat named = {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
    int fd = -1;
    {
        std::lock_guard guard(users_mutex);
        auto it = file_users().find({named.st_dev, named.st_ino});
        if (it == file_users().end()) return -1;
        std::vector<int>& kept = it->second.kept;
        for (auto at = kept.begin(); at != kept.end(); ++at) {
            const int flags = ::fcntl(*at, F_GETFL);
            if (flags >= 0 && (flags & O_ACCMODE) == accessMode) {
                fd = *at;
                kept.erase(at);
                break;
            }
        }
    }
    if (fd < 0) return -1;
    // The path was given another file meanwhile, or the descriptor cannot be put at the start:
    // it goes back to the kept ones.
    struct stat held = {}, again = {};
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &again) != 0 || held.st_dev != again.st_dev ||
        held.st_ino != again.st_ino || ::lseek(fd, 0, SEEK_SET) != 0) {
        closeDescriptor(fd);
        return -1;
    }
    return fd;
}

namespace {

// Whether an open other than `fd`'s holds the byte, tested under the file's flock, so that an open
// taking its bytes (and dropping them again on a conflict) is never seen half-way.
bool held_by_other_settled(int fd, off_t byte) {
    if (take_flock_within_patience(fd) != 0) return true;  // when unsure, assume held
    const bool held = held_by_other(fd, byte);
    set_flock(fd, LOCK_UN);
    return held;
}

}  // namespace

bool FileShareLock::othersRefuseWriters() const { return fd_ < 0 || held_by_other_settled(fd_, refuses_writers_byte); }

namespace {

// The answer to a failing stat of the file at `path` that an open's sharing is asked of: false
// when the path names nothing; any other failure is the call's error, never "not in use".
bool none_there(const std::string& path) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    throw FileException(file_error_code(errno, path), URL::fromNativePath(path).text());
}

}  // namespace

bool FileShareLock::refusesWriters(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 && none_there(path)) return false;
    // A descriptor of the file's users in this process where it has any (given back to them, so
    // that no descriptor of a file this process holds is closed).
    const FileKey key{st.st_dev, st.st_ino};
    int fd = -1;  // named, not a structured binding: the lambda below captures it
    bool writable = false;
    std::tie(fd, writable) = join_users(key);
    if (fd < 0) {
        std::tie(fd, writable) = open_for_locks(path);
        struct stat opened = {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
            ::close(fd);
            fd = -1;
        }
    }
    // A file that cannot be opened to look at its locks is taken as refusing.
    const bool refuses = fd < 0 || held_by_other_settled(fd, refuses_writers_byte);
    leave_users(key, fd, writable);
    return refuses;
}

bool FileShareLock::inUse(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 && none_there(path)) return false;
    // An open of this process holds it: no descriptor is opened (and closed) beside its own.
    if (has_users({st.st_dev, st.st_ino})) return true;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file that is there but cannot be opened to look at its locks (no descriptor left, no
    // memory) is taken as held: a removal that went ahead would pull it from under its holders.
    if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
    bool used = held_by_other(fd, open_byte);
    ::close(fd);
    return used;
}

}  // namespace core
