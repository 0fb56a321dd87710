// A private event log over a temporary file. It is opened exclusively, so it takes no file lock,
// and appends are gathered into large writes.
#include "eventlog/temporary_event_log.h"

#include "eventlog/event_log.h"
#include "eventlog/event_log_dictionary.h"
#include "eventlog/event_log_file.h"
#include "platform/core/file_system.h"
#include "platform/core/temp_file.h"

namespace korvane {

namespace {
// Records become bytes against the log's own dictionary and gather in memory until 65,536 bytes
// are waiting, or until a reader or a copy needs them in stream 1. The running length counts the
// waiting bytes too, so it can be ahead of the stream.
constexpr size_t flush_threshold = 1 << 16;
}

// The order matters: the file is opened first, then the dictionary is attached to it, then both
// streams are opened.
TemporaryEventLog::TemporaryEventLog() : file_(core::create_temp_file()) {
    auto opener = core::make_object<EventLogFile, IEventLogFileOpen>();
    opener->openFile(file_.get(), core::GUID{}, log_open_exclusive);
    log_ = opener.query<IEventLogFile>();
    auto init = core::make_object<EventLogDictionary, IEventLogDictionaryInit>();
    init->attach(log_.get());
    dictionary_ = init.query<IEventLogDictionary>();
    log_->openStream(records_, 1);
    log_->openStream(dictionaryStream_, 2);
}

// The length is passed before it grows: records of 100 and 50 bytes receive 0 and 100.
void TemporaryEventLog::append(const EventLogRecord& record) {
    std::string bytes = EventLog::recordBytes(record, *dictionary_, length_);
    length_ += bytes.size();
    pending_ += bytes;
    if (pending_.size() >= flush_threshold) flushPending();
}

// Seeks to the end because records() rewinds this same stream; without that, a later flush would
// overwrite its beginning.
void TemporaryEventLog::flushPending() {
    if (pending_.empty()) return;
    records_->seek(0, core::seek_end);
    records_->write(pending_.data(), static_cast<uint32_t>(pending_.size()));
    pending_.clear();
}

IEventLogStream* TemporaryEventLog::records() {
    flushPending();
    records_->seek(0, core::seek_begin);
    return records_.get();
}

// Needs no flush, since the pending text belongs to stream 1 only.
IEventLogStream* TemporaryEventLog::dictionary() {
    dictionaryStream_->seek(0, core::seek_begin);
    return dictionaryStream_.get();
}

// Without the flush the copy would lack the latest records.
void TemporaryEventLog::copyTo(core::IFile* to) {
    flushPending();
    log_->copyTo(to);
}

}  // namespace korvane
