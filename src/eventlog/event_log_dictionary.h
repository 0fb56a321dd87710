// EventLogDictionary: the five name lists of a log (users, computers, applications, events,
// metadata) kept in stream 2, which turn the names of events into the small numbers of records.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "interfaces/event_log.h"
#include "platform/core/case_fold.h"
#include "platform/core/guid.h"
#include "platform/core/object.h"

namespace korvane {

class EventLogDictionary final : public core::Implements<IEventLogDictionaryInit, IEventLogDictionary> {
public:
    EventLogDictionary() = default;

    // IEventLogDictionaryInit
    void attach(IEventLogFile* logFile) override;

    // IEventLogDictionary
    void namesToNumbers(const core::GUID& user, const core::wstring& computer, const core::wstring& application,
                        const core::wstring& event, const core::GUID& metadata, uint32_t& userNumber,
                        uint32_t& computerNumber, uint32_t& applicationNumber, uint32_t& eventNumber,
                        uint32_t& metadataNumber) override;
    void numbersToNames(uint32_t userNumber, uint32_t computerNumber, uint32_t applicationNumber, uint32_t eventNumber,
                        uint32_t metadataNumber, core::GUID& user, core::wstring& computer, core::wstring& application,
                        core::wstring& event, core::GUID& metadata) override;
    void nameSetsToNumberSets(const std::set<core::GUID>& users, const std::set<core::wstring>& computers,
                              const std::set<core::wstring>& applications, const std::set<core::wstring>& events,
                              const std::set<core::GUID>& metadata, std::set<uint32_t>& userNumbers,
                              std::set<uint32_t>& computerNumbers, std::set<uint32_t>& applicationNumbers,
                              std::set<uint32_t>& eventNumbers, std::set<uint32_t>& metadataNumbers) override;
    void getLists(std::set<core::GUID>& users, std::set<core::wstring>& computers,
                  std::set<core::wstring>& applications, std::set<core::wstring>& events,
                  std::set<core::GUID>& metadata) override;
    void reload() override;

    // The stream's text as it would be written now (tests and diagnostics).
    core::wstring text() const;

private:
    // A list of names with the map from name to number (its position, from 1).
    struct GuidList {
        std::vector<core::GUID> names;
        std::unordered_map<core::GUID, uint32_t, core::GuidHash> numbers;
    };
    struct TextList {
        std::vector<core::wstring> names;
        std::unordered_map<core::wstring, uint32_t, core::NoCaseHash, core::NoCaseEqual> numbers;
    };
    // What one call has done so far: the stream is reread at most once per call.
    struct CallState {
        bool reloaded = false;
        bool added = false;
    };

    void clearLists();
    void load();
    void rewrite();
    void reloadOnce(CallState& call);
    uint32_t translate(GuidList& list, const core::GUID& name, bool add, CallState& call);
    uint32_t translate(TextList& list, const core::wstring& name, bool add, CallState& call);
    bool knows(const GuidList& list, uint32_t number, CallState& call);
    bool knows(const TextList& list, uint32_t number, CallState& call);

    core::InterfacePtr<IEventLogFile> logFile_;
    core::InterfacePtr<IEventLogStream> stream_;
    GuidList users_;
    TextList computers_;
    TextList applications_;
    TextList events_;
    GuidList metadata_;
};

}  // namespace korvane
