// Runs a piece of a test on a thread of its own with a stack of a given size (scripts may run on
// threads of 1 MB or 256 KB), and hands back on the calling thread what it threw.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace korvane::testing {

inline void run_on_stack(size_t stackBytes, const std::function<void()>& body) {
    struct Run {
        const std::function<void()>* body;
        std::exception_ptr thrown;
    } run{&body, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0)
        throw std::runtime_error("cannot set a thread's stack size");
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto& r = *static_cast<Run*>(argument);
            try {
                (*r.body)();
            } catch (...) {
                r.thrown = std::current_exception();
            }
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attributes);
    if (made != 0) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
    if (run.thrown) std::rethrow_exception(run.thrown);
}

}  // namespace korvane::testing
