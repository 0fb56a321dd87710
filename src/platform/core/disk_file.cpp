// DiskFile: an IFile over a POSIX file descriptor, with sharing and byte-range locks held through
// FileShareLock for as long as the object lives.
#include "platform/core/disk_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/file_share_lock.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"
#include "platform/core/step_points.h"

namespace core {

namespace {

// Writes all the bytes, in parts of at most 64 KB with the step "file.write.part" between two
// parts (a test host kills a writer there, inside a large write); false on a failure or a short
// disk.
bool write_fully(int fd, const void* data, size_t size) {
    constexpr size_t part = 64 * 1024;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        if (done > 0 && done % part == 0) reach_step("file.write.part");
        size_t wanted = std::min(size - done, part - done % part);
        ssize_t n = ::write(fd, bytes + done, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class DiskFile final : public Implements<IFile, IFileLock, IDiskFileInfo> {
public:
    ~DiskFile() override {
        lock_.release();
        if (fd_ >= 0) ::close(fd_);
    }

    // Takes over the descriptor; the share lock must already be held.
    void init(int fd, URL url, int mode, bool canRead, bool canWrite) {
        fd_ = fd;
        mode_ = mode;
        url_ = std::move(url);
        canRead_ = canRead;
        canWrite_ = canWrite;
    }
    FileShareLock& shareLock() { return lock_; }

    void getURL(URL& out) override { out = url_; }

    int openMode() override { return mode_; }

    bool isCurrent() override {
        std::lock_guard guard(mutex_);
        struct stat own = {}, named = {};
        if (::fstat(fd_, &own) != 0) return true;
        if (::stat(url_.nativePath().c_str(), &named) != 0) return true;
        return own.st_dev == named.st_dev && own.st_ino == named.st_ino;
    }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (!canRead_) throw FileException(4, url_.text());
        auto* bytes = static_cast<char*>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::read(fd_, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw FileException(8, url_.text());
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        return done;
    }

    void write(const void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (!canWrite_) throw FileException(4, url_.text());
        // A short disk or a failing device must not pass as a completed write.
        if (!write_fully(fd_, buffer, count)) throw FileException(8, url_.text());
    }

    void flush() override {
        std::lock_guard guard(mutex_);
        if (canWrite_ && ::fsync(fd_) != 0 && errno != EINVAL) throw FileException(8, url_.text());
    }

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard guard(mutex_);
        off_t here = ::lseek(fd_, 0, SEEK_CUR);
        int whence;
        switch (origin) {
            case seek_begin: whence = SEEK_SET; break;
            case seek_current: whence = SEEK_CUR; break;
            case seek_end: whence = SEEK_END; break;
            default: return static_cast<uint64_t>(here);
        }
        off_t target = ::lseek(fd_, static_cast<off_t>(offset), whence);
        // Before the start: stay at the start, as the memory file does.
        if (target < 0) target = ::lseek(fd_, 0, SEEK_SET);
        return static_cast<uint64_t>(target);
    }

    void setEndOfFile() override {
        std::lock_guard guard(mutex_);
        if (!canWrite_) throw FileException(4, url_.text());
        off_t here = ::lseek(fd_, 0, SEEK_CUR);
        if (here < 0 || ::ftruncate(fd_, here) != 0) throw FileException(8, url_.text());
    }

    void lock(uint32_t offset, uint32_t offsetHigh, uint32_t length) override {
        std::lock_guard guard(mutex_);
        if (!lock_.tryLock(range_start(offset, offsetHigh), length))
            throw FileException(6, url_.text());
    }

    void unlock(uint32_t offset, uint32_t offsetHigh, uint32_t length) override {
        std::lock_guard guard(mutex_);
        lock_.unlock(range_start(offset, offsetHigh), length);
    }

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    static uint64_t range_start(uint32_t low, uint32_t high) {
        return (static_cast<uint64_t>(high) << 32) | low;
    }

    std::mutex mutex_;
    int fd_ = -1;
    int mode_ = 0;
    URL url_;
    bool canRead_ = false;
    bool canWrite_ = false;
    FileShareLock lock_;
};

bool folder_exists(const std::string& path) {
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return true;  // the current folder
    std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
    struct stat st = {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes an flock (LOCK_EX or LOCK_SH) without waiting; false while another holder keeps it. On
// failure the descriptor is closed: FileException 8 naming `url` for an error.
bool try_flock(int fd, int operation, const URL& url) {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    throw FileException(8, url.text());
}

// The file a path names once its symbolic links are followed: the path itself when it is no link.
std::string link_target(const std::string& path, const URL& url) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n < 0) return current;
        if (static_cast<size_t>(n) >= sizeof buffer) throw FileException(8, url.text());
        std::string target(buffer, static_cast<size_t>(n));
        if (target.front() != '/') {
            size_t cut = current.find_last_of('/');
            if (cut != std::string::npos) target = current.substr(0, cut + 1) + target;
        }
        current = std::move(target);
    }
    throw FileException(4, url.text());  // a loop of links
}

// The name beside a disk file that its next image is written under before it is renamed over it.
std::string replacement_path(const std::string& path) { return path + ".k5w~"; }

void flush_folder(const std::string& path) {
    size_t cut = path.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : path.substr(0, cut);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool replace_whole(const std::string& path, const URL& url, const std::vector<uint8_t>& bytes) {
    const std::string file = link_target(path, url);
    struct stat st = {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // Another name of the file would keep the old content, and a write in place is not safe.
    if (exists && S_ISREG(st.st_mode) && st.st_nlink > 1)
        throw Exception(u"the file has other hard links and cannot be replaced whole: " + url.text());
    const std::string next = replacement_path(file);
    // A new file of its own: whatever a killed writer (or anyone) left under the name is never
    // written through, be it a link to another file.
    ::unlink(next.c_str());
    int fd;
    do {
        fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) throw FileException(4, url.text());
        throw FileException(file_error_code(errno, next), url.text());
    }
    if (exists) {
        // The owner and the group where the writer may give them (else the group alone, else
        // neither); the mode after them, since a change of owner clears the set-id bits.
        const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
        (void)owned;
    }
    bool written = ::fchmod(fd, exists ? st.st_mode & 07777 : static_cast<mode_t>(0666)) == 0 || errno == EPERM;
    written = written && write_fully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written) reach_step("replace_whole.written");
    if (!written || ::rename(next.c_str(), file.c_str()) != 0) {
        ::unlink(next.c_str());
        throw FileException(8, url.text());
    }
    reach_step("replace_whole.renamed");
    flush_folder(file);
    return true;
}

void remove_replacement(const std::string& path) {
    try {
        ::unlink(replacement_path(link_target(path, URL::fromNativePath(path))).c_str());
    } catch (const FileException&) {
    }
}

PathLock::~PathLock() { release(); }

bool PathLock::tryAcquire(const std::string& path, bool exclusive, const URL& url) {
    const std::string lockPath = path + ".lck";
    if (fd_ >= 0 && lockPath == lockPath_ && exclusive == exclusive_) return true;
    release();
    for (;;) {
        int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (exclusive ? O_RDWR | O_CREAT : O_RDONLY);
        int fd;
        do {
            fd = ::open(lockPath.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // No lock file: no writer holds the path.
            if (!exclusive && errno == ENOENT) return true;
            if (errno == EACCES || errno == EPERM || errno == EROFS) {
                if (!exclusive) return true;  // a lock file no writer could have made for us to see
                throw FileException(4, url.text());
            }
            throw FileException(file_error_code(errno, lockPath), url.text());
        }
        if (!try_flock(fd, exclusive ? LOCK_EX : LOCK_SH, url)) return false;
        // A writer that let go removed the file it held: the lock is the file now at the path.
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            exclusive_ = exclusive;
            lockPath_ = lockPath;
            return true;
        }
        ::close(fd);
        if (!exclusive && ::access(lockPath.c_str(), F_OK) != 0) return true;
    }
}

void PathLock::release() {
    if (fd_ < 0) return;
    if (exclusive_) ::unlink(lockPath_.c_str());  // still held: nobody else holds this file
    ::close(std::exchange(fd_, -1));
    lockPath_.clear();
}

int file_error_code(int error, const std::string& path) {
    switch (error) {
        case ENOENT: return folder_exists(path) ? 1 : 2;
        case ENOTDIR:
        case ENAMETOOLONG: return 2;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ELOOP: return 4;
        case EEXIST:
        case ENOTEMPTY: return 7;
        default: return 8;
    }
}

FolderLock::FolderLock() = default;
FolderLock::~FolderLock() { release(); }

bool FolderLock::held() const { return fd_ >= 0; }

bool FolderLock::tryAcquire(const URL& folder) {
    if (fd_ >= 0) return true;
    std::string path = folder.nativePath();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) throw FileException(3, folder.text());
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileException(file_error_code(errno, path), folder.text());
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileException(4, folder.text());
    }
    if (!try_flock(fd, LOCK_EX, folder)) return false;
    fd_ = fd;
    return true;
}

void FolderLock::release() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

InterfacePtr<IFile> open_disk_file(const URL& url, int mode) {
    std::string path = url.nativePath();
    if (path.empty()) throw FileException(3, url.text());

    FileShareLock::Access access;
    access.read = (mode & open_read) != 0;
    access.write = (mode & open_write) != 0;
    access.shareRead = (mode & open_share_read) != 0;
    access.shareWrite = (mode & open_share_write) != 0;
    // A write-only open makes its file, as the callers that write new files expect.
    bool create = (mode & open_create) != 0 || (access.write && !access.read);

    int flags = O_CLOEXEC | (create ? O_CREAT : 0);
    if (access.read && access.write) {
        flags |= O_RDWR;
    } else if (access.write) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileException(file_error_code(errno, path), url.text());

    struct stat st = {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int code = S_ISDIR(st.st_mode) ? 4 : 8;
        ::close(fd);
        throw FileException(code, url.text());
    }

    auto* object = new DiskFile();
    InterfacePtr<IFile> result(static_cast<IFile*>(object));
    if (!object->shareLock().acquire(fd, access, url.text())) {
        ::close(fd);
        throw FileException(5, url.text());
    }
    object->init(fd, url, mode, access.read, access.write);
    return result;
}

}  // namespace core
