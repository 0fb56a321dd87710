// A system call of the log's writer that fails (EIO, made so by strace in a child process that
// runs one step of event_log_sweep_steps.cpp) fails the write with the file error and leaves a log
// that reads as before: a failing seek is never taken for position 0, where the header lies, and
// a reduce that fails half-way leaves the old records or the new, never a cut list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "event_log_test_log.h"
#include "eventlog_test_support.h"
#include "page_census.h"
#include "support/child_process.h"
#include "support/strace.h"
#include "support/test_shard.h"

namespace korvane::testing {
namespace {

// One step of the sweep steps on the log, under strace failing the `when`th `call` on the log
// file with EIO when `call` is given; the step's report ("" for none).
std::string io_error_step(const std::string& step, const std::string& log, const std::string& call = {}, int when = 0) {
    const std::string strace = test_support::strace_path();
    // strace runs this test program by its own name (/proc/self/exe would be strace itself).
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    test_support::ChildProcess child([&] {
        ::setenv("KORVANE_EVENTLOG_SWEEP", step.c_str(), 1);
        ::setenv("KORVANE_EVENTLOG_SWEEP_LOG", log.c_str(), 1);
        if (call.empty()) ::execl("/proc/self/exe", "io-error-step", static_cast<char*>(nullptr));
        const std::string trace = "trace=" + call;
        const std::string inject = "inject=" + call + ":error=EIO:when=" + std::to_string(when);
        const char* args[] = {strace.c_str(),
                              "-f",
                              "-qq",
                              "-o",
                              "/dev/null",
                              "-E",
                              "ASAN_OPTIONS=detect_leaks=0",
                              "-P",
                              log.c_str(),
                              "-e",
                              trace.c_str(),
                              "-e",
                              inject.c_str(),
                              self.c_str(),
                              nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    return child.readLine();
}

// How many `call`s on the log file a step makes, counted by strace in a run without a failure.
int calls_made(const std::string& step, const std::string& log, const std::string& call) {
    const std::string strace = test_support::strace_path();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string trace = log + ".trace";
    test_support::ChildProcess child([&] {
        ::setenv("KORVANE_EVENTLOG_SWEEP", step.c_str(), 1);
        ::setenv("KORVANE_EVENTLOG_SWEEP_LOG", log.c_str(), 1);
        const std::string traced = "trace=" + call;
        const char* args[] = {
            strace.c_str(), "-f",        "-qq", "-o",           trace.c_str(), "-E",   "ASAN_OPTIONS=detect_leaks=0",
            "-P",           log.c_str(), "-e",  traced.c_str(), self.c_str(),  nullptr};
        ::execv(args[0], const_cast<char* const*>(args));
    });
    EXPECT_EQ(child.readLine(), "");
    child.finish();
    std::ifstream in(trace);
    int calls = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(call + "(") != std::string::npos) ++calls;
    std::filesystem::remove(trace);
    return calls;
}

// The length of stream 3 as this process reads the log.
uint64_t stream_three_length(const std::string& log) {
    TestLog opened(log);
    return stream_of(opened.file.get(), 3)->seek(0, core::seek_end);
}

// The records' comments in order, joined by ",", as this process reads the log; the error's text
// when it does not open or read.
std::string read_comments(const std::string& log) {
    std::string read;
    try {
        TestLog opened(log);
        for (const EventLogRecord& record : opened.all())
            read += (read.empty() ? "" : ",") + core::to_utf8(record.comment);
    } catch (const core::Exception& e) {
        read = "error " + core::to_utf8(e.text());
    }
    return read;
}

// An append with the n-th seek on the log failing, for every n the append makes: it answers with
// an error or not at all, and the log reads its 40 records, with the appended one only where the
// append went through. With a seek answered by position 0 the header was written over and the
// log read no record.
TEST(EventLogIoErrors, AFailingSeekNeverWritesOverTheHeader) {
    if (test_support::strace_path().empty())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    TempFolder folder;
    const std::string made = folder.file("made.log");
    const std::string log = folder.file("Z7k5.log");
    ASSERT_EQ(io_error_step("make", made), "");
    std::string before;
    for (int i = 0; i < 40; ++i) before += (i ? ",r" : "r") + std::to_string(i);
    int failed = 0;
    for (int n = 1; n <= 64; ++n) {
        std::filesystem::copy_file(made, log, std::filesystem::copy_options::overwrite_existing);
        const std::string answer = io_error_step("append", log, "lseek", n);
        const std::string read = read_comments(log);
        if (answer.empty()) {
            // No n-th seek: the append went through, and every smaller n was swept.
            EXPECT_EQ(read, before + ",appended") << "lseek " << n;
            break;
        }
        ++failed;
        EXPECT_EQ(answer.rfind("error ", 0), 0u) << "lseek " << n << ": " << answer;
        EXPECT_EQ(read, before) << "lseek " << n << ": " << answer;
    }
    EXPECT_GT(failed, 0) << "the append made no seek on the log";
}

// A reduce with the n-th write on the log failing, for every n the reduce makes, and with each of
// its last seeks failing (the dictionary read again once the records are replaced): the log reads
// its 40 records, or the 20 that the reduce keeps; never a cut list. A reduce that answers an error
// left the 40, one that answers success the 20: once the new descriptors are written, a failure
// while the old pages are given back or the dictionary is read again fails no reduce (pages it
// leaves unlisted are taken back by the next one; the dictionary is read at its next use). Before,
// such a reduce answered an error while the log read the 20.
TEST(EventLogIoErrors, AReduceWhoseWriteFailsLeavesTheOldOrTheNewRecords) {
    if (test_support::strace_path().empty())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    TempFolder folder;
    const std::string made = folder.file("made.log");
    const std::string log = folder.file("Z7k5.log");
    ASSERT_EQ(io_error_step("make", made), "");
    std::string before, after;
    for (int i = 0; i < 40; ++i) before += (i ? ",r" : "r") + std::to_string(i);
    for (int i = 20; i < 40; ++i) after += (i > 20 ? ",r" : "r") + std::to_string(i);
    int failed = 0;
    const struct {
        const char* call;
        int last;  // only the last so many calls fail in turn (0: every one)
    } sweeps[] = {{"write", 0}, {"lseek", 8}};
    for (const auto& sweep : sweeps) {
        std::filesystem::copy_file(made, log, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(log + ".saved");
        const int calls = calls_made("reduce", log, sweep.call);
        ASSERT_GT(calls, sweep.last) << "the reduce made too few " << sweep.call << " calls on the log";
        const int from = sweep.last == 0 ? 1 : calls - sweep.last + 1;
        for (int n = from; n <= calls; ++n) {
            if (!test_support::in_sweep(static_cast<size_t>(n - from), static_cast<size_t>(calls - from))) continue;
            SCOPED_TRACE(::testing::Message() << sweep.call << " " << n);
            std::filesystem::copy_file(made, log, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove(log + ".saved");
            const std::string answer = io_error_step("reduce", log, sweep.call, n);
            const std::string read = read_comments(log);
            const PageCensus census = take_census(log);
            EXPECT_EQ(census.listedTwice, 0u);
            EXPECT_EQ(census.outside, 0u);
            if (answer.empty()) {
                EXPECT_EQ(read, after);
                continue;
            }
            ++failed;
            EXPECT_EQ(answer.rfind("error ", 0), 0u) << answer;
            EXPECT_EQ(read, before) << answer;
        }
    }
    EXPECT_GT(failed, 0) << "no failing call failed the reduce";
}

// A cut of a stream that gives pages back, with the n-th write, seek or cut of the log failing,
// for every n the cut makes: the stream's descriptor never lists a page that the free list holds (a
// page handed out again would then belong to two streams), and the records stay. A cut that
// answers an error left the stream as it was; one that answers success is made: once the shorter
// descriptor is written, a failure while the pages are given back fails no cut (the pages it
// leaves unlisted are taken back by the next reduce). Pages given back before the descriptor that
// still lists them is written failed there with the pages listed twice; a failure after it
// answered an error while the stream was cut.
TEST(EventLogIoErrors, ACutWhoseWriteFailsNeverListsAFreePage) {
    if (test_support::strace_path().empty())
        GTEST_SKIP() << "strace is not installed: no system call can be made to fail";
    TempFolder folder;
    const std::string made = folder.file("made.log");
    const std::string log = folder.file("Z7k5.log");
    ASSERT_EQ(io_error_step("make", made), "");
    ASSERT_EQ(io_error_step("grow", made), "");
    const uint64_t grown = stream_three_length(made);
    std::string before;
    for (int i = 0; i < 40; ++i) before += (i ? ",r" : "r") + std::to_string(i);
    for (const std::string call : {"write", "lseek", "ftruncate"}) {
        std::filesystem::copy_file(made, log, std::filesystem::copy_options::overwrite_existing);
        const int calls = calls_made("cut", log, call);
        ASSERT_GT(calls, 0) << "the cut made no " << call << " on the log";
        for (int n = 1; n <= calls; ++n) {
            if (!test_support::in_sweep(static_cast<size_t>(n - 1), static_cast<size_t>(calls - 1))) continue;
            SCOPED_TRACE(::testing::Message() << call << " " << n);
            std::filesystem::copy_file(made, log, std::filesystem::copy_options::overwrite_existing);
            const std::string answer = io_error_step("cut", log, call, n);
            const PageCensus census = take_census(log);
            EXPECT_EQ(census.listedTwice, 0u) << answer;
            EXPECT_EQ(census.outside, 0u) << answer;
            EXPECT_EQ(read_comments(log), before) << answer;
            EXPECT_EQ(stream_three_length(log), answer.empty() ? 10u : grown) << answer;
            if (!answer.empty()) {
                EXPECT_EQ(answer.rfind("error ", 0), 0u) << answer;
            }
        }
    }
}

}  // namespace
}  // namespace korvane::testing
