// korvane::EventLog: the event log of one open infobase: appends events above the infobase's level
// threshold to stream 1 and reads records forwards or backwards through a filter; reduces and
// extracts the log as a whole.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "interfaces/event_log.h"
#include "platform/core/object.h"

namespace korvane {

struct PreparedEventFilter;

class EventLog final : public core::Implements<IEventLogInit, IEventLog, IEventLogDetach> {
public:
    EventLog() = default;

    // IEventLogInit
    void attach(IEventLogFile* logFile, IEventLogDictionary* dictionary, IInfoBase* infoBase) override;
    void refresh() override;

    // IEventLogDetach
    void detachInfoBase() override;

    // IEventLog
    void writeEvent(const EventLogEventId& event, const core::wstring& comment, const core::GUID& metadata,
                    const core::Value& data, const core::wstring& dataPresentation) override;
    uint64_t readForward(uint64_t position, unsigned count, const EventLogFilter& filter,
                         std::vector<EventLogRecord>& out) override;
    uint64_t readBackward(uint64_t position, unsigned count, const EventLogFilter& filter,
                          std::vector<EventLogRecord>& out) override;
    void getDictionaryLists(std::set<core::GUID>& users, std::set<core::wstring>& computers,
                            std::set<core::wstring>& applications, std::set<core::wstring>& events,
                            std::set<core::GUID>& metadata) override;
    void reduce(int mode, const core::Date& date, core::IFile* saveTo) override;
    void extract(const EventLogFilter& filter, core::IFile* to) override;

    // The text that appending `record` adds to a stream 1 that holds `streamLength` bytes: the
    // record's list, after a comma unless the stream is empty. Adds its names to `dictionary`.
    static std::string recordBytes(const EventLogRecord& record, IEventLogDictionary& dictionary,
                                   uint64_t streamLength);

    // Window sizes of the scans: reads move in small windows, whole-log scans in large ones.
    static constexpr uint32_t read_window = 512;
    static constexpr uint32_t whole_log_window = 32768;

private:
    // What the records are stamped with, taken from the infobase by refresh.
    struct Identity {
        core::GUID infobaseId{};
        int threshold = 100;
        uint32_t sessionNumber = 0;
        core::wstring application;
        core::wstring computer;
        core::GUID user{};
    };

    // Under the lock: a new generation of stream 1 means the log was cleared or rewritten, so
    // the dictionary may have been rewritten too.
    void checkGeneration();
    // Under the lock: every record of stream 1 that passes `filter`, in file order.
    void scanAll(const PreparedEventFilter& filter, const std::function<void(const EventLogRecord&)>& visit);
    void replaceContents(IEventLogStream* records, IEventLogStream* dictionary);
    // After the log's contents were replaced or cleared: the dictionary and the generation read
    // again, a failure to read them failing nothing (they are read again at their next use).
    void readAgainAfterChange();
    Identity identity();

    // Not counted: the infobase keeps the log and detaches it before it goes. Held under its
    // mutex while refresh reads through it, so that a detach waits for a refresh under way.
    IInfoBase* infoBase_ = nullptr;
    std::mutex infoBaseMutex_;
    core::InterfacePtr<IEventLogFile> logFile_;
    core::InterfacePtr<IEventLogDictionary> dictionary_;
    core::InterfacePtr<IEventLogStream> records_;
    uint64_t generation_ = 0;
    std::mutex identityMutex_;
    Identity identity_;
};

}  // namespace korvane
