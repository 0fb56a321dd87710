// core::Thread: asking a thread to stop its long work, and the check that work makes for it.
#pragma once

#include <atomic>
#include <memory>

namespace core {

// A handle of one thread's interruption request. Long-running work calls Thread::interrupted()
// at safe points and, when it answers true, throws core::ThreadDeath. The host (or a test) takes
// the worker's handle with Thread::current() on that thread and calls interrupt() from another.
class Thread {
public:
    // The handle of the calling thread; it stays usable after the thread ends.
    static Thread current();
    // Whether the calling thread was asked to stop; the request is consumed by the answer, so a
    // thread that is reused for other work does not see it again.
    static bool interrupted();

    // Asks the thread of this handle to stop at its next check.
    void interrupt() const;
    // Whether a request is pending, without consuming it.
    bool isInterruptRequested() const;

private:
    explicit Thread(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace core
