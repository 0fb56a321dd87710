// TemporaryEventLog: a private event log file in a temporary file, filled record by record with its
// own dictionary; reduce and extract build the logs they save or keep this way.
#pragma once

#include <string>

#include "interfaces/event_log.h"

namespace korvane {

class TemporaryEventLog {
public:
    // A fresh log with a null infobase id, opened exclusively on a new temporary file.
    TemporaryEventLog();
    TemporaryEventLog(const TemporaryEventLog&) = delete;
    TemporaryEventLog& operator=(const TemporaryEventLog&) = delete;

    void append(const EventLogRecord& record);
    // Streams 1 and 2 (rewound), once everything appended is in them.
    IEventLogStream* records();
    IEventLogStream* dictionary();
    // Copies the whole log file to `to` at its current position.
    void copyTo(core::IFile* to);

private:
    void flushPending();

    core::InterfacePtr<core::IFile> file_;
    core::InterfacePtr<IEventLogFile> log_;
    core::InterfacePtr<IEventLogDictionary> dictionary_;
    core::InterfacePtr<IEventLogStream> records_;
    core::InterfacePtr<IEventLogStream> dictionaryStream_;
    uint64_t length_ = 0;  // of stream 1 with what is pending
    std::string pending_;  // appended text not yet written to stream 1
};

}  // namespace korvane
