// The event log: writing 100,000 events to a shared log file, and reading them back through a
// filter that selects one event in ten. Prints events per second for both.
#include "eventlog/event_log.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "eventlog/event_log_dictionary.h"
#include "eventlog/event_log_file.h"
#include "fakes/fake_event_log_owner.h"
#include "platform/core/object.h"

namespace {

// Each benchmark builds a Log, a temporary directory with an event log opened in it, and fills it
// through write_events. The write benchmark does this inside its timed loop, so the set-up and the
// removal of the directory count towards its time. The read benchmark fills one log before timing
// starts and then scans the same events in every iteration.
constexpr int event_count = 100000;

struct Log {
    std::filesystem::path dir;
    core::InterfacePtr<korvane::IEventLog> log;

    Log() {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "evbenchXXXXXX").string();
        dir = mkdtemp(pattern.data());
        auto opener = core::make_object<korvane::EventLogFile, korvane::IEventLogFileOpen>();
        core::InterfacePtr<korvane::testing::FakeEventLogOwner> owner(new korvane::testing::FakeEventLogOwner());
        owner->infobaseId = core::make_guid("{11111111-2222-3333-4444-555555555555}");
        owner->application = u"Bench";
        // The file is opened with the owner's own id, so both name the same infobase.
        const core::GUID id = owner->infobaseId;
        opener->open(core::URL::fromNativePath((dir / "Z7k5.log").string()), id, korvane::log_open_shared);
        auto file = opener.query<korvane::IEventLogFile>();
        auto dictionary = core::make_object<korvane::EventLogDictionary, korvane::IEventLogDictionaryInit>();
        dictionary->attach(file.get());
        auto init = core::make_object<korvane::EventLog, korvane::IEventLogInit>();
        init->attach(file.get(), dictionary.query<korvane::IEventLogDictionary>().get(), owner.get());
        log = init.query<korvane::IEventLog>();
    }
    ~Log() {
        // The log is released before the directory that holds its file is removed.
        log.reset();
        std::filesystem::remove_all(dir);
    }
};

void write_events(korvane::IEventLog& log) {
    for (int i = 0; i < event_count; ++i) {
        // Indexes 0, 10, 20 up to 99990 become "Rare": 10,000 of the 100,000 events.
        korvane::EventLogEventId event{i % 10 == 0 ? u"Rare" : u"_$Data$_.Update", 1};
        log.writeEvent(event, u"Changed item " + core::ascii_to_wide(std::to_string(i)), {},
                       core::Value(core::Numeric(i)), u"Item");
    }
}

void BM_WriteEvents(benchmark::State& state) {
    for (auto _ : state) {
        Log log;
        write_events(*log.log);
    }
    state.counters["events/s"] =
        benchmark::Counter(double(event_count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadWithFilter(benchmark::State& state) {
    Log log;
    write_events(*log.log);
    korvane::EventLogFilter filter;
    filter.events = {u"Rare"};
    size_t found = 0;
    for (auto _ : state) {
        std::vector<korvane::EventLogRecord> out;
        // Reset for each pass, so the check after the loop judges the last pass alone.
        found = 0;
        for (uint64_t position = 0; position != korvane::event_log_end;) {
            // Each call answers the position where the next one starts, until event_log_end stops
            // the loop.
            position = log.log->readForward(position, 1000, filter, out);
            found += out.size();
        }
    }
    if (found != event_count / 10) state.SkipWithError("wrong number of events read");
    // The rate counts all the events in the log, not just the 10,000 that pass the filter.
    state.counters["events/s"] =
        benchmark::Counter(double(event_count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadWithFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
