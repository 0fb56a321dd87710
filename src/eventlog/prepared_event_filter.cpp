// Preparing a reader's filter: names become dictionary numbers, levels flags, texts upper case.
#include "eventlog/prepared_event_filter.h"

#include "eventlog/event_record_text.h"
#include "platform/core/case_fold.h"

namespace korvane {

namespace {

// The last moment an open upper bound stands for.
const core::Date& open_upper_bound() {
    static const core::Date bound(3999, 12, 31, 23, 59, 59);
    return bound;
}

}  // namespace

PreparedEventFilter PreparedEventFilter::all() {
    PreparedEventFilter prepared;
    prepared.to = open_upper_bound();
    return prepared;
}

PreparedEventFilter PreparedEventFilter::prepare(const EventLogFilter& filter, IEventLogDictionary& dictionary) {
    PreparedEventFilter prepared = all();
    prepared.from = filter.from;
    if (!filter.to.isEmpty()) prepared.to = filter.to;

    EventLogNameLists names{filter.users, filter.computers, filter.applications, filter.events, filter.metadata};
    EventLogNumberSets numbers;
    dictionary.numberSetsOf(names, numbers);
    // A set that names only unknown names translates to no number at all; it still restricts
    // (it selects nothing) instead of becoming "all".
    auto take = [](NumberSet& set, bool named, std::set<uint32_t>& from) {
        set.restricted = named;
        set.numbers = std::move(from);
    };
    take(prepared.users, !filter.users.empty(), numbers.users);
    take(prepared.computers, !filter.computers.empty(), numbers.computers);
    take(prepared.applications, !filter.applications.empty(), numbers.applications);
    take(prepared.events, !filter.events.empty(), numbers.events);
    take(prepared.metadata, !filter.metadata.empty(), numbers.metadata);

    if (!filter.levels.empty()) {
        prepared.anyLevel = false;
        for (int i = 0; i < 4; ++i) prepared.levels[i] = filter.levels.count(i) != 0;
    }
    prepared.comment = core::to_upper(filter.comment);
    prepared.dataPresentation = core::to_upper(filter.dataPresentation);

    // A reference given as the data value is compared as the reference it stands for, the way
    // records store it.
    core::Value data;
    TableRecordRef ref;
    EventRecordText::splitData(filter.data, data, ref);
    prepared.hasData = !data.isUndefined();
    prepared.data = data;
    prepared.dataRef = filter.dataRef.isEmpty() ? ref : filter.dataRef;
    return prepared;
}

bool PreparedEventFilter::admitsDate(const core::Date& date) const {
    if (!from.isEmpty() && date < from) return false;
    return !(to < date);
}

bool PreparedEventFilter::admitsLevel(unsigned level) const {
    if (anyLevel) return true;
    // A stored level outside 0 to 3 is selected only by a filter that lists no level.
    return level < 4 && levels[level];
}

bool PreparedEventFilter::containsUpper(const core::wstring& text, const core::wstring& upperNeedle) {
    if (upperNeedle.empty()) return true;
    return core::to_upper(text).find(upperNeedle) != core::wstring::npos;
}

}  // namespace korvane
