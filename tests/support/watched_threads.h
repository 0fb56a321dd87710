// Works run on threads of their own under a watchdog: a work that has stopped making progress is a
// hang, which fails the test and ends the program rather than blocking the run.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/text.h"

namespace test_support {

// The processor time the whole process has used so far.
inline std::chrono::nanoseconds process_cpu_time() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Waits for `work` as long as the process makes progress: it gives up (answers false) only after
// a whole `quiet` period in which the process used next to no processor time, as threads that wait
// for each other do. A loaded machine slows the work down but never trips it.
template <class T>
bool wait_while_progressing(std::future<T>& work, std::chrono::seconds quiet) {
    constexpr std::chrono::milliseconds least_progress(20);
    for (;;) {
        const std::chrono::nanoseconds before = process_cpu_time();
        if (work.wait_for(quiet) == std::future_status::ready) return true;
        if (process_cpu_time() - before < least_progress) return false;
    }
}

// Runs each work on a thread of its own and waits for all; a work that goes on without the process
// making progress for `patience` fails the test and aborts. A work's core::Exception fails the test
// with its text; any other exception passes on to the caller.
inline void run_on_threads(std::vector<std::function<void()>> works, std::chrono::seconds patience) {
    std::vector<std::future<void>> running;
    for (auto& work : works) running.push_back(std::async(std::launch::async, std::move(work)));
    for (auto& thread : running) {
        if (!wait_while_progressing(thread, patience)) {
            ADD_FAILURE() << "a thread did not end";
            std::abort();
        }
        try {
            thread.get();
        } catch (const core::Exception& e) {
            ADD_FAILURE() << core::to_utf8(e.text());
        }
    }
}

}  // namespace test_support
