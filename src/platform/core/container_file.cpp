// ContainerFile: the container format and the streams opened from it.
//
// Format (little-endian): the 8 bytes "K5CNTNR1", a 32-bit stream count, then per stream a 32-bit
// name length in UTF-16 units, the name, a 64-bit size and the bytes.
//
// A disk file is never rewritten in place: each change replaces it whole (replace_whole), so that
// a kill leaves the old or the new container whole. Every open of the file checks under the guard
// byte that its path still names the file it holds and opens it again when not.
#include "platform/core/container_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/case_fold.h"
#include "platform/core/disk_file.h"
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"
#include "platform/core/step_points.h"
#include "platform/core/storage_exception.h"

namespace core {

namespace {

constexpr char magic[8] = {'K', '5', 'C', 'N', 'T', 'N', 'R', '1'};
// The byte that guards a read-modify-write of the container across processes.
constexpr uint32_t guard_offset = 0x7FFF0000;
constexpr auto guard_patience = std::chrono::seconds(10);

using Bytes = std::vector<uint8_t>;

struct Stream {
    wstring name;
    Bytes data;
};
using Streams = std::map<wstring, Stream>;  // by folded name

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes encode(const Streams& streams) {
    Bytes out(magic, magic + sizeof magic);
    put32(out, static_cast<uint32_t>(streams.size()));
    for (const auto& [key, stream] : streams) {
        put32(out, static_cast<uint32_t>(stream.name.size()));
        for (char16_t c : stream.name) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        put64(out, stream.data.size());
        out.insert(out.end(), stream.data.begin(), stream.data.end());
    }
    return out;
}

class Reader {
public:
    explicit Reader(const Bytes& bytes) : bytes_(bytes) {}
    bool has(uint64_t n) const { return n <= bytes_.size() - pos_; }
    uint64_t number(int width) {
        if (!has(width)) throw StorageException(StorageException::damaged);
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) v |= uint64_t(bytes_[pos_ + i]) << (8 * i);
        pos_ += width;
        return v;
    }
    const uint8_t* take(uint64_t n) {
        if (!has(n)) throw StorageException(StorageException::damaged);
        const uint8_t* at = bytes_.data() + pos_;
        pos_ += n;
        return at;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    const Bytes& bytes_;
    size_t pos_ = 0;
};

Streams decode(const Bytes& bytes) {
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        throw StorageException(StorageException::not_a_container);
    Reader reader(bytes);
    reader.take(sizeof magic);
    uint64_t count = reader.number(4);
    Streams streams;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t length = reader.number(4);
        const uint8_t* units = reader.take(length * 2);
        Stream stream;
        for (uint64_t u = 0; u < length; ++u)
            stream.name += static_cast<char16_t>(units[2 * u] | (units[2 * u + 1] << 8));
        uint64_t size = reader.number(8);
        const uint8_t* data = reader.take(size);
        stream.data.assign(data, data + size);
        wstring key = to_lower(stream.name);
        if (stream.name.empty() || streams.count(key)) throw StorageException(StorageException::damaged);
        streams.emplace(std::move(key), std::move(stream));
    }
    if (!reader.atEnd()) throw StorageException(StorageException::damaged);
    return streams;
}

Bytes read_whole(IFile* file) {
    Bytes bytes;
    file->seek(0, seek_begin);
    uint8_t buffer[16384];
    while (uint32_t n = file->read(buffer, sizeof buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

void write_in_place(IFile* file, const Bytes& bytes) {
    file->seek(0, seek_begin);
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->setEndOfFile();
    file->flush();
}

class ContainerFile;

// One open stream: its own copy of the bytes, written back into the container when dirty.
class ContainerStream final : public Implements<IFile> {
public:
    ~ContainerStream() override;
    void init(InterfacePtr<IContainerFile> owner, ContainerFile* container, wstring name, Bytes data, bool writable,
              bool dirty) {
        owner_ = std::move(owner);
        container_ = container;
        name_ = std::move(name);
        data_ = std::move(data);
        writable_ = writable;
        dirty_ = dirty;
    }

    URL url() override { return URL::parse(name_, false); }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (position_ >= data_.size()) return 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, data_.size() - position_));
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return n;
    }

    void write(const void* buffer, uint32_t count) override {
        std::lock_guard guard(mutex_);
        if (!writable_) throw FileException(4, name_);
        if (count == 0) return;
        if (position_ + count > data_.size()) data_.resize(position_ + count);
        std::memcpy(data_.data() + position_, buffer, count);
        position_ += count;
        dirty_ = true;
        failedWriteBack_ = false;
    }

    void flush() override;

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard guard(mutex_);
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = static_cast<int64_t>(data_.size()); break;
            default: return position_;
        }
        int64_t target = base + offset;
        position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
        return position_;
    }

    void setEndOfFile() override {
        std::lock_guard guard(mutex_);
        if (!writable_) throw FileException(4, name_);
        data_.resize(position_);
        dirty_ = true;
        failedWriteBack_ = false;
    }

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    std::mutex mutex_;
    InterfacePtr<IContainerFile> owner_;  // keeps the container alive
    ContainerFile* container_ = nullptr;
    wstring name_;
    Bytes data_;
    uint64_t position_ = 0;
    bool writable_ = false;
    bool dirty_ = false;
    // The last write-back failed and its caller was told: the stream's release does not do it
    // behind the caller's back (a change reported failed would be made after all). A later change
    // or flush writes it back as usual.
    bool failedWriteBack_ = false;
};

class ContainerFile final : public Implements<IContainerFile> {
public:
    void create(IFile* file, uint32_t, uint32_t) override {
        if (file == nullptr) throw FileException(8, wstring());
        std::lock_guard guard(mutex_);
        setFile(file);
        locked([&] { writeWhole(encode(Streams())); });
    }

    void attach(IFile* file, int mode) override {
        if (file == nullptr) throw FileException(8, wstring());
        std::lock_guard guard(mutex_);
        if (mode != 0) {
            setFile(file);
            locked([&] {
                decode(read_whole(file_.get()));
                // An image that a killed writer left beside the file (every writer holds the guard
                // while its image is there): never part of the container.
                if (disk_ && (disk_->openMode() & open_write) != 0) {
                    if (const std::string path = file_->url().nativePath(); !path.empty()) remove_replacement(path);
                }
            });
            return;
        }
        InterfacePtr<IFile> keep(file);
        InterfacePtr<IFileLock> lock = keep.query<IFileLock>();
        locked(lock.get(), [&] { decode(read_whole(file)); });
    }

    void saveTo(IFile* target, uint32_t) override {
        if (target == nullptr) throw FileException(8, wstring());
        Bytes bytes = encode(load());
        if (!bytes.empty()) target->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    void openStream(InterfacePtr<IFile>& out, const wstring& name, int mode) override {
        out = nullptr;
        checkName(name);
        bool write = (mode & open_write) != 0;
        bool create = (mode & open_create) != 0 || (write && (mode & open_read) == 0);
        Streams streams = load();
        auto it = streams.find(to_lower(name));
        if (it == streams.end() && !create) throw StorageException(StorageException::no_such_stream, name);
        bool isNew = it == streams.end();
        auto* stream = new ContainerStream();
        InterfacePtr<IFile> result(static_cast<IFile*>(stream));
        stream->init(InterfacePtr<IContainerFile>(this), this, isNew ? name : it->second.name,
                     isNew ? Bytes() : std::move(it->second.data), write || create, isNew);
        // A new stream exists from its opening on, as a new file does.
        if (isNew) stream->flush();
        out = std::move(result);
    }

    bool removeStream(const wstring& name) override {
        bool removed = false;
        change([&](Streams& streams) { removed = streams.erase(to_lower(name)) != 0; });
        return removed;
    }

    std::vector<wstring> findStreams(const wstring& mask) override {
        std::vector<wstring> names;
        for (const auto& [key, stream] : load())
            if (match_file_mask(stream.name, mask)) names.push_back(stream.name);
        return names;
    }

    bool renameStream(const wstring& from, const wstring& to) override {
        checkName(to);
        bool renamed = false;
        change([&](Streams& streams) {
            auto it = streams.find(to_lower(from));
            if (it == streams.end()) return;
            Stream moved = std::move(it->second);
            streams.erase(it);
            moved.name = to;
            streams[to_lower(to)] = std::move(moved);
            renamed = true;
        });
        return renamed;
    }

    int64_t streamSize(const wstring& name) override {
        Streams streams = load();
        auto it = streams.find(to_lower(name));
        return it == streams.end() ? -1 : static_cast<int64_t>(it->second.data.size());
    }

    // The write-back of a stream: replaces that stream only, keeping what others changed.
    void store(const wstring& name, const Bytes& data) {
        change([&](Streams& streams) { streams[to_lower(name)] = Stream{name, data}; });
    }

private:
    static void checkName(const wstring& name) {
        if (name.empty()) throw StorageException(StorageException::no_such_stream, name);
    }

    void setFile(IFile* file) {
        file_ = InterfacePtr<IFile>(file);
        lock_ = file_.query<IFileLock>();
        disk_ = file_.query<IDiskFileInfo>();
    }

    // The file opened again through its URL in the mode of its first open: another process (or
    // this one) renamed a new file over the one held.
    void reopen() {
        InterfacePtr<IFile> again = open_disk_file(file_->url(), disk_->openMode());
        setFile(again.get());
    }

    // Writes the whole image: a disk file that may be written is replaced by a new file renamed
    // over it (and opened again), or refused where that cannot be done safely; any other file
    // (memory, temporary, a stream of another container) is written in place.
    void writeWhole(const Bytes& bytes) {
        if (disk_ && (disk_->openMode() & open_write) != 0) {
            const URL url = file_->url();
            const std::string path = url.nativePath();
            if (!path.empty()) {
                // The new file is held with this open's sharing before it is at the path, so no
                // other open gets in between.
                InterfacePtr<IFile> again = replace_whole_and_reopen(path, url, bytes, file_.get());
                if (again) setFile(again.get());
                return;
            }
        }
        write_in_place(file_.get(), bytes);
    }

    Streams load() {
        std::lock_guard guard(mutex_);
        if (!file_) throw StorageException(StorageException::not_a_container);
        Streams streams;
        locked([&] { streams = decode(read_whole(file_.get())); });
        return streams;
    }

    template <class Change>
    void change(Change&& apply) {
        std::lock_guard guard(mutex_);
        if (!file_) throw StorageException(StorageException::not_a_container);
        locked([&] {
            Streams streams = decode(read_whole(file_.get()));
            apply(streams);
            writeWhole(encode(streams));
        });
    }

    // Runs `work` on the current file under its guard byte: a disk file that was replaced by
    // another open since it was opened is opened again first (checked under the guard, so that no
    // change is made to a file that is no longer the one at its path). A file that is still not
    // the current one after many opens is in use (FileException 5), never worked on as it is.
    template <class Work>
    void locked(Work&& work) {
        for (int attempt = 0;; ++attempt) {
            InterfacePtr<IFileLock> lock = lock_;  // the held file may be replaced by `work`
            bool stale = false;
            locked(lock.get(), [&] {
                if (disk_ && !disk_->isCurrent()) {
                    stale = true;
                    return;
                }
                work();
            });
            if (!stale) return;
            if (attempt + 1 >= max_reopens) {
                throw FileException(5, file_->url().text());
            }
            reopen();
        }
    }

    // How many times one operation opens a replaced file again before it gives up.
    static constexpr int max_reopens = 100;

    // Runs `work` holding the guard byte of the file (when it has a lock), waiting a bounded time
    // for another process to finish its own change.
    template <class Work>
    static void locked(IFileLock* lock, Work&& work) {
        if (lock == nullptr) return work();
        auto deadline = std::chrono::steady_clock::now() + guard_patience;
        for (;;) {
            try {
                lock->lock(guard_offset, 0, 1);
                break;
            } catch (const FileException& e) {
                if (e.code() != 6 || std::chrono::steady_clock::now() >= deadline) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        try {
            work();
        } catch (...) {
            lock->unlock(guard_offset, 0, 1);
            throw;
        }
        lock->unlock(guard_offset, 0, 1);
    }

    std::recursive_mutex mutex_;
    InterfacePtr<IFile> file_;
    InterfacePtr<IFileLock> lock_;
    InterfacePtr<IDiskFileInfo> disk_;
};

ContainerStream::~ContainerStream() {
    // A destructor cannot report a failure; callers that must know flush first.
    if (failedWriteBack_) return;
    try {
        flush();
    } catch (const Exception&) {
    }
}

void ContainerStream::flush() {
    std::lock_guard guard(mutex_);
    if (!dirty_ || container_ == nullptr) return;
    try {
        container_->store(name_, data_);
    } catch (...) {
        failedWriteBack_ = true;
        throw;
    }
    dirty_ = false;
    failedWriteBack_ = false;
}

}  // namespace

InterfacePtr<IContainerFile> create_container_file() { return make_object<ContainerFile, IContainerFile>(); }

HRESULT create_container_file_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ContainerFile>(outer, riid, out);
}

}  // namespace core
