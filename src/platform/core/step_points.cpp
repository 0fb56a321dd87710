/*
 * Keeps one process-wide observer in an atomic pointer and calls it at each reached step; the
 * pointer is loaded once, so the one tested is the one called.
 */
#include "platform/core/step_points.h"

#include <atomic>

namespace core {

namespace {
std::atomic<StepObserver> observer{nullptr};
}

void set_step_observer(StepObserver value) { observer.store(value, std::memory_order_release); }

void reach_step(const char* step) {
    if (StepObserver current = observer.load(std::memory_order_acquire)) current(step);
}

}  // namespace core
