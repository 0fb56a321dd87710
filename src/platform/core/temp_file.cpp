// TempFile: memory first, a private disk file under the temporary directory once the contents grow
// past the threshold or once its URL is asked for.
#include "platform/core/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

class TempFile final : public Implements<IFile, ITempFile> {
public:
    ~TempFile() override {
        if (fd_ < 0) return;
        ::close(fd_);
        if (named_ && !urlGiven_) ::unlink(path_.c_str());
    }

    // The file operation that any holder may ask, for a message among others: it names the disk
    // file only when the file has a name there already (its URL was given); it never gives the file
    // a name or hands it over, which would leave it behind the object in the temporary folder.
    URL url() override {
        std::lock_guard guard(mutex_);
        return named_ ? URL::fromNativePath(path_) : URL();
    }

    void fileURL(URL& out) override {
        std::lock_guard guard(mutex_);
        spill();
        giveName();
        urlGiven_ = true;
        out = URL::fromNativePath(path_);
    }

    bool inMemory() override {
        std::lock_guard guard(mutex_);
        return fd_ < 0;
    }

    void setMemoryThreshold(uint32_t bytes) override {
        std::lock_guard guard(mutex_);
        threshold_ = bytes;
        if (fd_ < 0 && data_.size() > threshold_) spill();
    }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (fd_ >= 0) return readDisk(buffer, count);
        if (position_ >= data_.size()) return 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, data_.size() - position_));
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return n;
    }

    void write(const void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (count == 0) return;
        if (fd_ < 0 && position_ + count > threshold_) spill();
        if (fd_ >= 0) return writeDisk(buffer, count);
        uint64_t end = position_ + count;
        if (end > data_.size()) data_.resize(end);
        std::memcpy(data_.data() + position_, buffer, count);
        position_ = end;
    }

    void flush() override {}

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard guard(mutex_);
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = static_cast<int64_t>(sizeNow()); break;
            default: return position_;
        }
        int64_t target = base + offset;
        position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
        return position_;
    }

    void setEndOfFile() override {
        std::lock_guard guard(mutex_);
        if (fd_ < 0 && position_ > threshold_) spill();
        if (fd_ < 0) {
            data_.resize(position_);
            return;
        }
        if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) fail();
    }

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    uint64_t sizeNow() {
        if (fd_ < 0) return data_.size();
        off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) fail();
        return static_cast<uint64_t>(end);
    }

    static std::filesystem::path temp_folder() {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (ec) folder = "/tmp";
        return folder;
    }

    // A new file named "k5tmp-" and six characters under the temporary directory.
    static int named_file(std::string& path) {
        path = (temp_folder() / "k5tmp-XXXXXX").string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) throw FileException(8, from_utf8(path));
        return fd;
    }

    // Moves the contents into a new private file (no-op when already on disk). The file has no
    // name in the folder until its URL is asked for, so that a process killed meanwhile leaves
    // nothing behind: made nameless where the file system can, else named and its name removed
    // at once.
    void spill() {
        if (fd_ >= 0) return;
        const std::filesystem::path folder = temp_folder();
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path_ = (folder / "k5tmp-").string();  // for messages
        } else {
            fd = named_file(path_);
            ::unlink(path_.c_str());
        }
        fd_ = fd;
        named_ = false;
        uint64_t keep = position_;
        position_ = 0;
        if (!data_.empty()) writeDisk(data_.data(), static_cast<uint32_t>(data_.size()));
        position_ = keep;
        data_.clear();
        data_.shrink_to_fit();
    }

    // Gives the disk file a name (fileURL): a named file takes over the contents of a nameless one.
    void giveName() {
        if (named_) return;
        std::string path;
        const int fd = named_file(path);
        std::vector<char> chunk(size_t{1} << 16);
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) break;
            ssize_t done = 0;
            while (n > 0 && done < n) {
                const ssize_t w = ::pwrite(fd, chunk.data() + done, static_cast<size_t>(n - done), offset + done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) break;
                done += w;
            }
            if (n < 0 || done < n) {
                ::close(fd);
                ::unlink(path.c_str());
                fail();
            }
            offset += n;
        }
        ::close(fd_);
        fd_ = fd;
        path_ = path;
        named_ = true;
    }

    uint32_t readDisk(void* buffer, uint32_t count) {
        auto* bytes = static_cast<char*>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(position_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail();
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
            position_ += static_cast<uint64_t>(n);
        }
        return done;
    }

    void writeDisk(const void* buffer, uint32_t count) {
        const auto* bytes = static_cast<const char*>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(position_));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail();  // a full disk must not pass as written
            done += static_cast<uint32_t>(n);
            position_ += static_cast<uint64_t>(n);
        }
    }

    [[noreturn]] void fail() { throw FileException(8, URL::fromNativePath(path_).text()); }

    std::mutex mutex_;
    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
    uint32_t threshold_ = default_temp_file_threshold;
    int fd_ = -1;
    std::string path_;
    bool urlGiven_ = false;
    bool named_ = false;  // the disk file has a name in the folder (its URL was asked for)
};

}  // namespace

InterfacePtr<IFile> create_temp_file() { return make_object<TempFile, IFile>(); }

HRESULT create_temp_file_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<TempFile>(outer, riid, out);
}

}  // namespace core
