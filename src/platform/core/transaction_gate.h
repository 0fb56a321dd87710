// core::TransactionGate: the lock of an object whose transaction belongs to the thread that began
// it. Every operation enters the gate: it holds the object's recursive mutex, and while another
// thread's transaction is open it first waits until that transaction ends. The check compares the
// calling thread's id (no system call); only a thread that has to wait sleeps.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace core {

class TransactionGate {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    TransactionGate() = default;
    TransactionGate(const TransactionGate&) = delete;
    TransactionGate& operator=(const TransactionGate&) = delete;

    // Holds the gate for the calling thread once no other thread's transaction is open.
    // A thread that holds the gate already (a nested operation) never waits: while it held it,
    // no other thread could begin a transaction.
    Lock enter() {
        Lock lock(mutex_);
        if (owner_ != std::thread::id() && owner_ != std::this_thread::get_id())
            turn_.wait(lock, [this] { return owner_ == std::thread::id(); });
        return lock;
    }
    // Holds the gate whoever's transaction is open: for an operation that ends what is open (a
    // detach) or only reads the state.
    Lock hold() { return Lock(mutex_); }

    // Under the gate: the calling thread's transaction is open (true) or no transaction is (false).
    // Ending one lets the waiting threads in.
    void setOpen(bool open) {
        const std::thread::id owner = open ? std::this_thread::get_id() : std::thread::id();
        if (owner == owner_) return;
        owner_ = owner;
        if (!open) turn_.notify_all();
    }
    // Under the gate: whether the transaction that is open is the calling thread's.
    bool ownedByCaller() const { return owner_ == std::this_thread::get_id(); }

private:
    std::recursive_mutex mutex_;
    std::condition_variable_any turn_;
    std::thread::id owner_;  // the thread whose transaction is open; none when none is
};

}  // namespace core
