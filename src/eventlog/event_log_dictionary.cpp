// The dictionary of an event log: loading stream 2, translating names and numbers, and rewriting
// the stream whenever a name is added. Every operation runs under the log file's lock, which also
// serialises the threads of the process.
#include "eventlog/event_log_dictionary.h"

#include <cassert>
#include <string>

#include "eventlog/event_log_file.h"
#include "platform/core/file.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/utf8_input_file_stream.h"

namespace korvane {

namespace {

constexpr size_t initial_room = 100;

bool is_no_name(const core::GUID& name) { return core::is_null(name); }
bool is_no_name(const core::wstring& name) { return name.empty(); }

template <class List, class Name>
uint32_t append(List& list, const Name& name) {
    list.names.push_back(name);
    auto number = static_cast<uint32_t>(list.names.size());
    list.numbers.emplace(name, number);
    return number;
}

template <class List>
void reset(List& list) {
    list.names.clear();
    list.numbers.clear();
    list.numbers.reserve(initial_room);
}

// One section: {"Name",{count,item,item,...}}. The count is not needed: the items say how many.
template <class List>
void read_section(core::ListInStream& in, core::wstring_view name, List& list) {
    in.getBeginOfList();
    in.getKeyword(name);
    in.getBeginOfList();
    in.getUnsigned();
    while (in.hasMoreItems()) {
        typename decltype(list.names)::value_type item;
        in.get(item);
        // A name listed twice (a damaged stream) keeps its first number; the positions stay.
        list.names.push_back(item);
        list.numbers.emplace(item, static_cast<uint32_t>(list.names.size()));
    }
    in.getEndOfList();
    in.getEndOfList();
}

template <class List>
void write_section(core::ListOutStream& out, const char16_t* name, const List& list) {
    out.putBeginOfList();
    out.put(name);
    out.putBeginOfList();
    out.put(static_cast<unsigned>(list.names.size()));
    for (const auto& item : list.names) out.put(item);
    out.putEndOfList();
    out.putEndOfList();
}

template <class List, class Name>
void fill(const List& list, std::set<Name>& out) {
    out.clear();
    out.insert(list.names.begin(), list.names.end());
}

}  // namespace

void EventLogDictionary::attach(IEventLogFile* logFile) {
    assert(logFile != nullptr);
    logFile_ = core::InterfacePtr<IEventLogFile>(logFile);
    logFile_->openStream(stream_, 2);
    LogLock lock(logFile_.get());
    load();
}

void EventLogDictionary::clearLists() {
    reset(users_);
    reset(computers_);
    reset(applications_);
    reset(events_);
    reset(metadata_);
}

void EventLogDictionary::load() {
    clearLists();
    if (stream_->seek(0, core::seek_end) == 0) return;
    try {
        read_log_text(logFile_.get(), [&] {
            stream_->seek(0, core::seek_begin);
            core::UTF8_InputFileStream text(stream_.get());
            core::ListInStream in(text);
            in.getBeginOfList();
            in.getKeyword(u"Legend");
            read_section(in, u"Users", users_);
            read_section(in, u"Hosts", computers_);
            read_section(in, u"Apps", applications_);
            read_section(in, u"Events", events_);
            read_section(in, u"MDID", metadata_);
            in.getEndOfList();
        });
    } catch (...) {
        clearLists();
        throw;
    }
}

void EventLogDictionary::reload() {
    LogLock lock(logFile_.get());
    load();
}

core::wstring EventLogDictionary::text() const {
    core::ListOutStream out;
    out.putBeginOfList();
    out.put(u"Legend");
    write_section(out, u"Users", users_);
    write_section(out, u"Hosts", computers_);
    write_section(out, u"Apps", applications_);
    write_section(out, u"Events", events_);
    write_section(out, u"MDID", metadata_);
    out.putEndOfList();
    return out.text();
}

void EventLogDictionary::rewrite() {
    std::string bytes = core::to_utf8(text());
    auto* own = dynamic_cast<EventLogFile*>(logFile_.get());
    if (own != nullptr && !own->isExclusive()) {
        // The new text goes to a spare stream that then takes the place of stream 2: a kill on the
        // way leaves the old text whole, never a mix of old and new bytes.
        auto source = core::create_memory_file();
        source->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        source->seek(0, core::seek_begin);
        own->replaceDictionary(source.get());
        return;
    }
    // A private (exclusive) log, whose file a kill loses anyway, or a log file of another kind:
    // one write of the whole text, then the end set behind it.
    stream_->seek(0, core::seek_begin);
    stream_->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream_->setEndOfFile();
}

void EventLogDictionary::reloadOnce(CallState& call) {
    if (call.reloaded) return;
    call.reloaded = true;
    load();
}

uint32_t EventLogDictionary::translate(GuidList& list, const core::GUID& name, bool add, CallState& call) {
    if (is_no_name(name)) return 0;
    auto it = list.numbers.find(name);
    if (it == list.numbers.end() && !call.reloaded) {
        reloadOnce(call);
        it = list.numbers.find(name);
    }
    if (it != list.numbers.end()) return it->second;
    if (!add) return 0;
    call.added = true;
    return append(list, name);
}

uint32_t EventLogDictionary::translate(TextList& list, const core::wstring& name, bool add, CallState& call) {
    if (is_no_name(name)) return 0;
    auto it = list.numbers.find(name);
    if (it == list.numbers.end() && !call.reloaded) {
        reloadOnce(call);
        it = list.numbers.find(name);
    }
    if (it != list.numbers.end()) return it->second;
    if (!add) return 0;
    call.added = true;
    return append(list, name);
}

void EventLogDictionary::namesToNumbers(const core::GUID& user, const core::wstring& computer,
                                        const core::wstring& application, const core::wstring& event,
                                        const core::GUID& metadata, uint32_t& userNumber, uint32_t& computerNumber,
                                        uint32_t& applicationNumber, uint32_t& eventNumber, uint32_t& metadataNumber) {
    LogLock lock(logFile_.get());
    CallState call;
    userNumber = translate(users_, user, true, call);
    computerNumber = translate(computers_, computer, true, call);
    applicationNumber = translate(applications_, application, true, call);
    eventNumber = translate(events_, event, true, call);
    metadataNumber = translate(metadata_, metadata, true, call);
    if (!call.added) return;
    try {
        rewrite();
    } catch (...) {
        // Names that did not reach the stream must not be handed out by later calls: a record
        // written with such a number would name nothing once the log is read again.
        try {
            load();
        } catch (...) {
            // load() leaves the lists empty; the next lookup reads the stream again.
        }
        throw;
    }
}

bool EventLogDictionary::knows(const GuidList& list, uint32_t number, CallState& call) {
    if (number > list.names.size()) reloadOnce(call);
    return number >= 1 && number <= list.names.size();
}

bool EventLogDictionary::knows(const TextList& list, uint32_t number, CallState& call) {
    if (number > list.names.size()) reloadOnce(call);
    return number >= 1 && number <= list.names.size();
}

void EventLogDictionary::numbersToNames(uint32_t userNumber, uint32_t computerNumber, uint32_t applicationNumber,
                                        uint32_t eventNumber, uint32_t metadataNumber, core::GUID& user,
                                        core::wstring& computer, core::wstring& application, core::wstring& event,
                                        core::GUID& metadata) {
    LogLock lock(logFile_.get());
    CallState call;
    user = knows(users_, userNumber, call) ? users_.names[userNumber - 1] : core::GUID{};
    computer = knows(computers_, computerNumber, call) ? computers_.names[computerNumber - 1] : core::wstring();
    application =
        knows(applications_, applicationNumber, call) ? applications_.names[applicationNumber - 1] : core::wstring();
    event = knows(events_, eventNumber, call) ? events_.names[eventNumber - 1] : core::wstring();
    metadata = knows(metadata_, metadataNumber, call) ? metadata_.names[metadataNumber - 1] : core::GUID{};
}

void EventLogDictionary::nameSetsToNumberSets(
    const std::set<core::GUID>& users, const std::set<core::wstring>& computers,
    const std::set<core::wstring>& applications, const std::set<core::wstring>& events,
    const std::set<core::GUID>& metadata, std::set<uint32_t>& userNumbers, std::set<uint32_t>& computerNumbers,
    std::set<uint32_t>& applicationNumbers, std::set<uint32_t>& eventNumbers, std::set<uint32_t>& metadataNumbers) {
    LogLock lock(logFile_.get());
    CallState call;
    // A name that is not listed is left out: no record carries it, so it selects nothing. The
    // empty name stays in as 0, the number of records that have none.
    auto translateAll = [&](auto& list, const auto& in, std::set<uint32_t>& numbers) {
        numbers.clear();
        for (const auto& name : in) {
            uint32_t number = translate(list, name, false, call);
            if (number != 0 || is_no_name(name)) numbers.insert(number);
        }
    };
    translateAll(users_, users, userNumbers);
    translateAll(computers_, computers, computerNumbers);
    translateAll(applications_, applications, applicationNumbers);
    translateAll(events_, events, eventNumbers);
    translateAll(metadata_, metadata, metadataNumbers);
}

void EventLogDictionary::getLists(std::set<core::GUID>& users, std::set<core::wstring>& computers,
                                  std::set<core::wstring>& applications, std::set<core::wstring>& events,
                                  std::set<core::GUID>& metadata) {
    LogLock lock(logFile_.get());
    load();
    fill(users_, users);
    fill(computers_, computers);
    fill(applications_, applications);
    fill(events_, events);
    fill(metadata_, metadata);
}

}  // namespace korvane
