// The unpacking reader: the unpacked content of packed data in another file, read as a file.
#include <zlib.h>

#include <vector>

#include "platform/core/exception.h"
#include "platform/core/filter_reader_file.h"
#include "platform/core/object.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"

namespace core {

namespace {

// Inflates a zlib-packed file on demand and presents the result as readable content. Attaching
// checks the source's header and rewinds; restarting sets up a fresh inflate state, and each
// content read pulls compressed chunks into input_ and inflates them straight into the buffer it
// was given. Several zlib streams lying one after another read as one continuous content. source_
// must be set before content is read, because filling the input uses it without a check.
class UnpackingReader final : public Implements<FilterReaderFile, IStreamFilterAttach> {
public:
    UnpackingReader() : input_(packed_format::chunk_size) { kind_ = u"unpacking reader"; }
    ~UnpackingReader() override { endStream(); }

    void attach(IFile* source) override {
        std::lock_guard lock(mutex_);
        endStream();
        source_ = nullptr;
        if (source == nullptr) return;
        // source_ is stored only after this call returns, so an exception raised here leaves the
        // reader detached.
        dataStart_ = read_header(source, packed_format::magic, sizeof(packed_format::magic));
        source_ = InterfacePtr<IFile>(source);
        rewind();
    }

private:
    void endStream() {
        if (streaming_) inflateEnd(&stream_);
        streaming_ = false;
    }

    void restartContent() override {
        endStream();
        stream_ = z_stream{};
        if (inflateInit(&stream_) != Z_OK) damaged();
        streaming_ = true;
        memberStarted_ = false;
        finished_ = false;
        sourceEnded_ = false;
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

    uint32_t readContent(uint8_t* out, uint32_t count) override {
        uint32_t produced = 0;
        while (produced < count && !finished_) {
            // input_ is refilled only when zlib has used up all of it, because a refill overwrites
            // the bytes that next_in points to.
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
            // With count 100 and 30 bytes already produced, avail_out starts at 70; if inflate
            // leaves 20 of them, produced becomes 80.
            produced = count - stream_.avail_out;
            if (rc == Z_STREAM_END) {
                // Another member may follow.
                if (inflateReset(&stream_) != Z_OK) damaged();
                // The reset keeps next_in and avail_in, so bytes left in the chunk are taken as
                // the start of the next member.
                memberStarted_ = false;
                continue;
            }
            // Z_BUF_ERROR only means that no progress was possible this time; the loop then
            // fetches more input.
            if (rc != Z_OK && rc != Z_BUF_ERROR) damaged();
        }
        return produced;
    }

    z_stream stream_{};
    bool streaming_ = false;
    bool memberStarted_ = false;
    bool finished_ = false;
    bool sourceEnded_ = false;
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
