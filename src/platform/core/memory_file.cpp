// The memory file: an IFile over a byte vector. Positions past the end read nothing; a write past the
// end fills the gap with zero bytes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Keeps a file's bytes in a vector, with one position that reads, writes and seeks share. The
// mutex covers a single call only: a seek and the read after it are two calls, and another thread
// may move the position in between.
class MemoryFile final : public Implements<IFile> {
public:
    URL url() override { return URL(); }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard lock(mutex_);
        if (position_ >= data_.size()) return 0;
        // The check above keeps this unsigned difference from wrapping; the minimum is then taken
        // in 64 bits, so the narrowing cast loses nothing.
        uint64_t available = data_.size() - position_;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, available));
        std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return n;
    }

    void write(const void* buffer, uint32_t count) override {
        std::lock_guard lock(mutex_);
        // Leaves before the resize, so an empty write past the end does not grow the data.
        if (count == 0) return;
        uint64_t end = position_ + count;
        // With 4 bytes held and the position at 10, writing 2 grows the vector to 12.
        if (end > data_.size()) data_.resize(end);
        std::memcpy(data_.data() + position_, buffer, count);
        position_ = end;
    }

    void flush() override {}

    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard lock(mutex_);
        int64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = static_cast<int64_t>(position_); break;
            case seek_end: base = static_cast<int64_t>(data_.size()); break;
            default: return position_;
        }
        int64_t target = base + offset;
        // A target before the start becomes 0: with 10 bytes held, -4 from the end gives 6 and -20
        // gives 0.
        position_ = target < 0 ? 0 : static_cast<uint64_t>(target);
        return position_;
    }

    void setEndOfFile() override {
        std::lock_guard lock(mutex_);
        // Cuts or zero-extends the data to the position, which itself stays put.
        data_.resize(position_);
    }

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFile::iid_alias) return static_cast<IFile*>(this);
        return Implements::findInterface(riid);
    }

private:
    std::mutex mutex_;
    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
};

}  // namespace

InterfacePtr<IFile> create_memory_file() { return make_object<MemoryFile, IFile>(); }

}  // namespace core
