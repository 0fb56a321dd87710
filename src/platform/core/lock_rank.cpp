// The debug-build record of the ranked locks each thread holds.
#include "platform/core/lock_rank.h"

#include <atomic>
#include <cassert>
#include <cstdio>

namespace core {

namespace {

void fail_assertion(LockRank taken, LockRank held) {
    std::fprintf(stderr, "lock order: %s taken while %s is held\n", lock_rank_name(taken), lock_rank_name(held));
    assert(!"a module lock is taken against the lock order");
}

std::atomic<LockRankFailure> failure_handler{&fail_assertion};

// The ranks the thread holds, once per taking (a recursive lock is listed as often as it is held).
// Nothing to destroy: locks are still taken by destructors that run at the process's exit, after
// the thread's own objects are gone. Takings beyond the capacity are counted, not recorded (they
// are the innermost, let go first).
struct HeldRanks {
    static constexpr unsigned capacity = 256;
    LockRank ranks[capacity];
    unsigned count = 0;
};

HeldRanks& held_ranks() {
    thread_local HeldRanks held;
    return held;
}

}  // namespace

const char* lock_rank_name(LockRank rank) {
    switch (rank) {
        case LockRank::none: return "an unranked lock";
        case LockRank::database_gate: return "the database component's gate";
        case LockRank::configuration_storage: return "the configuration storage's lock";
        case LockRank::rights_catalogue: return "the rights catalogue's lock";
        case LockRank::users_writers: return "the infobase's writers' lock";
        case LockRank::event_log: return "the event log's or the temporary database's lock";
        case LockRank::module_registry: return "the module registry's lock";
        case LockRank::file_storage: return "a file storage's lock";
        case LockRank::engine_connection: return "the engine connection's lock";
    }
    return "a lock";
}

LockRankFailure set_lock_rank_failure_handler(LockRankFailure handler) {
    return failure_handler.exchange(handler != nullptr ? handler : &fail_assertion);
}

void lock_rank_taking(LockRank rank) {
    if (rank == LockRank::none) return;
    LockRank highest = LockRank::none;
    const HeldRanks& held = held_ranks();
    for (unsigned i = 0; i < held.count && i < HeldRanks::capacity; ++i)
        if (held.ranks[i] > highest) highest = held.ranks[i];
    if (highest > rank) failure_handler.load()(rank, highest);
}

void lock_rank_waiting_for_transaction() {
    if constexpr (!lock_ranks_checked) return;
    const HeldRanks& held = held_ranks();
    for (unsigned i = 0; i < held.count && i < HeldRanks::capacity; ++i)
        if (held.ranks[i] == LockRank::file_storage || held.ranks[i] == LockRank::users_writers) {
            failure_handler.load()(LockRank::database_gate, held.ranks[i]);
            return;
        }
}

void lock_rank_taken(LockRank rank) {
    if (rank == LockRank::none) return;
    HeldRanks& held = held_ranks();
    if (held.count < HeldRanks::capacity) held.ranks[held.count] = rank;
    ++held.count;
}

void lock_rank_released(LockRank rank) {
    if (rank == LockRank::none) return;
    HeldRanks& held = held_ranks();
    if (held.count > HeldRanks::capacity) {
        --held.count;
        return;
    }
    for (unsigned i = held.count; i-- > 0;) {
        if (held.ranks[i] == rank) {
            for (unsigned j = i + 1; j < held.count; ++j) held.ranks[j - 1] = held.ranks[j];
            --held.count;
            return;
        }
    }
}

}  // namespace core
