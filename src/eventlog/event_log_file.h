// korvane::EventLogFile: the paged event log file, its header, pages, streams and cross-process lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "eventlog/log_file_layout.h"
#include "interfaces/event_log.h"
#include "platform/core/file_system.h"
#include "platform/core/lock_rank.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class EventLogStreamData;

class EventLogFile final : public core::Implements<IEventLogFileOpen, IEventLogFile> {
public:
    EventLogFile() = default;
    ~EventLogFile() override;

    // IEventLogFileOpen
    void open(const core::URL& url, const core::GUID& infobaseId, int mode) override;
    void openFile(core::IFile* file, const core::GUID& infobaseId, int mode) override;

    // IEventLogFile
    void openStream(core::InterfacePtr<IEventLogStream>& out, unsigned number) override;
    void infobaseId(core::GUID& out) override;
    void copyTo(core::IFile* destination) override;
    void clear() override;
    void lock() override;
    void unlock() override;

    // The operations of the streams; each runs inside lock and unlock.
    uint32_t readAt(uint64_t offset, void* buffer, uint32_t count);
    uint32_t writeAt(uint64_t offset, const void* buffer, uint32_t count);
    void setFileEnd(uint64_t offset);
    uint32_t allocPage();
    void releasePages(const std::set<uint32_t>& pages);
    // Gives back the pages of a change that is already made (the descriptor that listed them is
    // written): a failure on the way fails nothing. It leaves pages that nothing lists, which the
    // next reduce takes back, and this process reads the page counts again from the file.
    void releasePagesOfMadeChange(const std::set<uint32_t>& pages);
    void flushFile();

    bool isReadOnly() const { return readOnly_; }
    bool isExclusive() const { return exclusive_; }

    // Replaces the contents of streams 1 and 2 by those of `records` and `dictionary` (each read
    // from its current position to its end) so that a failure or a kill at any point leaves both
    // as they were or both replaced. Lost pages that earlier kills left behind are taken back
    // first. Runs under the lock.
    void replaceRecordsAndDictionary(core::IFile* records, core::IFile* dictionary);
    // Replaces the contents of stream 2 alone in the same way (the dictionary's rewrite).
    void replaceDictionary(core::IFile* dictionary);

    // The log's URL text for error messages.
    core::wstring urlText();
    // A damaged structure (a page number outside the file, a descriptor that does not fit, page
    // counts of the header outside the file): LogMngrException 1 that names the file and says
    // how to go on (damaged_log_error).
    [[noreturn]] void throwDamaged();
    // The log's file as a person reads it: its path, else its URL.
    core::wstring fileName();

private:
    void writeHeader(const core::GUID& infobaseId);
    void readPageCounts();
    void writePageCounts();
    void lockFileWithRetry();
    void markStreamsStale();
    void dropFile();
    void resetStreamCaches(unsigned number);
    void copyIntoStream(unsigned number, core::IFile* source);
    void trimFreeTail();
    // Runs the steps that follow a made change (giving pages back, cutting the free tail) as
    // releasePagesOfMadeChange does.
    void finishMadeChange(const std::function<void()>& steps);
    log_layout::StreamDescriptor readDescriptor(unsigned number);
    void writeDescriptors(unsigned first, const log_layout::StreamDescriptor* descriptors, unsigned count);
    bool collectPages(const log_layout::StreamDescriptor& d, std::vector<uint32_t>& out);
    void emptySpare(unsigned spare);
    void reclaimLostPages();
    void replaceStreams(unsigned first, unsigned count, core::IFile* const* sources, bool reclaim);

    core::InterfacePtr<core::IFile> file_;
    core::wstring fileName_;  // of the file opened last, kept when the file is dropped
    core::InterfacePtr<core::IFileLock> fileLock_;
    core::GUID infobaseId_{};
    uint32_t pageCount_ = 0;
    uint32_t freeHead_ = 0;
    bool exclusive_ = true;
    bool readOnly_ = false;
    core::RankedMutex mutex_{core::LockRank::event_log};
    int lockDepth_ = 0;
    // The shared data of each stream number while a stream object on it lives.
    std::map<unsigned, std::weak_ptr<EventLogStreamData>> streams_;
};

// Holds the log file's lock for a scope.
class LogLock {
public:
    explicit LogLock(IEventLogFile* file) : file_(file) { file_->lock(); }
    ~LogLock() { file_->unlock(); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    core::InterfacePtr<IEventLogFile> file_;
};

// Inside a catch of `e`: rethrows `e` unless it is an error of the log's text (below).
[[noreturn]] void rethrow_text_error(IEventLogFile* logFile, const core::Exception& e);

// Runs `read`, a read of the log's text (the dictionary, the records): an error of the text itself
// (bytes that are not UTF-8, a broken brace list) becomes the damage error that names the file of
// `logFile` (an EventLogFile; another kind of file keeps the error as it is). The log's own and the
// file system's errors pass unchanged.
template <class Read>
void read_log_text(IEventLogFile* logFile, Read&& read) {
    try {
        read();
    } catch (const core::Exception& e) {
        rethrow_text_error(logFile, e);
    }
}

}  // namespace korvane
