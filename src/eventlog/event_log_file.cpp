// The paged event log file: header, page allocation, streams, emptying, copying and the lock that
// serialises threads (a recursive mutex) and, in shared mode, processes (a lock on the file).
#include "eventlog/event_log_file.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "eventlog/event_log_stream.h"
#include "eventlog/log_mngr_exception.h"
#include "platform/core/thread_token.h"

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

// The waits for another process's hold of the log (its open, its lock byte) sleep between tries,
// from the first pause doubling up to the longest, so that a waiter takes no processor time of
// its own while another holds the log.
constexpr std::chrono::milliseconds first_pause{1};
constexpr std::chrono::milliseconds longest_pause{16};

// Runs `attempt` until it succeeds (true) or the lock wait has passed; `busy` (a FileException of
// another holder) is thrown again when the wait has run out, any other exception at once.
template <class Attempt>
void wait_for_holder(const Attempt& attempt, int busyCode) {
    const auto deadline = std::chrono::steady_clock::now() + core::lock_wait();
    std::chrono::milliseconds pause = first_pause;
    for (;;) {
        try {
            attempt();
            return;
        } catch (const core::FileException& e) {
            if (e.code() != busyCode || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
}

// Spare streams that hold new contents while streams 1 and 2 are being replaced.
constexpr unsigned spare_records = max_stream - 1;
constexpr unsigned spare_dictionary = max_stream;

}  // namespace

EventLogFile::~EventLogFile() = default;

core::wstring EventLogFile::urlText() {
    if (!file_) return {};
    return file_->url().text();
}

core::wstring EventLogFile::fileName() {
    if (!file_) return fileName_;
    const core::URL url = file_->url();
    const std::string path = url.nativePath();
    fileName_ = path.empty() ? url.text() : core::from_utf8(path);
    return fileName_;
}

void EventLogFile::throwDamaged() { throw damaged_log_error(fileName()); }

void EventLogFile::open(const core::URL& url, const core::GUID& infobaseId, int mode) {
    core::IFileSystem* fs = core::current_file_system();
    core::InterfacePtr<core::IFile> file;
    // A reader of the log (which shares no writing) and a session's open (which writes) wait for
    // each other within the lock wait, as every file of the infobase is waited for.
    wait_for_holder(
        [&] {
            try {
                fs->open(file, url, file_mode_of(mode));
            } catch (const core::FileException& e) {
                // A missing file is made first, in every mode; a read-only open then finds no log
                // in it.
                if (e.code() != 1) throw;
                core::InterfacePtr<core::IFile> created;
                fs->open(created, url, core::open_write);
                created.reset();
                fs->open(file, url, file_mode_of(mode));
            }
        },
        5);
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
    fileName();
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
    // Read-only, a file that is no log is refused as such (message 600), never rewritten.
    if (!isLog && readOnly_) {
        dropFile();
        throw LogMngrException(LogMngrException::not_this_log);
    }
    // Only an empty file becomes a new log: a file with content that is no log (one byte of the
    // magic damaged, a header cut short) is damage, and its history is never written over.
    if (!isLog && got != 0) {
        dropFile();
        throwDamaged();
    }
    if (isLog) {
        pageCount_ = get_u32(head + page_count_offset);
        freeHead_ = get_u32(head + page_count_offset + 4);
        // An exclusive open reads the counts only here: they are checked as every later read is.
        if (pageCount_ == 0 || pageCount_ > max_pages || freeHead_ >= pageCount_) {
            dropFile();
            throwDamaged();
        }
        core::GUID stored;
        std::memcpy(&stored, head + infobase_id_offset, 16);
        bool mine = core::is_null(stored) || core::is_null(infobaseId) || stored == infobaseId;
        if (mine) return;
    }
    // Read-only, a file that is no log of this infobase is refused (message 600), never rewritten.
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
    // The descriptors go first: a kill before the page counts follow leaves pages that no stream
    // lists (taken back by the next reduce), never a stream on pages that are free or cut off.
    writeAt(descriptor_size, header.data() + descriptor_size, header_used - descriptor_size);
    pageCount_ = 1;
    freeHead_ = 0;
    writePageCounts();
    setFileEnd(page_size);
}

void EventLogFile::lockFileWithRetry() {
    // Another open holds the lock for one locked section at a time: the lock is asked for again,
    // with a pause between tries (no processor time burnt while it is held), until it is free or
    // the lock wait has passed.
    wait_for_holder([&] { fileLock_->lock(lock_offset, 0, 1); }, 6);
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
    // The page leaves the free list before it is zero-filled: a kill in between loses this page
    // alone (until the next reduce takes it back), not the rest of the list behind it.
    writePageCounts();
    static const std::vector<uint8_t> zeros(page_size, 0);
    writeAt(uint64_t(page) << page_shift, zeros.data(), page_size);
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
    // The counts go before the file is cut: a header never names a free page behind the end.
    if (!pages.empty()) writePageCounts();
    if (pageCount_ < before) setFileEnd(uint64_t(pageCount_) << page_shift);
}

void EventLogFile::releasePagesOfMadeChange(const std::set<uint32_t>& pages) {
    finishMadeChange([&] { releasePages(pages); });
}

void EventLogFile::finishMadeChange(const std::function<void()>& steps) {
    LogLock lock(this);
    try {
        steps();
    } catch (const core::FileException&) {
        // The change stands; what the steps wrote before the failure is pages nothing lists. The
        // counts this process kept may be ahead of the file's.
        readPageCounts();
    }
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

StreamDescriptor EventLogFile::readDescriptor(unsigned number) {
    StreamDescriptor d;
    if (readAt(uint64_t(number) * descriptor_size, &d, descriptor_size) != descriptor_size) throwDamaged();
    return d;
}

void EventLogFile::writeDescriptors(unsigned first, const StreamDescriptor* descriptors, unsigned count) {
    writeAt(uint64_t(first) * descriptor_size, descriptors, count * descriptor_size);
}

bool EventLogFile::collectPages(const StreamDescriptor& d, std::vector<uint32_t>& out) {
    // The index and data pages a descriptor lists for its length, as a reader follows them; false
    // when it lists something it cannot (a page outside the file, more pages than its index pages
    // hold).
    uint64_t pages = data_pages_for(d.length);
    if (pages > uint64_t(index_slots) * index_entries) return false;
    for (uint64_t i = 0; i < index_pages_for(pages); ++i) {
        uint32_t index = d.index[i];
        if (index == 0 || index >= pageCount_) return false;
        out.push_back(index);
        auto entries = static_cast<uint32_t>(std::min<uint64_t>(pages - i * index_entries, index_entries));
        std::vector<uint32_t> list(entries);
        if (readAt(uint64_t(index) << page_shift, list.data(), entries * 4) != entries * 4) return false;
        for (uint32_t page : list) {
            if (page == 0 || page >= pageCount_) return false;
            out.push_back(page);
        }
    }
    return true;
}

void EventLogFile::emptySpare(unsigned spare) {
    // A spare holds something only after a replacement was cut short. Its pages are given back
    // unless another stream lists any of them (a descriptor copied by an older, non-atomic
    // replacement) or it lists what it cannot: then only its descriptor is emptied, and the pages
    // no stream keeps are taken back by the next reduce.
    StreamDescriptor d = readDescriptor(spare);
    StreamDescriptor empty;
    empty.generation = d.generation + 1;
    bool listsNothing = d.length == 0;
    for (uint32_t index : d.index) listsNothing = listsNothing && index == 0;
    if (listsNothing) return;
    std::vector<uint32_t> pages;
    bool own = collectPages(d, pages);
    if (own) {
        std::set<uint32_t> spareIndex(std::begin(d.index), std::end(d.index));
        spareIndex.erase(0);
        for (unsigned n = 1; n <= max_stream && own; ++n) {
            if (n == spare) continue;
            StreamDescriptor other = readDescriptor(n);
            for (uint32_t index : other.index) own = own && (index == 0 || spareIndex.count(index) == 0);
        }
    }
    writeDescriptors(spare, &empty, 1);
    resetStreamCaches(spare);
    if (own) releasePagesOfMadeChange(std::set<uint32_t>(pages.begin(), pages.end()));
}

void EventLogFile::reclaimLostPages() {
    // Pages that neither a stream nor the free list holds were lost by a kill between the writes
    // of an update; they go back to the free list. Anything unexpected (a page listed twice, a
    // damaged descriptor or free list) leaves the file as it is.
    if (!exclusive_) readPageCounts();
    std::vector<uint8_t> used(pageCount_, 0);
    used[0] = 1;
    std::vector<uint32_t> pages;
    for (unsigned n = 1; n <= max_stream; ++n) {
        pages.clear();
        if (!collectPages(readDescriptor(n), pages)) return;
        for (uint32_t page : pages) {
            if (used[page] != 0) return;
            used[page] = 1;
        }
    }
    for (uint32_t page = freeHead_; page != 0;) {
        if (page >= pageCount_ || used[page] != 0) return;
        used[page] = 1;
        uint8_t next[4];
        if (readAt(uint64_t(page) << page_shift, next, 4) != 4) return;
        page = get_u32(next);
    }
    std::set<uint32_t> lost;
    for (uint32_t page = 1; page < pageCount_; ++page)
        if (used[page] == 0) lost.insert(page);
    if (!lost.empty()) releasePages(lost);
}

void EventLogFile::replaceStreams(unsigned first, unsigned count, core::IFile* const* sources, bool reclaim) {
    if (readOnly_) throw core::FileException(4, {});
    assert(count >= 1 && count <= 2 && first >= 1 && first + count <= 3);
    LogLock lock(this);
    if (!exclusive_) readPageCounts();
    const unsigned spareFirst = first + spare_records - 1;
    for (unsigned i = 0; i < count; ++i) emptySpare(spareFirst + i);
    if (reclaim) reclaimLostPages();
    for (unsigned i = 0; i < count; ++i) copyIntoStream(spareFirst + i, sources[i]);
    if (!exclusive_) readPageCounts();

    StreamDescriptor live[2], spare[2], empty[2];
    std::set<uint32_t> old;
    for (unsigned i = 0; i < count; ++i) {
        live[i] = readDescriptor(first + i);
        spare[i] = readDescriptor(spareFirst + i);
        std::vector<uint32_t> pages;
        if (!collectPages(live[i], pages)) throwDamaged();
        old.insert(pages.begin(), pages.end());
    }
    // Every prefix of the writes below leaves a valid log, and no page is ever listed by two
    // streams: (1) the new contents are on disk; (2) the spares let go of them, so a kill here
    // loses the new pages, not the old contents; (3) the live streams take them in one write;
    // (4) the old pages go back to the free list (a kill on the way loses some of them).
    // Pages lost by a kill are taken back by the next reduce. The flush puts the new contents on
    // disk before any descriptor names them.
    flushFile();
    for (unsigned i = 0; i < count; ++i) {
        empty[i].generation = spare[i].generation + 1;
        // Both streams lose pages, so both generations rise: readers drop what they cached.
        uint64_t generation = std::max(live[i].generation, spare[i].generation) + 1;
        live[i] = spare[i];
        live[i].generation = generation;
    }
    writeDescriptors(spareFirst, empty, count);
    writeDescriptors(first, live, count);
    for (unsigned i = 0; i < count; ++i) {
        resetStreamCaches(first + i);
        resetStreamCaches(spareFirst + i);
    }
    // The replacement is made: giving the old pages back fails it no more.
    finishMadeChange([&] {
        releasePages(old);
        trimFreeTail();
    });
}

void EventLogFile::replaceRecordsAndDictionary(core::IFile* records, core::IFile* dictionary) {
    core::IFile* sources[] = {records, dictionary};
    replaceStreams(1, 2, sources, true);
}

void EventLogFile::replaceDictionary(core::IFile* dictionary) {
    core::IFile* sources[] = {dictionary};
    replaceStreams(2, 1, sources, false);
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
    writePageCounts();
    setFileEnd(uint64_t(pageCount_) << page_shift);
}

void rethrow_text_error(IEventLogFile* logFile, const core::Exception& e) {
    auto* own = dynamic_cast<EventLogFile*>(logFile);
    if (own == nullptr || dynamic_cast<const LogMngrException*>(&e) != nullptr ||
        dynamic_cast<const core::FileException*>(&e) != nullptr)
        throw;
    throw damaged_log_error(own->fileName(), e.text());
}

}  // namespace korvane
