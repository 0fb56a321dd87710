// How much of the calling thread's stack is left: readers of nested texts (statements, query
// texts) refuse a text as too deep when the stack left is short, whatever their level count says,
// so that a thread with a small stack (scripts may run on one of 1 MB) ends in the system's
// message rather than in a stack overflow.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace core {

namespace stack_room_detail {

struct ThreadStack {
    const char* low = nullptr;  // the lowest address (stacks grow down on the supported platforms)
    size_t size = 0;
};

inline ThreadStack this_thread_stack() {
    ThreadStack out;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return out;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
        out.low = static_cast<const char*>(base);
        out.size = size;
    }
    pthread_attr_destroy(&attributes);
    return out;
}

}  // namespace stack_room_detail

// True when less than a quarter of this thread's stack, or less than 256 KiB of a larger one, is
// left below the caller's frame (false when the stack is unknown). What is left is kept for what
// a reader calls at its deepest level; the walks over what it read start higher up again. The
// stack is looked up at each call (no thread-local copy: the module is loaded with dlopen, and
// the leak checker of the sanitizer build fails on such a module's dynamic thread-local data), so
// readers ask only once they are deeper than `stack_check_depth` levels.
inline constexpr int stack_check_depth = 64;

inline bool stack_short() {
    const stack_room_detail::ThreadStack stack = stack_room_detail::this_thread_stack();
    if (!stack.low) return false;
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (here <= stack.low) return true;
    constexpr size_t most_kept = 256 * 1024;
    const size_t kept = stack.size / 4 < most_kept ? stack.size / 4 : most_kept;
    return static_cast<size_t>(here - stack.low) < kept;
}

}  // namespace core
