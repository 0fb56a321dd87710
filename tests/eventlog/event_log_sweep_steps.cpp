// The steps of a fault sweep over the log's write paths: this test program run again with
// KORVANE_EVENTLOG_SWEEP set (one process a step, before any test starts) on the log file named by
// KORVANE_EVENTLOG_SWEEP_LOG. "make" writes 40 records (January 1 to 20, two a day); "append"
// writes one record through writeEvent from a computer the dictionary does not know yet; "reduce"
// removes the records up to January 10, saving them to "<log>.saved"; "reduce-all" removes every
// record (a reduce without a date), saving the log whole to "<log>.saved"; "read" prints the
// records' comments in order, joined by ",", and ends with status 1 when the log does not open or
// read. "grow" writes three and a half pages into stream 3 (a stream the log does not use), "cut"
// cuts it to 10 bytes, giving back every page but its first data page. "census" prints what the
// file's pages are used for and stream 3's length ("twice N outside N lost N length N"), the file
// read as it lies.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "event_log_test_log.h"
#include "page_census.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "support/child_process.h"

namespace korvane::testing {
namespace {

void run_step(const std::string& step, const std::string& path) {
    if (step == "census") {
        const PageCensus census = take_census(path);
        uint64_t length = 0;
        {
            TestLog log(path);
            length = stream_of(log.file.get(), 3)->seek(0, core::seek_end);
        }
        test_support::child_say("twice " + std::to_string(census.listedTwice) + " outside " +
                                std::to_string(census.outside) + " lost " + std::to_string(census.lost) + " length " +
                                std::to_string(length));
        return;
    }
    TestLog log(path);
    if (step == "make") {
        for (int i = 0; i < 40; ++i)
            log.append(dated_record(1 + i / 2, i % 2 == 0 ? 10 : 14, u"r" + core::ascii_to_wide(std::to_string(i))));
    } else if (step == "append") {
        log.owner->computer = u"PC-NEW";
        log.init()->refresh();
        log.log->writeEvent({u"_$Data$_.Update", event_level_warning}, u"appended", object_1, core::Value(), u"");
    } else if (step == "reduce") {
        core::InterfacePtr<core::IFile> saved;
        core::current_file_system()->open(saved, url_of(path + ".saved"),
                                          core::open_read | core::open_write | core::open_create);
        log.log->reduce(1, core::Date(2026, 1, 10, 23, 0, 0), saved.get());
    } else if (step == "reduce-all") {
        core::InterfacePtr<core::IFile> saved;
        core::current_file_system()->open(saved, url_of(path + ".saved"),
                                          core::open_read | core::open_write | core::open_create);
        log.log->reduce(1, core::Date(), saved.get());
    } else if (step == "grow") {
        write_string(stream_of(log.file.get(), 3).get(), std::string(3 * 65536 + 32768, 'g'));
    } else if (step == "cut") {
        auto stream = stream_of(log.file.get(), 3);
        stream->seek(10, core::seek_begin);
        stream->setEndOfFile();
    } else {
        std::string text;
        for (const EventLogRecord& record : log.all())
            text += (text.empty() ? "" : ",") + core::to_utf8(record.comment);
        test_support::child_say(text);
    }
}

const bool sweep_step_started = [] {
    const char* step = ::getenv("KORVANE_EVENTLOG_SWEEP");
    if (step == nullptr) return false;
    int status = 0;
    try {
        run_step(step, ::getenv("KORVANE_EVENTLOG_SWEEP_LOG"));
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
        status = 1;
    }
    _exit(status);
}();

}  // namespace
}  // namespace korvane::testing
