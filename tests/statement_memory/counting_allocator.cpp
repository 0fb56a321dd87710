// The counting operator new and operator delete (see counting_allocator.h): malloc and free
// underneath, each block counted by its usable size.
#include "counting_allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Grows in counted() and shrinks in released() by the same measure, malloc_usable_size, so a block
// adds and removes equal amounts whatever size was asked for.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> peak_start{0};

void* counted(std::size_t size) {
    // malloc(0) may return null, which would look like a failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t usable = malloc_usable_size(block);
    const std::size_t now = held.fetch_add(usable, std::memory_order_relaxed) + usable;
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void released(void* block) noexcept {
    if (block == nullptr) return;
    // The size must be read before the block is freed.
    held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

namespace counting_allocator {

std::size_t in_use() { return held.load(); }

// Both values start from one reading: from 100 held, a rise to 150 makes peak_since() give 50,
// even after memory is released.
void start_peak() {
    const std::size_t now = held.load();
    peak_start.store(now);
    peak.store(now);
}

std::size_t peak_since() { return peak.load() - peak_start.load(); }

}  // namespace counting_allocator

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { released(block); }
void operator delete[](void* block) noexcept { released(block); }
// The size passed in is ignored, since blocks are counted by usable size.
void operator delete(void* block, std::size_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t) noexcept { released(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { released(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { released(block); }
