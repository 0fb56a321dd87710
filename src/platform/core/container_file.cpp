// The container file: named streams held in memory, read from and written to a file in the
// container format below, checked on reading so that a file that is not a container, or a damaged
// one, is reported instead of being read wrongly.
//
// Format (numbers little-endian):
//   8-byte magic 89 4B 35 43 0D 0A 1A 0A; u32 format version (1); u32 flags; u32 page size;
//   u32 stream count; per stream: u32 name length in UTF-16 units, the name in UTF-16LE, u64 data
//   length, the data; then the CRC-32 (zlib) of every byte after the magic.
#include "platform/core/container_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"
#include "platform/core/storage_exception.h"

namespace core {

namespace {

constexpr uint8_t container_magic[8] = {0x89, 'K', '5', 'C', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t container_version = 1;
constexpr uint32_t max_name_length = 4096;
// A stream is held in memory; a position beyond this is refused rather than allocated.
constexpr uint64_t max_stream_size = uint64_t(1) << 32;

struct Entry {
    wstring name;
    std::vector<uint8_t> data;
};

// What the container and the streams it handed out share; streams may outlive the container.
struct Shared {
    std::mutex mutex;
};

class ContainerStream final : public Implements<IFile> {
public:
    void init(std::shared_ptr<Shared> shared, std::shared_ptr<Entry> entry, bool writable) {
        shared_ = std::move(shared);
        entry_ = std::move(entry);
        writable_ = writable;
    }

    void getURL(URL& out) override { out = URL(u"", entry_->name); }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard lock(shared_->mutex);
        const auto& data = entry_->data;
        if (position_ >= data.size()) return 0;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, data.size() - position_));
        std::memcpy(buffer, data.data() + position_, n);
        position_ += n;
        return n;
    }

    void write(const void* buffer, uint32_t count) override {
        if (!writable_) throw FileException(4, entry_->name);
        std::lock_guard lock(shared_->mutex);
        if (count == 0) return;
        if (position_ > max_stream_size - count) throw FileException(8, entry_->name);
        auto& data = entry_->data;
        if (position_ + count > data.size()) data.resize(position_ + count);
        std::memcpy(data.data() + position_, buffer, count);
        position_ += count;
    }

    void flush() override {}

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard lock(shared_->mutex);
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = static_cast<int64_t>(entry_->data.size()); break;
            default: return position_;
        }
        if (offset < 0 && -(offset + 1) >= base) {
            position_ = 0;
        } else if (offset > 0 && static_cast<uint64_t>(offset) > max_stream_size) {
            position_ = max_stream_size;
        } else {
            position_ = static_cast<uint64_t>(base + offset);
        }
        return position_;
    }

    void setEndOfFile() override {
        if (!writable_) throw FileException(4, entry_->name);
        std::lock_guard lock(shared_->mutex);
        entry_->data.resize(position_);
    }

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Entry> entry_;
    bool writable_ = false;
    uint64_t position_ = 0;
};

// Whether `name` matches `mask` with `*` and `?`, both already folded.
bool matches(wstring_view name, wstring_view mask) {
    size_t n = 0, m = 0, starMask = wstring::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != wstring::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads the container bytes of a file from its start, checking every length against what is left.
class ContainerReader {
public:
    explicit ContainerReader(IFile* file) : file_(file) {
        file_->seek(0, seek_begin);
        size_ = file_->seek(0, seek_end);
        file_->seek(0, seek_begin);
    }

    std::vector<std::shared_ptr<Entry>> read(uint32_t& flags, uint32_t& pageSize) {
        uint8_t magic[sizeof(container_magic)];
        if (size_ < sizeof(magic)) throw StorageException(StorageException::not_a_container, url());
        take(magic, sizeof(magic), false);
        if (std::memcmp(magic, container_magic, sizeof(magic)) != 0)
            throw StorageException(StorageException::not_a_container, url());
        const uint32_t version = u32();
        if (version == 0 || version > container_version) damaged();
        flags = u32();
        pageSize = u32();
        const uint32_t count = u32();
        std::vector<std::shared_ptr<Entry>> entries;
        for (uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_shared<Entry>();
            const uint32_t nameLength = u32();
            if (nameLength > max_name_length || nameLength * 2ull > left()) damaged();
            std::vector<uint8_t> name(nameLength * 2);
            take(name.data(), name.size());
            for (uint32_t k = 0; k < nameLength; ++k)
                entry->name.push_back(static_cast<char16_t>(name[2 * k] | name[2 * k + 1] << 8));
            const uint64_t length = u64();
            if (length > left()) damaged();
            entry->data.resize(length);
            take(entry->data.data(), entry->data.size());
            entries.push_back(std::move(entry));
        }
        const uint32_t computed = crc_;
        if (u32() != computed) damaged();
        return entries;
    }

private:
    uint64_t left() const { return size_ - at_; }

    [[noreturn]] void damaged() { throw StorageException(StorageException::damaged, url()); }

    wstring url() {
        URL u;
        file_->getURL(u);
        return u.text();
    }

    void take(void* buffer, size_t count, bool checked = true) {
        if (count > left()) damaged();
        auto* bytes = static_cast<uint8_t*>(buffer);
        size_t got = 0;
        while (got < count) {
            const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(count - got, 1u << 30));
            const uint32_t n = file_->read(bytes + got, piece);
            if (n == 0) damaged();
            got += n;
        }
        at_ += count;
        for (size_t done = 0; checked && done < count; done += 1u << 30)
            crc_ = crc32(crc_, bytes + done, static_cast<uInt>(std::min<size_t>(count - done, 1u << 30)));
    }

    uint32_t u32() {
        uint8_t b[4];
        take(b, 4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    }

    uint64_t u64() {
        uint8_t b[8];
        take(b, 8);
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
        return v;
    }

    IFile* file_;
    uint64_t size_ = 0;
    uint64_t at_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

class ContainerFile final : public Implements<IContainerFile> {
public:
    void create(IFile* file, int /*mode*/, int flags, int pageSize) override {
        if (file == nullptr) throw StorageException(StorageException::not_a_container);
        std::lock_guard lock(shared_->mutex);
        entries_.clear();
        flags_ = static_cast<uint32_t>(flags);
        pageSize_ = static_cast<uint32_t>(pageSize);
        file_ = InterfacePtr<IFile>(file);
        writeInto(file_.get(), true);
    }

    void attach(IFile* file, int use) override {
        if (file == nullptr) throw StorageException(StorageException::not_a_container);
        uint32_t flags = 0;
        uint32_t pageSize = 0;
        auto entries = ContainerReader(file).read(flags, pageSize);
        if (use == 0) return;  // only validated
        std::lock_guard lock(shared_->mutex);
        entries_ = std::move(entries);
        flags_ = flags;
        pageSize_ = pageSize;
        file_ = InterfacePtr<IFile>(file);
    }

    void saveTo(IFile* file, int /*pageSize*/) override {
        if (file == nullptr) throw FileException(3, wstring());
        std::lock_guard lock(shared_->mutex);
        writeInto(file, false);
    }

    void flush() override {
        std::lock_guard lock(shared_->mutex);
        if (!file_) throw StorageException(StorageException::not_a_container, u"no file is bound");
        writeInto(file_.get(), true);
    }

    InterfacePtr<IFile> openStream(const wstring& name, int mode) override {
        const bool writes = (mode & open_write) != 0;
        const bool creates = (mode & open_create) != 0 || (writes && (mode & open_read) == 0);
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(shared_->mutex);
            auto it = find(name);
            if (it != entries_.end()) {
                entry = *it;
            } else if (creates || writes) {
                if (name.empty() || name.size() > max_name_length)
                    throw FileException(8, name);
                entry = std::make_shared<Entry>();
                entry->name = name;
                entries_.push_back(entry);
            } else {
                throw StorageException(StorageException::no_such_stream, name);
            }
        }
        auto* stream = new ContainerStream;
        stream->init(shared_, std::move(entry), writes);
        InterfacePtr<IFile> result;
        finish_creation(stream, nullptr, IFile::iid, result.putVoid());
        return result;
    }

    bool removeStream(const wstring& name) override {
        std::lock_guard lock(shared_->mutex);
        auto it = find(name);
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }

    std::vector<wstring> listStreams(const wstring& mask) override {
        const wstring foldedMask = to_lower(mask);
        std::lock_guard lock(shared_->mutex);
        std::vector<wstring> names;
        for (const auto& entry : entries_)
            if (matches(to_lower(entry->name), foldedMask)) names.push_back(entry->name);
        return names;
    }

private:
    std::vector<std::shared_ptr<Entry>>::iterator find(const wstring& name) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& e) { return equals_nocase(e->name, name); });
    }

    // The whole container, built in memory first so that a failure leaves the file untouched
    // as long as possible.
    void writeInto(IFile* file, bool fromStart) {
        std::vector<uint8_t> body;
        put_u32(body, container_version);
        put_u32(body, flags_);
        put_u32(body, pageSize_);
        put_u32(body, static_cast<uint32_t>(entries_.size()));
        for (const auto& entry : entries_) {
            put_u32(body, static_cast<uint32_t>(entry->name.size()));
            for (char16_t c : entry->name) {
                body.push_back(static_cast<uint8_t>(c));
                body.push_back(static_cast<uint8_t>(c >> 8));
            }
            put_u64(body, entry->data.size());
            body.insert(body.end(), entry->data.begin(), entry->data.end());
        }
        uLong crc = crc32(0, nullptr, 0);
        for (size_t at = 0; at < body.size(); at += 1u << 30)
            crc = crc32(crc, body.data() + at, static_cast<uInt>(std::min<size_t>(body.size() - at, 1u << 30)));
        put_u32(body, static_cast<uint32_t>(crc));

        if (fromStart) file->seek(0, seek_begin);
        file->write(container_magic, sizeof(container_magic));
        for (size_t at = 0; at < body.size(); at += 1u << 30)
            file->write(body.data() + at, static_cast<uint32_t>(std::min<size_t>(body.size() - at, 1u << 30)));
        if (fromStart) file->setEndOfFile();
        file->flush();
    }

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    InterfacePtr<IFile> file_;
    std::vector<std::shared_ptr<Entry>> entries_;
    uint32_t flags_ = 0;
    uint32_t pageSize_ = 0;
};

}  // namespace

HRESULT create_container_file(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ContainerFile>(outer, riid, out);
}

InterfacePtr<IContainerFile> make_container_file() {
    return make_object<ContainerFile, IContainerFile>();
}

}  // namespace core
