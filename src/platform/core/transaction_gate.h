// core::TransactionGate: the lock of an object whose transaction belongs to the thread that began
// it. Every operation enters the gate: it holds the object's recursive mutex, and while another
// thread's transaction is open it first waits until that transaction ends, its owner's thread
// ends, or the wait the caller allows runs out. The owner is kept by its thread token (never
// reused, unlike a thread id) and a weak reference to the token's life. The check reads a
// thread-local token (no system call); only a thread that has to wait sleeps.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/core/lock_rank.h"
#include "platform/core/thread_token.h"

namespace core {

class TransactionGate {
public:
    using Lock = std::unique_lock<RankedMutex>;

    // How an enter ended.
    enum class Entry {
        entered,    // the gate is held; no other thread's transaction is open
        ownerGone,  // the gate is held; the transaction open is of a thread that has ended
        timedOut,   // the gate is not held: another thread's transaction stayed open too long
    };

    TransactionGate() = default;
    TransactionGate(const TransactionGate&) = delete;
    TransactionGate& operator=(const TransactionGate&) = delete;

    // Holds the gate for the calling thread once no other thread's transaction is open, waiting at
    // most what `limit()` answers (asked only when a wait is needed). A thread that holds the gate already (a nested
    // operation) never waits: while it held it, no other thread could begin a transaction. With ownerGone the caller is
    // to end the dead thread's transaction (it may take it over with takeOver first).
    template <class Limit>
    Lock enter(Limit&& limit, Entry& how) {
        Lock lock(mutex_);
        how = Entry::entered;
        if (owner_ == 0 || owner_ == this_thread_number()) return lock;
        // The owner's thread leaves no word when it ends: the waiter looks again at short steps.
        constexpr std::chrono::milliseconds step(50);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit());
        while (owner_ != 0) {
            if (ownerLife_.expired()) {
                how = Entry::ownerGone;
                return lock;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                how = Entry::timedOut;
                lock.unlock();
                return lock;
            }
            turn_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, step));
        }
        return lock;
    }
    // Holds the gate whoever's transaction is open: for an operation that ends what is open (a
    // detach) or only reads the state.
    Lock hold() { return Lock(mutex_); }

    // Under the gate: the calling thread's transaction is open (true) or no transaction is (false).
    // Ending one lets the waiting threads in.
    void setOpen(bool open) {
        if (!open) {
            if (owner_ == 0) return;
            owner_ = 0;
            ownerSystemId_ = 0;
            ownerLife_.reset();
            turn_.notify_all();
            return;
        }
        takeOver();
    }
    // Under the gate: the open transaction becomes the calling thread's (a detach, or a thread that
    // ends the transaction of a thread that has gone).
    void takeOver() {
        const std::shared_ptr<const ThreadToken>& token = this_thread_token();
        if (owner_ == token->number) return;
        owner_ = token->number;
        ownerSystemId_ = token->systemId;
        ownerLife_ = token;
    }
    // Under the gate: whether the transaction that is open is the calling thread's.
    bool ownedByCaller() const { return owner_ != 0 && owner_ == this_thread_number(); }
    // The system's id of the thread whose transaction is open (0 when none is); read it under the
    // gate, or after a timed-out enter for a message (a value of the moment).
    int64_t ownerSystemId() const {
        const Lock lock(mutex_);
        return ownerSystemId_;
    }

private:
    mutable RankedMutex mutex_{LockRank::database_gate};
    std::condition_variable_any turn_;
    uint64_t owner_ = 0;  // the token number of the thread whose transaction is open; 0 when none is
    int64_t ownerSystemId_ = 0;
    std::weak_ptr<const ThreadToken> ownerLife_;
};

}  // namespace core
