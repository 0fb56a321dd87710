// The unpacking writer: packed bytes written into it come out unpacked in the attached file.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/filter_writer_file.h"
#include "platform/core/object.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"

namespace core {

namespace {

// Inflates packed bytes as they are written and passes the result on to the destination file. Each
// write first matches the bytes against the expected header, then feeds the rest to zlib and
// forwards every filled piece of output_. The header position, the inflate state and the flags
// persist between writes, so packed data may be cut at any point. Detaching, which also happens on
// a new attach and on destruction, flushes the destination and raises an error if the data stopped
// part-way.
class UnpackingWriter final : public Implements<FilterWriterFile, IStreamFilterAttach> {
public:
    UnpackingWriter() : output_(packed_format::chunk_size) { kind_ = u"unpacking writer"; }

    ~UnpackingWriter() override {
        try {
            detach();
        } catch (...) {
            // A destructor cannot report; callers detach first to see errors.
        }
        endStream();
    }

    void attach(IFile* destination) override {
        std::lock_guard lock(mutex_);
        // The old destination is finished first; if that raises an error, the new one is not
        // attached and the writer is left without a destination.
        detach();
        if (destination == nullptr) return;
        destination_ = InterfacePtr<IFile>(destination);
        headerSeen_ = 0;
        written_ = 0;
        broken_ = false;
        memberStarted_ = false;
    }

    void write(const void* data, uint32_t count) override {
        std::lock_guard lock(mutex_);
        requireAttached();
        if (broken_) throw FileException(8, urlText());
        auto* bytes = static_cast<const uint8_t*>(data);
        written_ += count;
        // The header may arrive in pieces.
        while (count > 0 && headerSeen_ < sizeof(packed_format::magic)) {
            // headerSeen_ is the index of the next expected header byte and carries over between
            // calls: after a first write of one byte, the next write starts comparing at magic[1].
            if (*bytes != packed_format::magic[headerSeen_]) fail();
            ++headerSeen_;
            ++bytes;
            --count;
        }
        if (count == 0) return;
        // The inflate state is created by the first byte after the header, so a destination that
        // receives only the header never needs one.
        if (!streaming_) beginStream();
        // The cast only satisfies the type of next_in; zlib does not modify its input.
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = count;
        while (stream_.avail_in > 0) {
            memberStarted_ = true;
            stream_.next_out = output_.data();
            stream_.avail_out = static_cast<uInt>(output_.size());
            const uInt before = stream_.avail_in;
            int rc = inflate(&stream_, Z_NO_FLUSH);
            const uInt produced = static_cast<uInt>(output_.size()) - stream_.avail_out;
            if (produced != 0) destination_->write(output_.data(), produced);
            // A call that consumes nothing and produces nothing would repeat forever, since
            // avail_in stays above zero.
            if (rc == Z_BUF_ERROR && produced == 0 && stream_.avail_in == before) fail();
            if (rc == Z_STREAM_END) {
                if (inflateReset(&stream_) != Z_OK) fail();
                // Marks a clean stopping point: ending here is complete, while any further byte
                // begins another member and sets the flag again.
                memberStarted_ = false;
                continue;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) fail();
        }
    }

    void flush() override {
        std::lock_guard lock(mutex_);
        if (destination_) destination_->flush();
    }

private:
    [[noreturn]] void fail() {
        // Once set, later writes are refused until the next attach, because the inflate state can
        // no longer be relied on.
        broken_ = true;
        throw FileException(8, urlText());
    }

    void beginStream() {
        stream_ = z_stream{};
        if (inflateInit(&stream_) != Z_OK) fail();
        streaming_ = true;
    }

    void endStream() {
        if (streaming_) inflateEnd(&stream_);
        streaming_ = false;
    }

    void detach() {
        if (!destination_) return;
        // destination_ is emptied before anything can throw, so after an error the writer is
        // already detached and a second detach does nothing.
        InterfacePtr<IFile> destination = std::move(destination_);
        const bool incomplete =
            !broken_ && (memberStarted_ || (written_ > 0 && headerSeen_ < sizeof(packed_format::magic)));
        endStream();
        destination->flush();
        // Packed data that stopped half-way did not arrive whole: say so instead of leaving a
        // silently shortened file.
        if (incomplete) throw FileException(8, url_text(destination.get()));
    }

    z_stream stream_{};
    bool streaming_ = false;
    bool memberStarted_ = false;
    bool broken_ = false;
    size_t headerSeen_ = 0;
    std::vector<Bytef> output_;
};

}  // namespace

HRESULT create_unpacking_writer(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<UnpackingWriter>(outer, riid, out);
}

InterfacePtr<IFile> open_unpacking_writer(IFile* destination) {
    InterfacePtr<IFile> writer;
    if (failed(create_unpacking_writer(nullptr, IFile::iid, writer.putVoid())))
        throw FileException(8, u"unpacking writer");
    writer.query<IStreamFilterAttach>()->attach(destination);
    return writer;
}

}  // namespace core
