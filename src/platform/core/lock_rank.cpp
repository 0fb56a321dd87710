// The debug-build record of the ranked locks each thread holds.
#include "platform/core/lock_rank.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <vector>

namespace core {

namespace {

void fail_assertion(LockRank taken, LockRank held) {
    std::fprintf(stderr, "lock order: %s taken while %s is held\n", lock_rank_name(taken), lock_rank_name(held));
    assert(!"a module lock is taken against the lock order");
}

std::atomic<LockRankFailure> failure_handler{&fail_assertion};

// The ranks the thread holds, once per taking (a recursive lock is listed as often as it is held).
std::vector<LockRank>& held_ranks() {
    thread_local std::vector<LockRank> held;
    return held;
}

}  // namespace

const char* lock_rank_name(LockRank rank) {
    switch (rank) {
        case LockRank::none: return "an unranked lock";
        case LockRank::database_gate: return "the database component's gate";
        case LockRank::configuration_storage: return "the configuration storage's lock";
        case LockRank::module_registry: return "the module registry's lock";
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
    for (LockRank held : held_ranks())
        if (held > highest) highest = held;
    if (highest > rank) failure_handler.load()(rank, highest);
}

void lock_rank_taken(LockRank rank) {
    if (rank != LockRank::none) held_ranks().push_back(rank);
}

void lock_rank_released(LockRank rank) {
    if (rank == LockRank::none) return;
    std::vector<LockRank>& held = held_ranks();
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (*it == rank) {
            held.erase(std::next(it).base());
            return;
        }
    }
}

}  // namespace core
