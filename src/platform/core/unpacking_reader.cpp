// The unpacking reader: the unpacked content of packed data in another file, read as a file.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"

namespace core {

namespace {

class UnpackingReader final : public Implements<IFile, IStreamFilterAttach> {
public:
    UnpackingReader() : input_(packed_format::chunk_size) {}
    ~UnpackingReader() override { endStream(); }

    void attach(IFile* source) override {
        std::lock_guard lock(mutex_);
        endStream();
        source_ = nullptr;
        if (source == nullptr) return;
        const uint64_t start = source->position();
        uint8_t header[sizeof(packed_format::magic)];
        uint32_t got = 0;
        while (got < sizeof(header)) {
            uint32_t n = source->read(header + got, sizeof(header) - got);
            if (n == 0) break;
            got += n;
        }
        if (got != sizeof(header) || std::memcmp(header, packed_format::magic, sizeof(header)) != 0) {
            // Not packed: the caller reads the content as it is, from where it was.
            source->seek(static_cast<int64_t>(start), seek_begin);
            throw FileException(8, urlOf(source));
        }
        source_ = InterfacePtr<IFile>(source);
        dataStart_ = start + sizeof(header);
        restart();
    }

    void getURL(URL& out) override {
        std::lock_guard lock(mutex_);
        out = URL();
        if (source_) source_->getURL(out);
    }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard lock(mutex_);
        if (!source_) throw FileException(8, u"unpacking reader without a file");
        uint32_t n = inflateInto(static_cast<Bytef*>(buffer), count);
        position_ += n;
        return n;
    }

    void write(const void*, uint32_t) override { throw FileException(4, url()); }
    void setEndOfFile() override { throw FileException(4, url()); }
    void flush() override {}

    // Positions are those of the unpacked content. Going forward unpacks and drops; going back
    // starts again from the beginning of the packed data.
    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard lock(mutex_);
        if (!source_) throw FileException(8, u"unpacking reader without a file");
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = static_cast<int64_t>(skipTo(UINT64_MAX)); break;
            default: return position_;
        }
        uint64_t target;
        if (offset < 0) {
            target = static_cast<uint64_t>(-(offset + 1)) + 1 >= static_cast<uint64_t>(base)
                         ? 0
                         : static_cast<uint64_t>(base) - (static_cast<uint64_t>(-(offset + 1)) + 1);
        } else {
            target = static_cast<uint64_t>(base) + static_cast<uint64_t>(offset);
        }
        if (target < position_) restart();
        return skipTo(target);
    }

private:
    static wstring urlOf(IFile* file) {
        URL u;
        file->getURL(u);
        return u.text();
    }
    wstring url() { return source_ ? urlOf(source_.get()) : wstring(); }
    [[noreturn]] void damaged() { throw FileException(8, url()); }

    void endStream() {
        if (streaming_) inflateEnd(&stream_);
        streaming_ = false;
    }

    void restart() {
        endStream();
        stream_ = z_stream{};
        if (inflateInit(&stream_) != Z_OK) damaged();
        streaming_ = true;
        memberStarted_ = false;
        finished_ = false;
        position_ = 0;
        sourceEnded_ = false;
        source_->seek(static_cast<int64_t>(dataStart_), seek_begin);
    }

    bool fillInput() {
        if (sourceEnded_) return false;
        uint32_t n = source_->read(input_.data(), static_cast<uint32_t>(input_.size()));
        if (n == 0) {
            sourceEnded_ = true;
            return false;
        }
        stream_.next_in = input_.data();
        stream_.avail_in = n;
        return true;
    }

    uint32_t inflateInto(Bytef* out, uint32_t count) {
        uint32_t produced = 0;
        while (produced < count && !finished_) {
            if (stream_.avail_in == 0 && !fillInput()) {
                // The source ends: fine between members, damage inside one.
                if (memberStarted_) damaged();
                finished_ = true;
                break;
            }
            memberStarted_ = true;
            stream_.next_out = out + produced;
            stream_.avail_out = count - produced;
            int rc = inflate(&stream_, Z_NO_FLUSH);
            produced = count - stream_.avail_out;
            if (rc == Z_STREAM_END) {
                // Another member may follow.
                if (inflateReset(&stream_) != Z_OK) damaged();
                memberStarted_ = false;
                continue;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) damaged();
        }
        return produced;
    }

    uint64_t skipTo(uint64_t target) {
        std::vector<Bytef> scratch(packed_format::chunk_size);
        while (position_ < target) {
            const uint32_t want =
                static_cast<uint32_t>(std::min<uint64_t>(scratch.size(), target - position_));
            uint32_t n = inflateInto(scratch.data(), want);
            position_ += n;
            if (n < want) break;
        }
        return position_;
    }

    std::recursive_mutex mutex_;
    InterfacePtr<IFile> source_;
    uint64_t dataStart_ = 0;
    z_stream stream_{};
    bool streaming_ = false;
    bool memberStarted_ = false;
    bool finished_ = false;
    bool sourceEnded_ = false;
    uint64_t position_ = 0;
    std::vector<Bytef> input_;
};

}  // namespace

HRESULT create_unpacking_reader(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<UnpackingReader>(outer, riid, out);
}

InterfacePtr<IFile> open_unpacking_reader(IFile* source) {
    InterfacePtr<IFile> reader;
    if (failed(create_unpacking_reader(nullptr, IFile::iid, reader.putVoid())))
        throw FileException(8, u"unpacking reader");
    reader.query<IStreamFilterAttach>()->attach(source);
    return reader;
}

}  // namespace core
