// How much of the calling thread's stack is left: readers and writers of nested texts (statements,
// query texts, the engine's SQL) refuse a text as too deep when the stack left is short, whatever
// their level count says, so that a thread with a small stack (scripts may run on one of 1 MB, or
// 256 KB) ends in the system's message rather than in a stack overflow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

// Levels of nesting that any thread's stack holds: the depth at which a reader stops when its
// thread's stack cannot be measured.
inline constexpr int stack_check_depth = 64;

// Asked by a reader or writer of nested texts at each level, with its level count `depth`: true
// when less than a quarter of this thread's stack, or less than 256 KiB of a larger one, is left
// below the caller's frame. The stack's bounds are read once per thread (on the main thread the
// system reads them from /proc/self/maps), so asking costs a comparison. When they cannot be read,
// the level count decides: true from `stack_check_depth` levels on.
bool stack_short(int depth);

namespace stack_room_detail {

struct ThreadStack {
    const char* low = nullptr;  // the lowest address (stacks grow down on the supported platforms)
    size_t size = 0;
};

// The rule of stack_short for a stack (low null: unknown), a frame address and a level count.
bool short_below(const ThreadStack& stack, const char* here, int depth);

// How many times this process has read a thread's stack bounds.
uint64_t bounds_reads();

}  // namespace stack_room_detail

}  // namespace core
