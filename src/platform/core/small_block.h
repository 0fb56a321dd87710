// Allocation of small records (up to 128 bytes) that are made and freed often.
#pragma once

#include <cstddef>

namespace core {

inline constexpr size_t small_block_limit = 128;

// One place for every small-record allocation, so that a pool can be put behind it when a
// benchmark shows the need; today it is the general allocator, which is thread-safe.
void* small_block_allocate(size_t size);
void small_block_free(void* block, size_t size) noexcept;

// Derive a small record from this to allocate it through small_block_allocate.
class SmallBlockObject {
public:
    static void* operator new(size_t size) { return small_block_allocate(size); }
    static void operator delete(void* block, size_t size) noexcept { small_block_free(block, size); }
};

}  // namespace core
