// Runs a function on a new thread with a small stack (1 MB by default, as scripts may get), and
// waits for it: code that recurses once per level of its input must end in its own error there,
// never in a stack overflow. An exception the function lets out is handed back to the caller.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace test_support {

inline void run_on_small_stack(const std::function<void()>& body, size_t stackBytes = size_t{1} << 20) {
    struct Run {
        const std::function<void()>* body;
        std::exception_ptr error;
    } run{&body, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw std::runtime_error("pthread_attr_init failed");
    if (pthread_attr_setstacksize(&attributes, stackBytes) != 0) {
        pthread_attr_destroy(&attributes);
        throw std::runtime_error("pthread_attr_setstacksize failed");
    }
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto& r = *static_cast<Run*>(argument);
            try {
                (*r.body)();
            } catch (...) {
                r.error = std::current_exception();
            }
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attributes);
    if (made != 0) throw std::runtime_error("pthread_create failed");
    pthread_join(thread, nullptr);
    if (run.error) std::rethrow_exception(run.error);
}

}  // namespace test_support
