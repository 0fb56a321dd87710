// A complete event log for tests: the file, its dictionary and the log over a fake infobase, plus
// appending records with chosen dates (writeEvent always stamps the current date).
#pragma once

#include "eventlog/event_log.h"
#include "eventlog/event_log_dictionary.h"
#include "eventlog_test_support.h"
#include "fakes/fake_event_log_owner.h"

namespace korvane::testing {

// A user and a metadata object the records of the event log tests name.
inline constexpr core::GUID user_1 = core::make_guid("{0000000A-0000-0000-0000-000000000001}");
inline constexpr core::GUID object_1 = core::make_guid("{0000000B-0000-0000-0000-000000000001}");

struct TestLog {
    core::InterfacePtr<IEventLogFile> file;
    core::InterfacePtr<IEventLogDictionary> dictionary;
    core::InterfacePtr<IEventLog> log;
    core::InterfacePtr<FakeEventLogOwner> owner;

    TestLog(const std::string& path, int mode = log_open_shared, const core::GUID& id = id_a)
        : TestLog(open_log(path, id, mode), id) {}

    // A log over a log file already open.
    TestLog(core::InterfacePtr<IEventLogFile> opened, const core::GUID& id)
        : file(std::move(opened)), owner(new FakeEventLogOwner()) {
        owner->infobaseId = id;
        auto dictionaryInit = core::make_object<EventLogDictionary, IEventLogDictionaryInit>();
        dictionaryInit->attach(file.get());
        dictionary = dictionaryInit.query<IEventLogDictionary>();
        auto init = core::make_object<EventLog, IEventLogInit>();
        init->attach(file.get(), dictionary.get(), owner.get());
        log = init.query<IEventLog>();
    }

    IEventLogInit* init() { return log.query<IEventLogInit>().get(); }

    // Appends `record` as writeEvent would, keeping its date.
    void append(const EventLogRecord& record) {
        LogLock lock(file.get());
        auto records = stream_of(file.get(), 1);
        uint64_t length = records->seek(0, core::seek_end);
        std::string bytes = EventLog::recordBytes(record, *dictionary, length);
        write_string(records.get(), bytes);
    }

    std::vector<EventLogRecord> all() {
        std::vector<EventLogRecord> out;
        log->readForward(0, 1000000, {}, out);
        return out;
    }

    std::string dictionaryText() { return read_all(stream_of(file.get(), 2).get()); }
    std::string recordsText() { return read_all(stream_of(file.get(), 1).get()); }
};

// A record dated on day `day` of January 2026 at `hour`, with a comment naming it.
inline EventLogRecord dated_record(int day, int hour = 12, const core::wstring& comment = u"") {
    EventLogRecord record;
    record.date = core::Date(2026, 1, day, hour, 0, 0);
    record.sessionNumber = 7;
    record.computer = u"PC1";
    record.application = u"Designer";
    record.event = {u"_$Data$_.New", event_level_information};
    record.comment = comment.empty() ? u"day " + core::ascii_to_wide(std::to_string(day)) : comment;
    return record;
}

inline std::vector<core::wstring> comments_of(const std::vector<EventLogRecord>& records) {
    std::vector<core::wstring> out;
    for (const auto& r : records) out.push_back(r.comment);
    return out;
}

}  // namespace korvane::testing
