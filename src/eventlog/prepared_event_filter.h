// PreparedEventFilter: a reader's filter translated once per read into dictionary numbers, level
// flags and upper-cased texts, so that each stored record is tested while it is being read.
#pragma once

#include <cstdint>
#include <set>

#include "interfaces/event_log.h"

namespace korvane {

struct PreparedEventFilter {
    // A set of numbers that restricts a field only when the filter named something for it.
    struct NumberSet {
        bool restricted = false;
        std::set<uint32_t> numbers;
        bool admits(uint32_t number) const { return !restricted || numbers.count(number) != 0; }
    };

    core::Date from;
    core::Date to;
    NumberSet users;
    NumberSet computers;
    NumberSet applications;
    NumberSet events;
    NumberSet metadata;
    bool anyLevel = true;  // the filter lists no level: every level, known or not, matches
    bool levels[4] = {true, true, true, true};
    core::wstring comment;  // upper case; empty: any
    bool hasData = false;
    core::Value data;
    TableRecordRef dataRef;          // null record id: any
    core::wstring dataPresentation;  // upper case; empty: any

    // Prepares `filter` against the dictionary of the log being read (under the log's lock).
    static PreparedEventFilter prepare(const EventLogFilter& filter, IEventLogDictionary& dictionary);
    // A filter that selects every record (reduce reads the whole log through it).
    static PreparedEventFilter all();

    bool admitsDate(const core::Date& date) const;
    bool admitsLevel(unsigned level) const;
    // Whether `text` contains `upperNeedle` (upper case already), letter case ignored.
    static bool containsUpper(const core::wstring& text, const core::wstring& upperNeedle);
};

}  // namespace korvane
