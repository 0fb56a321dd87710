// DiskFile: an IFile over a POSIX file descriptor, with sharing and byte-range locks held through
// FileShareLock for as long as the object lives.
#include "platform/core/disk_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/file_share_lock.h"
#include "platform/core/file_system.h"
#include "platform/core/messages.h"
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
        if (n == 0) errno = ENOSPC;  // nothing taken: no room left
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class DiskFile final : public Implements<IFile, IFileLock, IDiskFileInfo> {
public:
    ~DiskFile() override {
        // Given to the file's other opens of this process first (closing it would drop their
        // record locks), then closed with the last of them.
        FileShareLock::closeDescriptor(fd_);
        lock_.release();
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

    URL url() override { return url_; }

    // Whether this open holds the file that `named` describes.
    bool isFile(const struct stat& named) {
        std::lock_guard guard(mutex_);
        struct stat own = {};
        return ::fstat(fd_, &own) == 0 && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
    }
    // Whether an open other than this one refuses to share writing its file.
    bool othersRefuseWriters() {
        std::lock_guard guard(mutex_);
        return lock_.othersRefuseWriters();
    }

    int openMode() override { return mode_; }

    bool isCurrent() override {
        std::lock_guard guard(mutex_);
        struct stat own = {}, named = {};
        // A file that cannot be looked at, or a path that cannot be (a loop of links, a folder
        // that may not be searched), is never taken as current: the caller opens the path again
        // and meets the error there. Only a path that names nothing is worked on as it was.
        if (::fstat(fd_, &own) != 0) return false;
        if (::stat(url_.nativePath().c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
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
        if (!write_fully(fd_, buffer, count)) throw FileException::writeFailure(errno, url_.text());
    }

    void flush() override {
        std::lock_guard guard(mutex_);
        if (canWrite_ && ::fsync(fd_) != 0 && errno != EINVAL) throw FileException::writeFailure(errno, url_.text());
    }

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard guard(mutex_);
        int whence;
        switch (origin) {
            case seek_begin: whence = SEEK_SET; break;
            case seek_current: whence = SEEK_CUR; break;
            case seek_end: whence = SEEK_END; break;
            default:
                whence = SEEK_CUR;
                offset = 0;
                break;
        }
        off_t target = ::lseek(fd_, static_cast<off_t>(offset), whence);
        // Before the start: stay at the start, as the memory file does. Any other failure (an
        // I/O error, a file that has no positions) fails the call: position 0 is no answer to it.
        if (target < 0 && errno == EINVAL) target = ::lseek(fd_, 0, SEEK_SET);
        if (target < 0) throw FileException(8, url_.text());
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
        if (!lock_.tryLock(range_start(offset, offsetHigh), length)) throw FileException(6, url_.text());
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
    static uint64_t range_start(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

    std::mutex mutex_;
    int fd_ = -1;
    int mode_ = 0;
    URL url_;
    bool canRead_ = false;
    bool canWrite_ = false;
    FileShareLock lock_;
};

// An IFile that writes through a descriptor in order (a named pipe, a device, standard output, or
// a replacement's image): its position is the count of bytes written, and a seek asks for no
// other position. It reads nothing and closes the descriptor at its end when it owns it.
class StreamWriter final : public Implements<IFile> {
public:
    StreamWriter(int fd, URL url, bool owned) : fd_(fd), url_(std::move(url)), owned_(owned) {}
    ~StreamWriter() override {
        if (owned_) ::close(fd_);
    }

    URL url() override { return url_; }
    uint32_t read(void*, uint32_t) override { throw FileException(4, url_.text()); }

    void write(const void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (!write_fully(fd_, buffer, count)) throw FileException::writeFailure(errno, url_.text());
        written_ += count;
    }

    void flush() override {
        std::lock_guard guard(mutex_);
        // A pipe or a terminal has nothing to flush to a disk.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            throw FileException::writeFailure(errno, url_.text());
    }

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard guard(mutex_);
        const bool here = (origin == seek_current && offset == 0) ||
                          ((origin == seek_begin || origin == seek_end) && offset == static_cast<int64_t>(written_));
        if (!here) throw FileException(8, url_.text());
        return written_;
    }

    void setEndOfFile() override {}

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    std::mutex mutex_;
    int fd_;
    URL url_;
    bool owned_;
    uint64_t written_ = 0;
};

// Opens the disk file at the native `path` as open_disk_file does, named by `url` (the file a new
// image becomes once it is renamed over the path `url` names).
InterfacePtr<IFile> open_disk_file_at(const std::string& path, const URL& url, int mode);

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

// The names beside a disk file that its next images are written under before one is renamed over
// it: "<name>.k5w~" and a random part, each made exclusively by one writer.
std::string replacement_prefix(const std::string& path) { return path + ".k5w~"; }

std::string new_replacement_name(const std::string& path) {
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<uint64_t> counter{0};
        random = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(::time(nullptr)) ^ ++counter;
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = replacement_prefix(path);
    for (int i = 0; i < 12; ++i, random >>= 4) name += digits[random & 15];
    return name;
}

// The lock file that serialises the writers replacing one file.
std::string replacement_lock_path(const std::string& path) { return path + ".k5w.lck"; }

std::string folder_of(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Removes the images that writers killed before their rename left beside the file. Only while the
// writers' lock of the file is held: no live writer has an image there then.
void remove_left_images(const std::string& path) {
    const std::string prefix = replacement_prefix(path);
    const size_t cut = prefix.find_last_of('/');
    const std::string namePrefix = cut == std::string::npos ? prefix : prefix.substr(cut + 1);
    const std::string folder = folder_of(path);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, namePrefix.c_str(), namePrefix.size()) == 0)
            left.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : left) ::unlink(name.c_str());
}

// Opens the lock file at `lockPath` for an flock: for writing where the process may (made when
// `create`, writable for the group and others as the umask allows), else for reading, which an
// flock needs no more than (a lock file another account made). `made` tells whether this open
// made the file. -1 with errno on failure.
int open_lock_file(const std::string& lockPath, bool create, bool& made) {
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    made = false;
    int fd;
    for (;;) {
        do {
            fd = ::open(lockPath.c_str(), common | O_RDWR | (create ? O_CREAT | O_EXCL : 0), 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            made = create;
            if (made) share_with_folder(fd, lockPath);
            return fd;
        }
        if (!create || errno != EEXIST) break;
        // There already: opened as it is, or made again when its holder removed it meanwhile.
        do {
            fd = ::open(lockPath.c_str(), common | O_RDWR);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ENOENT) break;
    }
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
    const int denied = errno;
    do {
        fd = ::open(lockPath.c_str(), common | O_RDONLY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) errno = denied;  // none to open, and none may be made
    return fd;
}

// The answer of take_lock_file.
enum class LockTaken { held, busy, absent };

// Takes an flock of the lock file at `lockPath` without waiting: a writer (`exclusive`) makes the
// file, a reader takes it where it exists. The file is the one at the path when the flock is
// held (a holder that let go removed the one it held). `found` tells whether the file held was
// there before this call made it. Failures raise FileException naming the lock file.
LockTaken take_lock_file(const std::string& lockPath, bool exclusive, int& out, bool* found = nullptr) {
    const URL lockURL = URL::fromNativePath(lockPath);
    for (;;) {
        bool made = false;
        int fd = open_lock_file(lockPath, exclusive, made);
        if (fd < 0) {
            const int error = errno;
            // No lock file: no writer holds the path; one a reader may not even read was made by
            // no writer that shares the file with it.
            if (!exclusive && (error == ENOENT || error == EACCES || error == EPERM)) return LockTaken::absent;
            throw FileException(file_error_code(error, lockPath), lockURL.text());
        }
        if (!try_flock(fd, exclusive ? LOCK_EX : LOCK_SH, lockURL)) return LockTaken::busy;
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            out = fd;
            if (found != nullptr) *found = !made;
            return LockTaken::held;
        }
        ::close(fd);
        if (!exclusive && ::access(lockPath.c_str(), F_OK) != 0) return LockTaken::absent;
    }
}

// Lets go of a lock file taken exclusive: removed while still held (nobody else holds this file;
// one that this process may not remove stays for the next holder).
void drop_lock_file(const std::string& lockPath, int fd) {
    ::unlink(lockPath.c_str());
    ::close(fd);
}

// How long a writer waits for another writer of the same file.
constexpr auto replace_patience = std::chrono::seconds(10);

// The writers' lock of one file: held by one replace_whole at a time, in this process and others.
class ReplacementTurn {
public:
    ReplacementTurn(const std::string& file, const URL& url) : lockPath_(replacement_lock_path(file)) {
        const auto deadline = std::chrono::steady_clock::now() + replace_patience;
        auto pause = std::chrono::microseconds(200);
        while (take_lock_file(lockPath_, true, fd_, &found_) != LockTaken::held) {
            if (pause.count() == 200) reach_step("replace_whole.waiting");
            // Another writer kept the file past the wait: the file is in use.
            if (std::chrono::steady_clock::now() >= deadline) throw FileException(5, url.text());
            std::this_thread::sleep_for(pause);
            pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
        }
    }
    // Takes the lock only when nobody holds it; held() tells.
    explicit ReplacementTurn(const std::string& file) : lockPath_(replacement_lock_path(file)) {
        try {
            if (take_lock_file(lockPath_, true, fd_, &found_) != LockTaken::held) fd_ = -1;
        } catch (const FileException&) {
            fd_ = -1;
        }
    }
    ~ReplacementTurn() {
        if (fd_ < 0) return;
        if (keepLockFile_) ::close(fd_);
        else drop_lock_file(lockPath_, fd_);
    }
    ReplacementTurn(const ReplacementTurn&) = delete;
    ReplacementTurn& operator=(const ReplacementTurn&) = delete;
    bool held() const { return fd_ >= 0; }
    // Whether a writer may have left an image beside the file: every writer makes its image only
    // while it holds the lock file and removes the lock file only when no image of its own is
    // left, so a lock file that was there before this turn made it is the one sign of a writer
    // killed with its image (or of a writer that could not remove its image). Without that sign
    // the folder is not read, which in a folder of many files (the temporary folder) took longer
    // than the write.
    bool imagesMayBeLeft() const { return held() && found_; }
    // The lock file stays when this turn lets go: its own image could not be removed.
    void keepLockFile() { keepLockFile_ = true; }

private:
    std::string lockPath_;
    int fd_ = -1;
    bool found_ = false;
    bool keepLockFile_ = false;
};

// Whether an open other than `own` (an open of this process that replaces its own file) holds
// the file at `file` without sharing writing: the sharing that an open for writing meets.
bool writers_refused(const std::string& file, IFile* own) {
    if (own != nullptr) {
        if (auto* disk = dynamic_cast<DiskFile*>(own)) {
            struct stat named = {};
            if (::stat(file.c_str(), &named) == 0 && disk->isFile(named)) return disk->othersRefuseWriters();
        }
    }
    return FileShareLock::refusesWriters(file);
}

// Carries the extended attributes of the file at `from` (its ACLs among them) to the open `to`.
// False when one could not be carried; the security labels that the system gives a new file
// itself are left to it.
bool carry_attributes(const std::string& from, int to) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENODATA;
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(static_cast<size_t>(length) + 1);
        length = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0) return false;
        if (::fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0 &&
            std::strncmp(name, "security.", 9) != 0)
            return false;
    }
    return true;
}

}  // namespace

namespace {

// replace_whole; with `reopened`, the new file is opened in the mode of `own` (a disk file of this
// process), named as `own` is, before it is renamed over the path.
void replace_whole_and_open(const std::string& path, const URL& url, const std::function<bool(int)>& writeImage,
                            IFile* own, InterfacePtr<IFile>* reopened,
                            const std::function<void(const std::string&)>& admit = {}) {
    const std::string file = link_target(path, url);
    if (admit) admit(file);
    // One writer of the file at a time: each answer tells whether its own image is the file.
    ReplacementTurn turn(file, url);
    struct stat st = {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // Only a path that names nothing is a new file: any other failure (an I/O error, a folder that
    // may not be searched) would skip the checks below and lose the file's mode and attributes.
    if (!exists && errno != ENOENT) throw FileException(file_error_code(errno, file), url.text());
    if (exists && S_ISDIR(st.st_mode)) throw FileException(4, url.text());
    // A named pipe, a device or a socket is no file that a new one may stand in for.
    if (exists && !S_ISREG(st.st_mode)) {
        wstring text = format_message(580, {url.text()});
        if (text.empty())
            text = url.text() + u" is not a regular file (a named pipe, a device or a socket): it is not replaced";
        throw Exception(std::move(text));
    }
    // Another name of the file would keep the old content, and a write in place is not safe.
    if (exists && st.st_nlink > 1)
        throw Exception(u"the file has other hard links and cannot be replaced whole: " + url.text());
    // A file that the writer may not write (a read-only file, another account's file in a folder
    // the writer may write) is not replaced either: the access an open for writing meets.
    if (exists && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileException(file_error_code(errno, file), url.text());
    // A file that another open holds without sharing writing is not replaced under it: the
    // sharing an open for writing meets.
    if (exists && writers_refused(file, own)) throw FileException(5, url.text());
    if (turn.imagesMayBeLeft()) remove_left_images(file);
    // A new file of its own, made exclusively: whatever lies under another name is never written
    // through, be it a link to another file.
    std::string next;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        next = new_replacement_name(file);
        do {
            fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, exists ? 0600 : 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) throw FileException(4, url.text());
        throw FileException(file_error_code(errno, next), url.text());
    }
    // An image that is not renamed into place goes; one that cannot be removed keeps the lock file
    // as the sign that the next writer looks for.
    auto dropImage = [&] {
        if (::unlink(next.c_str()) != 0 && errno != ENOENT) turn.keepLockFile();
    };
    bool written = true;
    int failure = 0;  // the errno of the step that failed
    if (exists) {
        // The owner and the group where the writer may give them (else the group alone, else
        // neither); the mode after them, since a change of owner clears the set-id bits; the
        // extended attributes last, since an access list sets the mode's bits of its own. A new
        // file keeps the mode the umask gave it.
        const bool owned =
            ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
        (void)owned;
        written = (::fchmod(fd, st.st_mode & 07777) == 0 || errno == EPERM) && carry_attributes(file, fd);
        if (!written) failure = errno;
    }
    try {
        written = written && writeImage(fd) && ::fsync(fd) == 0;
        if (!written && failure == 0) failure = errno;
    } catch (...) {
        // A source that failed part way (a copy's reader): the image goes with the descriptor.
        ::close(fd);
        dropImage();
        throw;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written) reach_step("replace_whole.written");
    InterfacePtr<IFile> held;
    if (written && reopened != nullptr) {
        // Held with the sharing of the open it stands in for before it is at the path: no other
        // open gets in between the rename and the holder's next open.
        auto* disk = dynamic_cast<DiskFile*>(own);
        try {
            held = open_disk_file_at(next, disk->url(), disk->openMode() & ~open_create);
        } catch (const FileException&) {
            written = false;
        }
    }
    // The sharing is tested again at the rename: an open made during the write, which refuses
    // writers, keeps the file it opened.
    bool refused = false;
    try {
        refused = written && writers_refused(file, own);
    } catch (...) {
        held = nullptr;
        dropImage();
        throw;
    }
    if (refused) {
        held = nullptr;
        dropImage();
        throw FileException(5, url.text());
    }
    if (written && ::rename(next.c_str(), file.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        held = nullptr;
        dropImage();
        throw FileException::writeFailure(failure, url.text());
    }
    reach_step("replace_whole.renamed");
    flush_folder(file);
    if (reopened != nullptr) *reopened = std::move(held);
}

}  // namespace

void flush_folder(const std::string& path) {
    int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool replace_whole(const std::string& path, const URL& url, const std::vector<uint8_t>& bytes, IFile* own) {
    replace_whole_and_open(
        path, url, [&](int fd) { return write_fully(fd, bytes.data(), bytes.size()); }, own, nullptr);
    return true;
}

InterfacePtr<IFile> replace_whole_and_reopen(const std::string& path, const URL& url, const std::vector<uint8_t>& bytes,
                                             IFile* own) {
    InterfacePtr<IFile> reopened;
    replace_whole_and_open(
        path, url, [&](int fd) { return write_fully(fd, bytes.data(), bytes.size()); },
        dynamic_cast<DiskFile*>(own) != nullptr ? own : nullptr,
        dynamic_cast<DiskFile*>(own) != nullptr ? &reopened : nullptr);
    return reopened;
}

void replace_whole_by(const std::string& path, const URL& url, const std::function<void(IFile*)>& write,
                      const std::function<void(const std::string& file)>& admit) {
    replace_whole_and_open(
        path, url,
        [&](int fd) {
            InterfacePtr<IFile> image(static_cast<IFile*>(new StreamWriter(fd, url, false)));
            write(image.get());
            return true;
        },
        nullptr, nullptr, admit);
}

InterfacePtr<IFile> open_stream_writer(int fd, const URL& url, bool owned) {
    return InterfacePtr<IFile>(static_cast<IFile*>(new StreamWriter(fd, url, owned)));
}

InterfacePtr<IFile> open_stream_at(const std::string& path, const URL& url, const std::function<void(int fd)>& admit) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return nullptr;
        throw FileException(file_error_code(errno, path), url.text());
    }
    if (S_ISDIR(st.st_mode)) throw FileException(4, url.text());
    if (S_ISREG(st.st_mode)) return nullptr;
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileException(file_error_code(errno, path), url.text());
    // The path was given a regular file meanwhile: that one is replaced whole, not written here.
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (S_ISREG(st.st_mode)) return nullptr;
        throw FileException(S_ISDIR(st.st_mode) ? 4 : file_error_code(error, path), url.text());
    }
    if (admit) {
        try {
            admit(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    return open_stream_writer(fd, url, true);
}

bool has_other_hard_links(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool copy_whole(IFile* source, const std::string& path, const URL& url) {
    struct stat st = {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
    } else if (errno != ENOENT) {
        throw FileException(file_error_code(errno, path), url.text());
    }
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return false;
    } else if (errno != ENOENT) {
        throw FileException(file_error_code(errno, path), url.text());
    }
    // The destination is never replaced under an open of it, whatever that open shares.
    if (FileShareLock::inUse(path)) throw FileException(5, url.text());
    replace_whole_and_open(
        path, url,
        [&](int fd) {
            std::vector<uint8_t> buffer(64 * 1024);
            for (bool first = true;; first = false) {
                const uint32_t got = source->read(buffer.data(), static_cast<uint32_t>(buffer.size()));
                if (got == 0) return true;
                if (!first) reach_step("file.write.part");
                if (!write_fully(fd, buffer.data(), got)) return false;
            }
        },
        nullptr, nullptr);
    return true;
}

void remove_replacement(const std::string& path) {
    try {
        const std::string file = link_target(path, URL::fromNativePath(path));
        ReplacementTurn turn(file);
        if (turn.imagesMayBeLeft()) remove_left_images(file);
    } catch (const FileException&) {
    }
}

PathLock::~PathLock() { release(); }

bool PathLock::tryAcquire(const std::string& path, bool exclusive, const URL& url) {
    // Beside the file the path names: every name of one file (a symbolic link) has one lock.
    const std::string lockPath = link_target(path, url) + ".lck";
    if (fd_ >= 0 && lockPath == lockPath_ && exclusive == exclusive_) return true;
    release();
    int fd = -1;
    switch (take_lock_file(lockPath, exclusive, fd)) {
        case LockTaken::busy: return false;
        case LockTaken::absent: return true;
        case LockTaken::held: break;
    }
    fd_ = fd;
    exclusive_ = exclusive;
    lockPath_ = lockPath;
    return true;
}

const std::string& PathLock::lockPath() const { return lockPath_; }

std::string PathLock::lockPathOf(const std::string& path) {
    return link_target(path, URL::fromNativePath(path)) + ".lck";
}

void PathLock::release() {
    if (fd_ < 0) return;
    if (exclusive_) {
        drop_lock_file(lockPath_, std::exchange(fd_, -1));
    } else {
        ::close(std::exchange(fd_, -1));
    }
    lockPath_.clear();
}

namespace {

// The owner and group of the folder given to the file where the maker may; false when the folder
// cannot be looked at.
bool take_folder_owner(int fd, const std::string& path, struct stat& folder) {
    if (::stat(folder_of(path).c_str(), &folder) != 0) return false;
    if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
        const int ignored = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
        (void)ignored;
    }
    return true;
}

}  // namespace

void share_with_folder(int fd, const std::string& path) {
    struct stat folder = {};
    if (!take_folder_owner(fd, path, folder)) return;
    const int ignored = ::fchmod(fd, 0600 | (folder.st_mode & 0066));
    (void)ignored;
}

namespace {

// A new empty file at the native `path`, owner only (-1 when there is one or it cannot be made).
int make_new_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

void make_shared_file(const std::string& path) {
    const int fd = make_new_file(path);
    if (fd < 0) return;
    share_with_folder(fd, path);
    ::close(fd);
}

void give_to_folder_owner(int fd, const std::string& path) {
    struct stat folder = {};
    take_folder_owner(fd, path, folder);
}

namespace {

mode_t bits_of(const std::string& model) {
    struct stat st = {};
    if (::stat(model.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0600;
    return (st.st_mode & 0666) | 0600;
}

}  // namespace

void make_file_like(const std::string& path, const std::string& model) {
    const mode_t bits = bits_of(model);
    const int fd = make_new_file(path);
    if (fd < 0) return;
    give_to_folder_owner(fd, path);
    const int ignored = ::fchmod(fd, bits);
    (void)ignored;
    ::close(fd);
}

void take_bits_of(const std::string& path, const std::string& model) {
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int ignored = ::chmod(path.c_str(), bits_of(model));
    (void)ignored;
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

InterfacePtr<IFile> open_disk_file(const URL& url, int mode) { return open_disk_file_at(url.nativePath(), url, mode); }

namespace {

InterfacePtr<IFile> open_disk_file_at(const std::string& path, const URL& url, int mode) {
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
    // A descriptor of the file that a closed open of this process left kept is taken again.
    int fd = FileShareLock::takeKeptDescriptor(path, flags & O_ACCMODE);
    while (fd < 0) {
        fd = ::open(path.c_str(), flags, 0666);
        if (fd >= 0 || errno != EINTR) break;
    }
    if (fd < 0) throw FileException(file_error_code(errno, path), url.text());

    struct stat st = {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int code = S_ISDIR(st.st_mode) ? 4 : 8;
        ::close(fd);
        throw FileException(code, url.text());
    }

    auto* object = new DiskFile();
    InterfacePtr<IFile> result(static_cast<IFile*>(object));
    bool shared = false;
    try {
        shared = object->shareLock().acquire(fd, access, url.text());
    } catch (const FileException&) {
        FileShareLock::closeDescriptor(fd);
        throw;
    }
    if (!shared) {
        // A refused open of a file that this process holds (the engine's data file) keeps its
        // descriptor: closing it would drop the holder's record locks.
        FileShareLock::closeDescriptor(fd);
        throw FileException(5, url.text());
    }
    object->init(fd, url, mode, access.read, access.write);
    return result;
}

}  // namespace

}  // namespace core
