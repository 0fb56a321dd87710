// The thread-stack guard (see stack_room.h). The bounds live in a trivially built thread-local
// record of this library, which the process loads at its start (not with dlopen), so the record
// sits in the static thread-local block: nothing is allocated per thread.
#include "platform/core/stack_room.h"

#include <pthread.h>

#include <atomic>

namespace core {

namespace stack_room_detail {

namespace {

std::atomic<uint64_t> bounds_read_count{0};

struct CachedStack {
    bool read = false;
    ThreadStack stack;
};

thread_local CachedStack this_thread;

ThreadStack read_bounds() {
    bounds_read_count.fetch_add(1, std::memory_order_relaxed);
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

}  // namespace

bool short_below(const ThreadStack& stack, const char* here, int depth) {
    if (!stack.low) return depth >= stack_check_depth;
    if (here <= stack.low) return true;
    constexpr size_t most_kept = 256 * 1024;
    const size_t kept = stack.size / 4 < most_kept ? stack.size / 4 : most_kept;
    return static_cast<size_t>(here - stack.low) < kept;
}

uint64_t bounds_reads() { return bounds_read_count.load(std::memory_order_relaxed); }

}  // namespace stack_room_detail

bool stack_short(int depth) {
    using namespace stack_room_detail;
    CachedStack& cached = this_thread;
    if (!cached.read) {
        cached.stack = read_bounds();
        cached.read = true;
    }
    return short_below(cached.stack, static_cast<const char*>(__builtin_frame_address(0)), depth);
}

}  // namespace core
