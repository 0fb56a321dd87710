// The read-only file view over a byte range of a base file.
#include "platform/core/file_window.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Presents the bytes of a base file from begin_ up to but not including end_ as a read-only file
// with its own position_, counted from the start of the range. make_file_window creates the object
// and calls init first, since url and read go through base_. A read seeks the base before reading
// it, so the base's own position moves too. mutex_ belongs to one window and keeps its position_
// consistent.
class FileWindow final : public Implements<IFile> {
public:
    void init(IFile* base, uint64_t begin, uint64_t end) {
        assert(base != nullptr && begin <= end);
        base_ = InterfacePtr<IFile>(base);
        begin_ = begin;
        end_ = end;
    }

    URL url() override { return base_->url(); }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard lock(mutex_);
        const uint64_t size = end_ - begin_;
        if (position_ >= size) return 0;
        // For the range 100 to 150 with position_ 40, a request for 20 bytes is cut to 10 and the
        // base is read from 140.
        const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(count, size - position_));
        base_->seek(static_cast<int64_t>(begin_ + position_), seek_begin);
        uint32_t got = 0;
        auto* bytes = static_cast<uint8_t*>(buffer);
        while (got < wanted) {
            uint32_t n = base_->read(bytes + got, wanted - got);
            if (n == 0) break;  // the base file is shorter than the range it was given
            got += n;
        }
        position_ += got;
        return got;
    }

    void write(const void*, uint32_t) override { throw FileException(4, urlText()); }
    void flush() override {}
    void setEndOfFile() override { throw FileException(4, urlText()); }

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard lock(mutex_);
        const int64_t size = static_cast<int64_t>(end_ - begin_);
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = size; break;
            // An unknown origin is not an error: the position stays as it was.
            default: return position_;
        }
        // Clamped without forming base + offset, which could overflow for extreme offsets.
        if (offset >= size - base) {
            position_ = static_cast<uint64_t>(size);
        } else if (offset <= -base) {
            position_ = 0;
        } else {
            // The sum now lies strictly between 0 and size: with size 50 and position 40, offset 5
            // gives 45, while 10 or more gives 50 and -40 or less gives 0.
            position_ = static_cast<uint64_t>(base + offset);
        }
        return position_;
    }

private:
    wstring urlText() { return base_->url().text(); }

    std::mutex mutex_;
    InterfacePtr<IFile> base_;
    uint64_t begin_ = 0;
    uint64_t end_ = 0;
    uint64_t position_ = 0;
};

}  // namespace

InterfacePtr<IFile> make_file_window(IFile* base, uint64_t begin, uint64_t end) {
    auto* window = new FileWindow;
    window->init(base, begin, end);
    InterfacePtr<IFile> result;
    finish_creation(window, nullptr, IFile::iid, result.putVoid());
    return result;
}

}  // namespace core
