// core::LockRank: the order in which one thread may take the module's locks. A thread that holds a
// lock of some rank takes only locks of the same or a later rank; taking an earlier one is the
// half of a deadlock (another thread may hold that one and wait for this). Debug builds check every
// ranked lock as it is taken and report a lock taken against the order through the failure
// handler (by default an assertion that names both ranks); release builds check nothing and the
// marks cost nothing. The order itself is written in src/interfaces/README.md.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace core {

enum class LockRank : uint8_t {
    none = 0,            // not ranked: never checked
    database_gate = 10,  // the database component's gate (and the transaction it keeps)
    configuration_storage = 20,
    rights_catalogue = 21,    // the rights catalogue's lock: role tables are read with it let go
    users_writers = 22,       // the infobase's writers' lock (a read-change-write of the users file)
    event_log = 25,           // the event log file's lock and the temporary database's: each takes
    temporary_database = 25,  // only its own files under it, so neither is taken inside the other
    module_registry = 30,
    file_storage = 35,       // a file storage's locks: the scheme's, an open-file registry's, a shared file's
    engine_connection = 40,  // the connection to the data file: a leaf
};

// The name of a rank, for the report.
const char* lock_rank_name(LockRank rank);

#ifdef NDEBUG
inline constexpr bool lock_ranks_checked = false;
#else
inline constexpr bool lock_ranks_checked = true;
#endif

// Called when the calling thread takes `taken` while it holds `held` (a later rank); the default
// handler fails an assertion. A test may install its own (null restores the default); the handler
// that was installed is returned.
using LockRankFailure = void (*)(LockRank taken, LockRank held);
LockRankFailure set_lock_rank_failure_handler(LockRankFailure handler);

// The calling thread's record of the ranked locks it holds (debug builds only).
void lock_rank_taking(LockRank rank);  // checks the order before the lock is taken
void lock_rank_taken(LockRank rank);
void lock_rank_released(LockRank rank);

// Called before the calling thread waits for another thread's transaction to end (which comes
// first in the order, with the database component's gate): fails as a lock taken against the
// order when the thread holds a file storage's lock or the writers' lock, which the transaction's
// thread may need.
void lock_rank_waiting_for_transaction();

// A mark of a ranked lock held, for a lock that is not a RankedMutex: checks and records on
// construction, forgets on destruction. Movable, so that it can travel with the lock it marks.
class LockRankMark {
public:
    explicit LockRankMark(LockRank rank) : rank_(rank) {
        if constexpr (lock_ranks_checked) {
            lock_rank_taking(rank_);
            lock_rank_taken(rank_);
        }
    }
    LockRankMark(LockRankMark&& other) noexcept : rank_(other.rank_) { other.rank_ = LockRank::none; }
    LockRankMark& operator=(LockRankMark&&) = delete;
    LockRankMark(const LockRankMark&) = delete;
    ~LockRankMark() {
        if constexpr (lock_ranks_checked) {
            if (rank_ != LockRank::none) lock_rank_released(rank_);
        }
    }

private:
    LockRank rank_;
};

// A recursive mutex of one rank, usable with std::lock_guard, std::unique_lock and
// std::condition_variable_any. Taken again by the thread that holds it, it is not checked against
// the order (it never waits then): a lock of an earlier rank held first may be taken again under a
// later one.
class RankedMutex {
public:
    explicit RankedMutex(LockRank rank) : rank_(rank) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;
    void lock() {
        if constexpr (lock_ranks_checked) {
            if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) lock_rank_taking(rank_);
        }
        mutex_.lock();
        taken();
    }
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        taken();
        return true;
    }
    void unlock() {
        if constexpr (lock_ranks_checked) {
            lock_rank_released(rank_);
            if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
        }
        mutex_.unlock();
    }

private:
    void taken() {
        if constexpr (lock_ranks_checked) {
            lock_rank_taken(rank_);
            if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
    }

    std::recursive_mutex mutex_;
    LockRank rank_;
    // The holding thread and its depth (debug builds only; changed only by the holder).
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;
};

}  // namespace core
