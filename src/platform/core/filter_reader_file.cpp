// The IFile operations the reading filters share: content positions, header check, refusals.
#include "platform/core/filter_reader_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/filter_writer_file.h"

namespace core {

// Gives reading filters a seekable position over content that is decoded forwards. read and seek
// lock mutex_, require an attached source_ and obtain content through readContent, while position_
// counts the content bytes passed. Going forward runs through skipTo and skipContent; going back
// first calls rewind, which restarts decoding at dataStart_. read_fully repeats short reads until
// the count is met or a read returns 0, so read_header can take a smaller total as a missing
// header.
uint32_t read_fully(IFile* file, void* buffer, uint32_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < count) {
        uint32_t n = file->read(bytes + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

URL FilterReaderFile::url() {
    std::lock_guard lock(mutex_);
    return source_ ? source_->url() : URL();
}

uint32_t FilterReaderFile::read(void* buffer, uint32_t count) {
    std::lock_guard lock(mutex_);
    requireAttached();
    const uint32_t n = readContent(static_cast<uint8_t*>(buffer), count);
    position_ += n;
    return n;
}

void FilterReaderFile::write(const void*, uint32_t) { throw FileException(4, urlText()); }
void FilterReaderFile::setEndOfFile() { throw FileException(4, urlText()); }

uint64_t FilterReaderFile::seek(int64_t offset, int origin) {
    std::lock_guard lock(mutex_);
    requireAttached();
    uint64_t base;
    switch (origin) {
        case seek_begin: base = 0; break;
        case seek_current: base = position_; break;
        // The content length is not stored, so the end is found by decoding everything left. With
        // 1000 bytes, offset -100 decodes to 1000, rewinds, then decodes 900 again.
        case seek_end: base = skipTo(UINT64_MAX); break;
        default: return position_;
    }
    uint64_t target;
    if (offset < 0) {
        // Adding 1 before negating keeps the lowest int64_t value from overflowing; -5 becomes 4,
        // then 5.
        const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        target = back >= base ? 0 : base - back;
    } else {
        target = base + static_cast<uint64_t>(offset);
    }
    // skipTo only moves forward, so an earlier target needs the restart first. The result is below
    // target when the content ends sooner.
    if (target < position_) rewind();
    return skipTo(target);
}

uint64_t FilterReaderFile::read_header(IFile* source, const uint8_t* magic, uint32_t magicSize, uint8_t* extra,
                                       uint32_t extraSize) {
    const uint64_t start = source->position();
    std::vector<uint8_t> head(magicSize + extraSize);
    if (read_fully(source, head.data(), static_cast<uint32_t>(head.size())) != head.size() ||
        std::memcmp(head.data(), magic, magicSize) != 0) {
        // Not in the format: the caller may read the content as it is, from where it was.
        source->seek(static_cast<int64_t>(start), seek_begin);
        throw FileException(8, url_text(source));
    }
    // Copied only after the magic matched, so extra is untouched on failure.
    if (extraSize != 0) std::memcpy(extra, head.data() + magicSize, extraSize);
    return start + head.size();
}

void FilterReaderFile::rewind() {
    source_->seek(static_cast<int64_t>(dataStart_), seek_begin);
    position_ = 0;
    restartContent();
}

wstring FilterReaderFile::urlText() { return url_text(source_.get()); }

void FilterReaderFile::damaged() { throw FileException(8, urlText()); }

void FilterReaderFile::requireAttached() const {
    if (!source_) throw FileException(8, wstring(kind_) + u" without a file");
}

// Leaves position_ alone; skipTo adds the returned count. Skipping 150000 bytes takes pieces of
// 65536, 65536 and 18928.
uint64_t FilterReaderFile::skipContent(uint64_t count) {
    std::vector<uint8_t> scratch(64 * 1024);
    uint64_t skipped = 0;
    while (skipped < count) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(scratch.size(), count - skipped));
        const uint32_t n = readContent(scratch.data(), want);
        skipped += n;
        if (n < want) break;
    }
    return skipped;
}

uint64_t FilterReaderFile::skipTo(uint64_t target) {
    if (target > position_) position_ += skipContent(target - position_);
    return position_;
}

}  // namespace core
