// The streams of the event log file: descriptor and page-list caches, reading, writing and resizing
// through index pages, and the stream object that offers a stream as a file.
#include "eventlog/event_log_stream.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/core/exception.h"

namespace korvane {

using namespace log_layout;

namespace {
// The most data pages the 28 index pages of a descriptor can list.
constexpr uint64_t max_data_pages = uint64_t(index_slots) * index_entries;
}  // namespace

EventLogStreamData::EventLogStreamData(EventLogFile* owner, unsigned number) : owner_(owner), number_(number) {
    assert(number >= 1 && number <= max_stream);
}

EventLogStreamData::~EventLogStreamData() = default;

void EventLogStreamData::checkWritable() {
    if (owner_->isReadOnly()) throw core::FileException(4, {});
}

void EventLogStreamData::refreshDescriptor() {
    if (descriptorValid_) return;
    uint64_t remembered = descriptor_.generation;
    StreamDescriptor read;
    if (owner_->readAt(uint64_t(number_) * descriptor_size, &read, descriptor_size) != descriptor_size)
        owner_->throwDamaged();
    uint64_t pages = data_pages_for(read.length);
    if (pages > max_data_pages) owner_->throwDamaged();
    for (uint64_t i = 0; i < index_pages_for(pages); ++i)
        if (read.index[i] == 0 || read.index[i] >= max_pages) owner_->throwDamaged();
    // A newer generation means pages left the stream: the cached list may name pages it no longer has.
    if (read.generation > remembered || pages_.size() > pages) pages_.clear();
    descriptor_ = read;
    descriptorValid_ = true;
}

void EventLogStreamData::loadPageList() {
    if (pagesValid_) return;
    refreshDescriptor();
    uint64_t need = data_pages_for(descriptor_.length);
    uint64_t have = pages_.size();
    if (have < need) {
        std::vector<uint32_t> entries;
        for (uint64_t idx = have >> index_shift; idx < index_pages_for(need); ++idx) {
            uint64_t first = idx == (have >> index_shift) ? (have & (index_entries - 1)) : 0;
            uint64_t last = std::min<uint64_t>(need - idx * index_entries, index_entries);
            uint32_t bytes = static_cast<uint32_t>((last - first) * 4);
            entries.resize(last - first);
            uint64_t at = (uint64_t(descriptor_.index[idx]) << page_shift) + first * 4;
            if (owner_->readAt(at, entries.data(), bytes) != bytes) owner_->throwDamaged();
            for (uint32_t page : entries) {
                if (page == 0 || page >= max_pages) owner_->throwDamaged();
                pages_.push_back(page);
            }
        }
    }
    pagesValid_ = true;
}

void EventLogStreamData::zeroTailOfLastPage(uint64_t newLength) {
    // A stream cut within its last page keeps the old bytes behind its end in that page; growing
    // again must show zeros there, as it does in new pages.
    uint64_t end = descriptor_.length;
    uint32_t inPage = static_cast<uint32_t>(end & (page_size - 1));
    if (inPage == 0 || newLength <= end) return;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(newLength - end, page_size - inPage));
    std::vector<uint8_t> zeros(count, 0);
    owner_->writeAt((uint64_t(dataPage(end)) << page_shift) + inPage, zeros.data(), count);
}

void EventLogStreamData::writeDescriptor() {
    owner_->writeAt(uint64_t(number_) * descriptor_size, &descriptor_, descriptor_size);
}

uint32_t EventLogStreamData::dataPage(uint64_t offset) {
    uint64_t k = offset >> page_shift;
    assert(k < pages_.size());
    return pages_[k];
}

uint64_t EventLogStreamData::length() {
    LogLock lock(owner_.get());
    refreshDescriptor();
    return descriptor_.length;
}

uint64_t EventLogStreamData::generation() {
    LogLock lock(owner_.get());
    refreshDescriptor();
    return descriptor_.generation;
}

uint32_t EventLogStreamData::readAt(uint64_t offset, void* buffer, uint32_t count) {
    LogLock lock(owner_.get());
    loadPageList();
    if (offset >= descriptor_.length) return 0;
    count = static_cast<uint32_t>(std::min<uint64_t>(count, descriptor_.length - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        uint32_t inPage = static_cast<uint32_t>(offset & (page_size - 1));
        uint32_t chunk = std::min(count - done, page_size - inPage);
        uint64_t at = (uint64_t(dataPage(offset)) << page_shift) + inPage;
        uint32_t got = owner_->readAt(at, out + done, chunk);
        done += got;
        offset += got;
        if (got < chunk) break;
    }
    return done;
}

uint32_t EventLogStreamData::writeAt(uint64_t offset, const void* buffer, uint32_t count) {
    checkWritable();
    LogLock lock(owner_.get());
    loadPageList();
    // A write of no bytes sets the length to the offset: streams are cut that way.
    if (count == 0) {
        resize(offset);
        return 0;
    }
    // A write past the end first makes the stream that long (its pages and its length), then
    // writes its bytes: a kill on the way leaves a longer stream with zeros at its end, which the
    // records' readers pass over as a record cut short.
    const uint64_t end = offset + count;
    const bool grows = end > descriptor_.length;
    try {
        // Only a gap between the old end and the offset needs zeros; the bytes cover the rest.
        if (grows) {
            addPages(end, offset);
            descriptor_.length = end;
            writeDescriptor();
        }
        const auto* in = static_cast<const uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < count) {
            uint32_t inPage = static_cast<uint32_t>(offset & (page_size - 1));
            uint32_t chunk = std::min(count - done, page_size - inPage);
            uint64_t at = (uint64_t(dataPage(offset)) << page_shift) + inPage;
            owner_->writeAt(at, in + done, chunk);
            done += chunk;
            offset += chunk;
        }
    } catch (...) {
        // The cached descriptor and pages may be ahead of the file: read them again.
        reset();
        throw;
    }
    return count;
}

void EventLogStreamData::addPages(uint64_t length, uint64_t zeroUpTo) {
    // Zeroes what lies behind the end in the last page (up to `zeroUpTo`), then allocates the index and data pages
    // that `length` needs and lists the data pages in the index pages. The descriptor in the file
    // is not written: the caller writes it once the stream is complete.
    uint64_t have = pages_.size();
    uint64_t want = data_pages_for(length);
    if (want > max_data_pages) throw core::FileException(8, owner_->urlText());
    zeroTailOfLastPage(zeroUpTo);
    if (want <= have) return;
    for (uint64_t idx = index_pages_for(have); idx < index_pages_for(want); ++idx)
        descriptor_.index[idx] = owner_->allocPage();
    for (uint64_t idx = have >> index_shift; idx < index_pages_for(want); ++idx) {
        uint64_t start = idx == (have >> index_shift) ? (have & (index_entries - 1)) : 0;
        uint64_t end = std::min<uint64_t>(want - idx * index_entries, index_entries);
        std::vector<uint32_t> added;
        for (uint64_t k = start; k < end; ++k) {
            added.push_back(owner_->allocPage());
            pages_.push_back(added.back());
        }
        uint64_t at = (uint64_t(descriptor_.index[idx]) << page_shift) + start * 4;
        owner_->writeAt(at, added.data(), static_cast<uint32_t>(added.size() * 4));
    }
}

uint64_t EventLogStreamData::resize(uint64_t length) {
    checkWritable();
    LogLock lock(owner_.get());
    loadPageList();
    if (length == descriptor_.length) return length;
    uint64_t have = pages_.size();
    uint64_t want = data_pages_for(length);
    if (want < have) {
        std::set<uint32_t> released(pages_.begin() + static_cast<ptrdiff_t>(want), pages_.end());
        for (uint64_t idx = index_pages_for(want); idx < index_pages_for(have); ++idx) {
            released.insert(descriptor_.index[idx]);
            descriptor_.index[idx] = 0;
        }
        pages_.resize(want);
        ++descriptor_.generation;
        descriptor_.length = length;
        // The descriptor goes first: a failure while the pages are given back leaves unused pages,
        // never a stream that lists pages that are free, and fails no cut that is made.
        try {
            writeDescriptor();
        } catch (...) {
            // The cut is not made: what this stream keeps of the file is read again.
            reset();
            throw;
        }
        owner_->releasePagesOfMadeChange(released);
        return length;
    }
    try {
        addPages(length, length);
        descriptor_.length = length;
        writeDescriptor();
    } catch (...) {
        reset();
        throw;
    }
    return length;
}

core::URL EventLogStream::url() { return core::URL(); }

uint32_t EventLogStream::read(void* buffer, uint32_t count) {
    uint32_t got = data_->readAt(position_, buffer, count);
    position_ += got;
    return got;
}

void EventLogStream::write(const void* buffer, uint32_t count) {
    data_->writeAt(position_, buffer, count);
    position_ += count;
}

void EventLogStream::flush() {
    if (data_->owner()->isReadOnly()) throw core::FileException(4, {});
    data_->owner()->flushFile();
}

uint64_t EventLogStream::seek(int64_t offset, int origin) {
    auto clamp = [](int64_t base, int64_t delta) -> uint64_t {
        // Positions before the start become the start; sums past the largest position saturate.
        if (delta > 0 && base > INT64_MAX - delta) return INT64_MAX;
        int64_t sum = base + delta;
        return sum < 0 ? 0 : static_cast<uint64_t>(sum);
    };
    switch (origin) {
        case core::seek_begin: position_ = offset < 0 ? 0 : static_cast<uint64_t>(offset); break;
        case core::seek_current: position_ = clamp(static_cast<int64_t>(position_), offset); break;
        case core::seek_end: position_ = clamp(static_cast<int64_t>(data_->length()), offset); break;
        default: break;
    }
    return position_;
}

void EventLogStream::setEndOfFile() { data_->resize(position_); }

void EventLogStream::logFile(core::InterfacePtr<IEventLogFile>& out) {
    out = core::InterfacePtr<IEventLogFile>(data_->owner());
}

uint64_t EventLogStream::generation() { return data_->generation(); }

void* EventLogStream::findInterface(const core::GUID& riid) {
    if (riid == core::IFile::iid || riid == core::IFile::iid_alias) return static_cast<core::IFile*>(this);
    return Implements::findInterface(riid);
}

}  // namespace korvane
