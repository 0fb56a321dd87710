// EventRecordText: the brace-list text of one event record (names replaced by dictionary numbers)
// and the test of a stored record against a prepared filter while it is being read.
#pragma once

#include "interfaces/event_log.h"

namespace core {
class ListInStream;
class ListOutStream;
}  // namespace core

namespace korvane {

struct PreparedEventFilter;

class EventRecordText {
public:
    // Writes `record` as one list of eleven items, adding its names to the dictionary.
    static void write(core::ListOutStream& out, const EventLogRecord& record, IEventLogDictionary& dictionary);

    // Reads the next record list. When it passes `filter`, fills `record` and answers true;
    // otherwise the rest of the list is skipped unread and the answer is false.
    static bool readMatching(core::ListInStream& in, const PreparedEventFilter& filter, IEventLogDictionary& dictionary,
                             EventLogRecord& record);

    // A reference value is stored as the record it refers to: `ref` receives that record and
    // `value` Undefined. Any other value is kept as it is with an all-zero `ref`.
    static void splitData(const core::Value& data, core::Value& value, TableRecordRef& ref);

    // The data list alone: {"U"}, {"R",table:guid}, {"L"}, {"B",b}, {"N",n}, {"S","s"}, {"D",d}.
    static void writeData(core::ListOutStream& out, const core::Value& value, const TableRecordRef& ref);
    static void readData(core::ListInStream& in, core::Value& value, TableRecordRef& ref);
};

}  // namespace korvane
