// Works run on threads of their own under a watchdog: a work that has not ended in time is a
// hang, which fails the test and ends the program rather than blocking the run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/text.h"

namespace test_support {

// Runs each work on a thread of its own and waits for all; a work still running after `patience`
// fails the test and aborts. A work's core::Exception fails the test with its text; any other
// exception passes on to the caller.
inline void run_on_threads(std::vector<std::function<void()>> works, std::chrono::seconds patience) {
    std::vector<std::future<void>> running;
    for (auto& work : works) running.push_back(std::async(std::launch::async, std::move(work)));
    for (auto& thread : running) {
        if (thread.wait_for(patience) != std::future_status::ready) {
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
