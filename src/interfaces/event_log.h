// The event log's interfaces, class ids and records: the log file, its streams, the dictionary,
// the log itself and the log manager service, as the infobase and the global context use them.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "interfaces/ref_value.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

inline constexpr core::GUID CLSID_EventLog = core::make_guid("{71ECE55B-37C8-4442-9ADC-FCBB87C57D91}");
inline constexpr core::GUID CLSID_EventLogFile = core::make_guid("{89F2F501-05C2-410D-B56D-327E394EE7C8}");
inline constexpr core::GUID CLSID_EventLogDictionary = core::make_guid("{B6D6769E-735E-4F04-948E-D9B8E255128B}");
inline constexpr core::GUID CLSID_LogMngr = core::make_guid("{6905342A-B959-420E-AD01-E5146209F036}");
// The kind (core::Exception::kind) of the event log's own error: the log file is damaged or is
// not a log of this infobase. Its text names the file.
inline constexpr core::GUID event_log_error_kind = core::make_guid("{78BA014A-7575-443B-8F15-6CD9F0B214F7}");

// Open modes of a log file: shared between processes, read-only, and (any other value) exclusive.
enum EventLogOpenMode : int { log_open_exclusive = 0, log_open_shared = 1, log_open_read_only = 2 };

// Event levels, the ordinals of the script language's EventLogLevel.
enum EventLogLevelOrdinal : int {
    event_level_note = 0,
    event_level_information = 1,
    event_level_warning = 2,
    event_level_error = 3,
};

// An event being written: its id (e.g. "_$Data$_.New") and its level.
struct EventLogEventId {
    core::wstring id;
    int level = event_level_note;
};

// One event as writers give it and readers get it back.
struct EventLogRecord {
    core::Date date;
    uint32_t sessionNumber = 0;
    core::GUID user{};
    core::wstring computer;
    core::wstring application;
    EventLogEventId event;
    core::wstring comment;
    core::GUID metadata{};
    core::Value data;        // Undefined for a reference: its record is in dataRef
    TableRecordRef dataRef;  // all zero unless the data is a reference
    core::wstring dataPresentation;
};

// The selection of a read. Every empty field selects everything.
struct EventLogFilter {
    core::Date from;  // inclusive; empty: no lower bound
    core::Date to;    // inclusive; empty: no upper bound
    std::set<core::GUID> users;
    std::set<core::wstring> computers;
    std::set<core::wstring> applications;
    std::set<int> levels;
    std::set<core::wstring> events;
    core::wstring comment;  // the comment must contain it, letter case ignored
    std::set<core::GUID> metadata;
    core::Value data;                // Undefined: any
    TableRecordRef dataRef;          // null record id: any
    core::wstring dataPresentation;  // the presentation must contain it, letter case ignored
};

// The five name lists of the dictionary, in their fixed order.
struct EventLogNameLists {
    std::set<core::GUID> users;
    std::set<core::wstring> computers;
    std::set<core::wstring> applications;
    std::set<core::wstring> events;
    std::set<core::GUID> metadata;
};

// Numbers of the dictionary, in the same order (0 stands for no name).
struct EventLogNumbers {
    uint32_t user = 0;
    uint32_t computer = 0;
    uint32_t application = 0;
    uint32_t event = 0;
    uint32_t metadata = 0;
};

struct EventLogNumberSets {
    std::set<uint32_t> users;
    std::set<uint32_t> computers;
    std::set<uint32_t> applications;
    std::set<uint32_t> events;
    std::set<uint32_t> metadata;
};

// A read position: a byte offset of stream 1 at a record boundary; 0 the beginning, this the end.
inline constexpr uint64_t event_log_end = 0x7FFFFFFFFFFFFFFFull;

class IEventLogFile;

// A numbered stream of a log file: a file of its own (with an empty URL) plus its log and generation.
class IEventLogStream : public core::IFile {
public:
    static constexpr core::GUID iid = core::make_guid("{3003E3B7-0A1E-4C0C-882A-D419D2546C37}");
    virtual void logFile(core::InterfacePtr<IEventLogFile>& out) = 0;  // slot 9
    virtual uint64_t generation() = 0;                                 // slot 10
};

class IEventLogFileOpen : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{FB700E88-01B4-4950-B262-80226CDA67F7}");
    // Opens (creating when missing, except read-only) the log at `url` for the infobase `id`.
    virtual void open(const core::URL& url, const core::GUID& infobaseId, int mode) = 0;   // slot 3
    virtual void openFile(core::IFile* file, const core::GUID& infobaseId, int mode) = 0;  // slot 4
};

class IEventLogFile : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D49AD246-C1F4-4588-9957-D8682955A119}");
    // Streams 1 to 496; any other number gives null.
    virtual void openStream(core::InterfacePtr<IEventLogStream>& out, unsigned number) = 0;  // slot 3
    virtual void infobaseId(core::GUID& out) = 0;                                            // slot 4
    virtual void copyTo(core::IFile* destination) = 0;                                       // slot 5
    virtual void clear() = 0;                                                                // slot 6
    virtual void lock() = 0;                                                                 // slot 7
    virtual void unlock() = 0;                                                               // slot 8
};

class IEventLogDictionaryInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2E652727-2141-41F1-9D6F-769CAC01BCD6}");
    virtual void attach(IEventLogFile* logFile) = 0;  // slot 3
};

class IEventLogDictionary : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5DD4408C-B595-4CF2-8F4C-F864E0B54E8E}");
    // Translates, adding the names that are not listed yet.
    virtual void namesToNumbers(const core::GUID& user, const core::wstring& computer, const core::wstring& application,
                                const core::wstring& event, const core::GUID& metadata, uint32_t& userNumber,
                                uint32_t& computerNumber, uint32_t& applicationNumber, uint32_t& eventNumber,
                                uint32_t& metadataNumber) = 0;  // slot 3
    virtual void numbersToNames(uint32_t userNumber, uint32_t computerNumber, uint32_t applicationNumber,
                                uint32_t eventNumber, uint32_t metadataNumber, core::GUID& user,
                                core::wstring& computer, core::wstring& application, core::wstring& event,
                                core::GUID& metadata) = 0;  // slot 4
    // Translates without adding: a name the dictionary does not list matches no record.
    virtual void nameSetsToNumberSets(const std::set<core::GUID>& users, const std::set<core::wstring>& computers,
                                      const std::set<core::wstring>& applications,
                                      const std::set<core::wstring>& events, const std::set<core::GUID>& metadata,
                                      std::set<uint32_t>& userNumbers, std::set<uint32_t>& computerNumbers,
                                      std::set<uint32_t>& applicationNumbers, std::set<uint32_t>& eventNumbers,
                                      std::set<uint32_t>& metadataNumbers) = 0;  // slot 5
    // Reloads, then fills each list (emptied first) with every name the dictionary lists.
    virtual void getLists(std::set<core::GUID>& users, std::set<core::wstring>& computers,
                          std::set<core::wstring>& applications, std::set<core::wstring>& events,
                          std::set<core::GUID>& metadata) = 0;  // slot 6
    virtual void reload() = 0;                                  // slot 7

    // Convenience outside the slots: the five lists into one record.
    void lists(EventLogNameLists& out) {
        getLists(out.users, out.computers, out.applications, out.events, out.metadata);
    }
    // Convenience outside the slots: the five numbers or sets in one record.
    void numbersOf(const core::GUID& user, const core::wstring& computer, const core::wstring& application,
                   const core::wstring& event, const core::GUID& metadata, EventLogNumbers& out) {
        namesToNumbers(user, computer, application, event, metadata, out.user, out.computer, out.application, out.event,
                       out.metadata);
    }
    void namesOf(const EventLogNumbers& numbers, core::GUID& user, core::wstring& computer, core::wstring& application,
                 core::wstring& event, core::GUID& metadata) {
        numbersToNames(numbers.user, numbers.computer, numbers.application, numbers.event, numbers.metadata, user,
                       computer, application, event, metadata);
    }
    void numberSetsOf(const EventLogNameLists& names, EventLogNumberSets& out) {
        nameSetsToNumberSets(names.users, names.computers, names.applications, names.events, names.metadata, out.users,
                             out.computers, out.applications, out.events, out.metadata);
    }
};

class IInfoBase;

// The log is kept by its infobase, which it writes for. It keeps the infobase without a counted
// reference (the infobase's own reference to the log would otherwise keep both alive), so the
// infobase tells it through IEventLogDetach before it lets the log go. A null infobase (a log
// opened only to read) leaves the settings as they start: a threshold above every level.
class IEventLogInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DE51F4A3-16CE-44B4-88CE-2A5EC711986B}");
    virtual void attach(IEventLogFile* logFile, IEventLogDictionary* dictionary,
                        IInfoBase* infoBase) = 0;  // slot 3
    // Reads the infobase's log settings, connection number, application id, host name and the
    // logged-in user's id (null when nobody is logged in) through its operations 19, 5, 6, 7, 10.
    virtual void refresh() = 0;  // slot 4
};

// The infobase of a log is going: from here on the log reads nothing of it (refresh keeps the
// identity it read last). An event log that lacks this interface keeps nothing it could misuse.
class IEventLogDetach : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{0614DC1A-D209-4913-BB6E-782843DA15E0}");
    virtual void detachInfoBase() = 0;  // slot 3
};

class IEventLog : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{EBFDF9A8-3C31-42B5-85B1-FB7F774E6DAC}");
    virtual void writeEvent(const EventLogEventId& event, const core::wstring& comment, const core::GUID& metadata,
                            const core::Value& data,
                            const core::wstring& dataPresentation) = 0;  // slot 3
    // Up to `count` matching records from `position` on, oldest first; returns the position reached.
    virtual uint64_t readForward(uint64_t position, unsigned count, const EventLogFilter& filter,
                                 std::vector<EventLogRecord>& out) = 0;  // slot 4
    // Up to `count` matching records before `position`, oldest first; returns the position reached.
    virtual uint64_t readBackward(uint64_t position, unsigned count, const EventLogFilter& filter,
                                  std::vector<EventLogRecord>& out) = 0;  // slot 5
    // The dictionary's lists (its getLists).
    virtual void getDictionaryLists(std::set<core::GUID>& users, std::set<core::wstring>& computers,
                                    std::set<core::wstring>& applications, std::set<core::wstring>& events,
                                    std::set<core::GUID>& metadata) = 0;  // slot 6
    // Mode 1 removes the records dated up to `date` (empty: all); `saveTo` receives them as a log.
    virtual void reduce(int mode, const core::Date& date, core::IFile* saveTo) = 0;  // slot 7
    // Writes the records the filter selects to `to` as a log; this log is unchanged.
    virtual void extract(const EventLogFilter& filter, core::IFile* to) = 0;  // slot 8

    // Convenience outside the slots: the five lists into one record.
    void dictionaryLists(EventLogNameLists& out) {
        getDictionaryLists(out.users, out.computers, out.applications, out.events, out.metadata);
    }
};

// The process-wide log manager: event presentations and the texts of the log's errors.
class ILogMngr : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{45C90BAD-7C9C-4CDF-918C-ABEBF99B7B00}");
    virtual void registerPresentation(const core::wstring& eventId,
                                      const core::wstring& presentation) = 0;         // slot 3
    virtual void presentation(core::wstring& out, const core::wstring& eventId) = 0;  // slot 4
    virtual void errorText(core::wstring& out, int code) = 0;                         // slot 5
};

}  // namespace korvane
