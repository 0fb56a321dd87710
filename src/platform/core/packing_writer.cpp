// The packing writer: deflates what is written into it into the attached file.
#include <zlib.h>

#include <vector>

#include "platform/core/exception.h"
#include "platform/core/filter_writer_file.h"
#include "platform/core/object.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"

namespace core {

namespace {

// Deflates written bytes through one fixed buffer into the attached file. Attaching writes the
// format's magic once; the first write opens a zlib stream, later writes feed it, and a flush or
// detach finishes it. A write after a flush opens a further stream in the same file with no second
// magic. Attaching, writing and flushing run under the inherited mutex, while the private helpers
// take no lock and rely on their caller.
class PackingWriter final : public Implements<FilterWriterFile, IStreamFilterAttach, IPackingAttach> {
public:
    PackingWriter() : buffer_(packed_format::chunk_size) { kind_ = u"packing writer"; }

    ~PackingWriter() override {
        try {
            detach();
        } catch (...) {
            // A destructor cannot report; callers flush or detach first to see errors.
        }
        // If detach threw, the zlib state may still be allocated; this frees it, and does nothing
        // when the stream has already ended.
        endStream();
    }

    void attach(IFile* destination) override { attach(destination, -1); }

    void attach(IFile* destination, int level) override {
        std::lock_guard lock(mutex_);
        detach();
        if (destination == nullptr) return;
        // Checked after the detach, so a level such as 10 raises with the former file already
        // completed and nothing attached.
        if (level < -1 || level > 9) throw FileException(8, url_text(destination));
        destination->write(packed_format::magic, sizeof(packed_format::magic));
        destination_ = InterfacePtr<IFile>(destination);
        level_ = level;
        written_ = 0;
    }

    void write(const void* data, uint32_t count) override {
        std::lock_guard lock(mutex_);
        requireAttached();
        if (count == 0) return;
        if (!streaming_) beginStream();
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream_.avail_in = count;
        // All input is used up before this returns, so zlib does not need the caller's `data`
        // afterwards.
        pump(Z_NO_FLUSH);
        written_ += count;
    }

    void flush() override {
        std::lock_guard lock(mutex_);
        complete();
        if (destination_) destination_->flush();
    }

private:
    void beginStream() {
        stream_ = z_stream{};
        if (deflateInit(&stream_, level_ == -1 ? Z_DEFAULT_COMPRESSION : level_) != Z_OK)
            throw FileException(8, urlText());
        streaming_ = true;
    }

    void endStream() {
        if (streaming_) deflateEnd(&stream_);
        streaming_ = false;
    }

    void pump(int mode) {
        for (;;) {
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            int rc = deflate(&stream_, mode);
            if (rc == Z_STREAM_ERROR) throw FileException(8, urlText());
            const uInt produced = static_cast<uInt>(buffer_.size()) - stream_.avail_out;
            if (produced != 0) destination_->write(buffer_.data(), produced);
            // A full buffer may mean that more output is waiting, so an ordinary write loops until
            // deflate leaves room. Finishing loops until Z_STREAM_END: 70000 bytes still to come
            // go out as 65536, then 4464.
            if (mode == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_out != 0) return;
        }
    }

    // Ends the current packed member, if one is open.
    void complete() {
        // With no open stream there is nothing to finish, so repeated flushes add no empty
        // members.
        if (!streaming_ || !destination_) return;
        stream_.next_in = nullptr;
        stream_.avail_in = 0;
        pump(Z_FINISH);
        endStream();
    }

    void detach() {
        if (!destination_) return;
        complete();
        destination_->flush();
        destination_ = nullptr;
    }

    int level_ = -1;
    z_stream stream_{};
    bool streaming_ = false;
    std::vector<Bytef> buffer_;
};

}  // namespace

HRESULT create_packing_writer(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<PackingWriter>(outer, riid, out);
}

InterfacePtr<IFile> open_packing_writer(IFile* destination, int level) {
    InterfacePtr<IFile> writer;
    if (failed(create_packing_writer(nullptr, IFile::iid, writer.putVoid()))) throw FileException(8, u"packing writer");
    // IPackingAttach is used because the other attach interface cannot carry a level.
    writer.query<IPackingAttach>()->attach(destination, level);
    return writer;
}

}  // namespace core
