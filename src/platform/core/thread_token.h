// core::ThreadToken: the calling thread's identity for an owner that outlives a call (a transaction,
// a hold): a number no other thread of the process ever gets (the system reuses thread ids at
// once, so a later thread could inherit an owner kept by id) and a life that ends with the thread,
// so that whoever waits for an owner can tell that its thread is gone. Also the lock wait the
// process allows.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace core {

struct ThreadToken {
    uint64_t number = 0;   // from 1, never given twice in the process
    int64_t systemId = 0;  // the system's id of the thread, for messages that name it
};

// The calling thread's token; its shared owner goes when the thread ends (a weak reference kept
// by another thread then expires). The first call on a thread makes it; later calls read a
// thread-local pointer.
const std::shared_ptr<const ThreadToken>& this_thread_token();

// The number of the calling thread's token (0 is never a thread's).
inline uint64_t this_thread_number() { return this_thread_token()->number; }

// How long a thread waits for a lock that another holds: the process setting "Engine/LockWait" in
// milliseconds (0 to 3,600,000); else 30 s, the data file's own lock wait.
std::chrono::milliseconds lock_wait();

// The step reached (`core::reach_step`) each time a bounded wait for another holder runs out,
// just before the refusal is raised: a test counts the waits a refused call made.
inline constexpr const char* lock_wait_ran_out_step = "lock-wait.ran-out";

}  // namespace core
