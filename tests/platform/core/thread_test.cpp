// Interrupting a thread's work: the request, its one-time answer, and ThreadDeath.
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/core/thread_death.h"

namespace {

using namespace core;

TEST(ThreadTest, ARequestIsAnsweredOnceOnTheInterruptedThreadOnly) {
    std::promise<Thread> handle;
    std::promise<void> requested;
    // The worker publishes its handle through one promise and then blocks on the other, so the
    // request is certain to be made before the first check runs. std::launch::async is needed: a
    // deferred task would start only in worker.get(), and the wait for the handle below would
    // never end.
    auto worker = std::async(std::launch::async, [&] {
        handle.set_value(Thread::current());
        requested.get_future().wait();
        // The first check sees the request and consumes it; the next does not.
        bool first = Thread::interrupted();
        bool second = Thread::interrupted();
        return std::make_pair(first, second);
    });
    Thread workerThread = handle.get_future().get();
    EXPECT_FALSE(workerThread.isInterruptRequested());
    workerThread.interrupt();
    EXPECT_TRUE(workerThread.isInterruptRequested());
    EXPECT_FALSE(Thread::interrupted()) << "the request reached the wrong thread";
    requested.set_value();
    auto [first, second] = worker.get();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    // The handle outlives its thread.
    workerThread.interrupt();
    EXPECT_TRUE(workerThread.isInterruptRequested());
}

TEST(ThreadTest, InterruptedWorkThrowsThreadDeath) {
    EXPECT_NO_THROW(throw_if_interrupted());
    // The test thread interrupts itself. The throw below has to consume the request, because a
    // request left pending would make the last check fail and would leak into later tests on this
    // thread.
    Thread::current().interrupt();
    EXPECT_THROW(throw_if_interrupted(), ThreadDeath);
    EXPECT_NO_THROW(throw_if_interrupted());
}

TEST(ThreadTest, ThreadDeathKeepsItsClassThroughCloneAndRethrow) {
    ThreadDeath death;
    EXPECT_EQ(death.kind(), ThreadDeath::kind_id);
    EXPECT_FALSE(death.text().empty());
    std::unique_ptr<Exception> copy = death.clone();
    ASSERT_NE(dynamic_cast<ThreadDeath*>(copy.get()), nullptr);
    EXPECT_EQ(copy->kind(), ThreadDeath::kind_id);
    try {
        // Rethrowing through a reference to the base leaves it to the object itself to throw its
        // own class.
        const Exception& base = *copy;
        base.rethrow();
    } catch (const ThreadDeath& e) {
        EXPECT_EQ(e.text(), death.text());
        // This is the one passing way out. A rethrow of another class, or none at all, falls
        // through to the failure below.
        return;
    } catch (...) {
    }
    ADD_FAILURE() << "rethrow lost the class";
}

}  // namespace
