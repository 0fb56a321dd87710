// The paged event log file: header, page allocation, streams, emptying, copying and the lock that
// serialises threads (a recursive mutex) and, in shared mode, processes (a lock on the file).
#include "eventlog/event_log_file.h"

#include <cassert>
#include <cstring>
#include <thread>
#include <vector>

#include "eventlog/event_log_stream.h"
#include "eventlog/log_mngr_exception.h"

namespace korvane {

using namespace log_layout;

namespace {

// The byte that the shared-mode lock takes: (offset 0xFFFF, high 0, length 1).
constexpr uint32_t lock_offset = 0xFFFF;

// File-system open modes of the log's open modes: shared (read, write, sharing both), read-only
// (read, sharing reading) and exclusive (read and write, sharing nothing).
int file_mode_of(int mode) {
    switch (mode) {
        case log_open_shared:
            return core::open_read | core::open_write | core::open_share_read | core::open_share_write;
        case log_open_read_only: return core::open_read | core::open_share_read;
        default: return core::open_read | core::open_write;
    }
}

// Spare streams that hold new contents while streams 1 and 2 are being replaced.
constexpr unsigned spare_records = max_stream - 1;
constexpr unsigned spare_dictionary = max_stream;

}  // namespace

EventLogFile::~EventLogFile() = default;

core::wstring EventLogFile::urlText() {
    if (!file_) return {};
    core::URL url;
    file_->getURL(url);
    return url.text();
}

void EventLogFile::throwDamaged() { throw LogMngrException(LogMngrException::not_this_log); }

void EventLogFile::open(const core::URL& url, const core::GUID& infobaseId, int mode) {
    core::IFileSystem* fs = core::current_file_system();
    core::InterfacePtr<core::IFile> file;
    try {
        fs->open(file, url, file_mode_of(mode));
    } catch (const core::FileException& e) {
        // A read-only open never creates the file: a reader must not leave an empty log behind.
        if (e.code() != 1 || mode == log_open_read_only) throw;
        core::InterfacePtr<core::IFile> created;
        fs->open(created, url, core::open_write);
        created.reset();
        fs->open(file, url, file_mode_of(mode));
    }
    openFile(file.get(), infobaseId, mode);
}

void EventLogFile::dropFile() {
    fileLock_.reset();
    file_.reset();
}

void EventLogFile::openFile(core::IFile* file, const core::GUID& infobaseId, int mode) {
    std::lock_guard guard(mutex_);
    assert(file != nullptr);
    exclusive_ = mode != log_open_shared && mode != log_open_read_only;
    readOnly_ = mode == log_open_read_only;
    file_ = core::InterfacePtr<core::IFile>(file);
    fileLock_ = file_.query<core::IFileLock>();
    if (!fileLock_ && mode == log_open_shared) {
        core::wstring url = urlText();
        dropFile();
        throw core::FileException(5, url);
    }
    LogLock lock(this);
    uint8_t head[infobase_id_offset + 16] = {};
    file_->seek(0, core::seek_begin);
    uint32_t got = file_->read(head, sizeof head);
    bool isLog = got >= 8 && std::memcmp(head, magic, 8) == 0;
    if (isLog) {
        if (got < sizeof head) isLog = false;
    }
    if (isLog) {
        pageCount_ = get_u32(head + page_count_offset);
        freeHead_ = get_u32(head + page_count_offset + 4);
        core::GUID stored;
        std::memcpy(&stored, head + infobase_id_offset, 16);
        bool mine = core::is_null(stored) || core::is_null(infobaseId) || stored == infobaseId;
        if (mine) return;
    }
    if (readOnly_) {
        dropFile();
        throw LogMngrException(LogMngrException::not_this_log);
    }
    writeHeader(infobaseId);
}

void EventLogFile::writeHeader(const core::GUID& infobaseId) {
    std::vector<uint8_t> page(page_size, 0);
    std::memcpy(page.data(), magic, 8);
    put_u32(page.data() + page_count_offset, 1);
    std::memcpy(page.data() + infobase_id_offset, &infobaseId, 16);
    pageCount_ = 1;
    freeHead_ = 0;
    file_->seek(0, core::seek_begin);
    file_->write(page.data(), page_size);
    file_->setEndOfFile();
    infobaseId_ = infobaseId;
    for (auto& [number, weak] : streams_)
        if (auto data = weak.lock()) data->reset();
}

void EventLogFile::openStream(core::InterfacePtr<IEventLogStream>& out, unsigned number) {
    out.reset();
    // Stream 0 would be the header's own fields: it is no stream.
    if (number == 0 || number > max_stream) return;
    LogLock lock(this);
    std::shared_ptr<EventLogStreamData> data = streams_[number].lock();
    if (!data) {
        data = std::make_shared<EventLogStreamData>(this, number);
        streams_[number] = data;
    }
    auto* stream = new EventLogStream();
    stream->bind(std::move(data));
    core::InterfacePtr<IEventLogStream> result(stream);
    out = std::move(result);
}

void EventLogFile::infobaseId(core::GUID& out) { out = infobaseId_; }

void EventLogFile::copyTo(core::IFile* destination) {
    LogLock lock(this);
    file_->seek(0, core::seek_begin);
    core::copy_file(file_.get(), destination, -1);
}

void EventLogFile::clear() {
    if (readOnly_) throw core::FileException(4, {});
    LogLock lock(this);
    std::vector<uint8_t> header(header_used, 0);
    file_->seek(0, core::seek_begin);
    if (file_->read(header.data(), header_used) != header_used) throwDamaged();
    for (unsigned n = 1; n <= max_stream; ++n) {
        StreamDescriptor d;
        std::memcpy(&d, header.data() + n * descriptor_size, descriptor_size);
        StreamDescriptor cleared;
        cleared.generation = exclusive_ ? 0 : d.generation + (d.length != 0 ? 1 : 0);
        std::memcpy(header.data() + n * descriptor_size, &cleared, descriptor_size);
    }
    for (auto& [number, weak] : streams_)
        if (auto data = weak.lock()) data->reset();
    pageCount_ = 1;
    freeHead_ = 0;
    put_u32(header.data() + page_count_offset, pageCount_);
    put_u32(header.data() + page_count_offset + 4, freeHead_);
    file_->seek(0, core::seek_begin);
    file_->write(header.data(), header_used);
    file_->seek(page_size, core::seek_begin);
    file_->setEndOfFile();
}

void EventLogFile::lockFileWithRetry() {
    // Another open holds the lock for one locked section at a time; wait it out with short pauses,
    // but never forever: a holder that never lets go is reported.
    auto deadline = std::chrono::steady_clock::now() + lockWaitLimit_;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        try {
            fileLock_->lock(lock_offset, 0, 1);
            return;
        } catch (const core::FileException& e) {
            if (e.code() != 6 || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
}

void EventLogFile::lock() {
    mutex_.lock();
    if (exclusive_ || readOnly_) return;
    if (lockDepth_ == 0) {
        markStreamsStale();
        if (fileLock_) {
            try {
                lockFileWithRetry();
            } catch (...) {
                mutex_.unlock();
                throw;
            }
        }
    }
    ++lockDepth_;
}

void EventLogFile::unlock() {
    if (!exclusive_ && !readOnly_) {
        assert(lockDepth_ > 0);
        if (lockDepth_ == 1) {
            if (fileLock_) fileLock_->unlock(lock_offset, 0, 1);
            markStreamsStale();
        }
        --lockDepth_;
    }
    mutex_.unlock();
}

void EventLogFile::markStreamsStale() {
    for (auto& [number, weak] : streams_)
        if (auto data = weak.lock()) data->markStale();
}

uint32_t EventLogFile::readAt(uint64_t offset, void* buffer, uint32_t count) {
    LogLock lock(this);
    file_->seek(static_cast<int64_t>(offset), core::seek_begin);
    return file_->read(buffer, count);
}

uint32_t EventLogFile::writeAt(uint64_t offset, const void* buffer, uint32_t count) {
    LogLock lock(this);
    file_->seek(static_cast<int64_t>(offset), core::seek_begin);
    file_->write(buffer, count);
    return count;
}

void EventLogFile::setFileEnd(uint64_t offset) {
    LogLock lock(this);
    file_->seek(static_cast<int64_t>(offset), core::seek_begin);
    file_->setEndOfFile();
}

void EventLogFile::flushFile() {
    LogLock lock(this);
    file_->flush();
}

void EventLogFile::readPageCounts() {
    uint8_t counts[8];
    if (readAt(page_count_offset, counts, 8) != 8) throwDamaged();
    pageCount_ = get_u32(counts);
    freeHead_ = get_u32(counts + 4);
    if (pageCount_ == 0 || pageCount_ > max_pages || freeHead_ >= pageCount_) throwDamaged();
}

void EventLogFile::writePageCounts() {
    uint8_t counts[8];
    put_u32(counts, pageCount_);
    put_u32(counts + 4, freeHead_);
    writeAt(page_count_offset, counts, 8);
}

uint32_t EventLogFile::allocPage() {
    LogLock lock(this);
    if (!exclusive_) readPageCounts();
    uint32_t page;
    if (freeHead_ != 0) {
        page = freeHead_;
        uint8_t next[4];
        if (readAt(uint64_t(page) << page_shift, next, 4) != 4) throwDamaged();
        uint32_t newHead = get_u32(next);
        if (newHead >= pageCount_) throwDamaged();
        freeHead_ = newHead;
    } else {
        // The last page number the 32-bit offsets can reach is taken: the log is full.
        if (pageCount_ >= max_pages) throw core::FileException(8, urlText());
        page = pageCount_++;
    }
    std::vector<uint8_t> zeros(page_size, 0);
    writeAt(uint64_t(page) << page_shift, zeros.data(), page_size);
    writePageCounts();
    return page;
}

void EventLogFile::releasePages(const std::set<uint32_t>& pages) {
    LogLock lock(this);
    if (!exclusive_) readPageCounts();
    uint32_t before = pageCount_;
    std::vector<uint8_t> block(page_size, 0);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        uint32_t page = *it;
        if (page == 0 || page >= pageCount_) throwDamaged();
        if (page + 1 == pageCount_) {
            --pageCount_;
            continue;
        }
        put_u32(block.data(), freeHead_);
        writeAt(uint64_t(page) << page_shift, block.data(), page_size);
        freeHead_ = page;
    }
    if (pageCount_ < before) setFileEnd(uint64_t(pageCount_) << page_shift);
    if (!pages.empty()) writePageCounts();
}

void EventLogFile::resetStreamCaches(unsigned number) {
    auto it = streams_.find(number);
    if (it == streams_.end()) return;
    if (auto data = it->second.lock()) data->reset();
}

void EventLogFile::copyIntoStream(unsigned number, core::IFile* source) {
    core::InterfacePtr<IEventLogStream> stream;
    openStream(stream, number);
    stream->seek(0, core::seek_begin);
    stream->setEndOfFile();
    core::copy_file(source, stream.get(), -1);
}

void EventLogFile::replaceRecordsAndDictionary(core::IFile* records, core::IFile* dictionary) {
    if (readOnly_) throw core::FileException(4, {});
    LogLock lock(this);
    copyIntoStream(spare_records, records);
    copyIntoStream(spare_dictionary, dictionary);

    // Swaps the descriptors of streams 1 and 2 with those of the spares in one write of the
    // header: before it the log holds the old contents, after it the new ones.
    uint8_t descriptors[2][2 * descriptor_size];
    if (readAt(descriptor_size, descriptors[0], sizeof descriptors[0]) != sizeof descriptors[0])
        throwDamaged();
    if (readAt(uint64_t(spare_records) * descriptor_size, descriptors[1], sizeof descriptors[1]) !=
        sizeof descriptors[1])
        throwDamaged();
    for (int i = 0; i < 2; ++i) {
        StreamDescriptor live, spare;
        std::memcpy(&live, descriptors[0] + i * descriptor_size, descriptor_size);
        std::memcpy(&spare, descriptors[1] + i * descriptor_size, descriptor_size);
        // Both streams lose their pages, so both generations rise: readers drop what they cached.
        uint64_t generation = std::max(live.generation, spare.generation) + 1;
        std::swap(live, spare);
        live.generation = generation;
        spare.generation = generation;
        std::memcpy(descriptors[0] + i * descriptor_size, &live, descriptor_size);
        std::memcpy(descriptors[1] + i * descriptor_size, &spare, descriptor_size);
    }
    writeAt(descriptor_size, descriptors[0], sizeof descriptors[0]);
    writeAt(uint64_t(spare_records) * descriptor_size, descriptors[1], sizeof descriptors[1]);
    for (unsigned n : {1u, 2u, spare_records, spare_dictionary}) resetStreamCaches(n);

    // The old contents now sit in the spares; giving their pages back cannot lose anything.
    for (unsigned n : {spare_records, spare_dictionary}) {
        core::InterfacePtr<IEventLogStream> stream;
        openStream(stream, n);
        stream->seek(0, core::seek_begin);
        stream->setEndOfFile();
    }
    trimFreeTail();
}

void EventLogFile::trimFreeTail() {
    // Free pages at the end of the file are cut off, so that a log that shrank gets smaller on disk.
    if (!exclusive_) readPageCounts();
    std::set<uint32_t> free;
    for (uint32_t page = freeHead_; page != 0;) {
        if (page >= pageCount_ || !free.insert(page).second) throwDamaged();
        uint8_t next[4];
        if (readAt(uint64_t(page) << page_shift, next, 4) != 4) throwDamaged();
        page = get_u32(next);
    }
    uint32_t count = pageCount_;
    while (count > 1 && free.count(count - 1) != 0) free.erase(--count);
    if (count == pageCount_) return;
    // Relinks the pages that stay free, lowest first, so that allocation fills the file from
    // the front.
    uint32_t head = 0;
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        uint8_t next[4];
        put_u32(next, head);
        writeAt(uint64_t(*it) << page_shift, next, 4);
        head = *it;
    }
    pageCount_ = count;
    freeHead_ = head;
    setFileEnd(uint64_t(pageCount_) << page_shift);
    writePageCounts();
}

}  // namespace korvane
