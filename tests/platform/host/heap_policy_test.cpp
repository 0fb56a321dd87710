// The heap policy of the host's processes: freed blocks stay in the heap for reuse, within a bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/host/process_bootstrap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)

constexpr size_t MiB = size_t(1) << 20;

// A block the compiler may not leave out: its first byte is written.
void* allocate(size_t size) {
    void* block = std::malloc(size);
    if (block != nullptr) *static_cast<volatile char*>(block) = 1;
    return block;
}

TEST(HeapPolicyTest, BlocksBelowTheMapThresholdStayInTheHeapWhenFreed) {
    if (!host::keep_freed_heap_memory()) GTEST_SKIP() << "the C library's heap is not in use (a sanitizer's allocator)";
    struct Case {
        const char* what;
        size_t size;
    };
    const Case cases[] = {
        {"a block of 1 MiB", 1 * MiB},
        {"a block of 8 MiB", 8 * MiB},
        {"the largest block below the map threshold", host::heap_policy.mapThreshold - MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mappedBefore = mallinfo2().hblkhd;
        void* block = allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);  // not mapped on its own
        std::free(block);
        EXPECT_GE(mallinfo2().fordblks, c.size);  // kept for the next allocation
    }
}

TEST(HeapPolicyTest, ABlockOfTheMapThresholdIsMappedAndGivenBack) {
    if (!host::keep_freed_heap_memory()) GTEST_SKIP() << "the C library's heap is not in use (a sanitizer's allocator)";
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = allocate(host::heap_policy.mapThreshold);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + host::heap_policy.mapThreshold);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
}

TEST(HeapPolicyTest, FreeMemoryAtTheTopPastTheTrimThresholdGoesBack) {
    if (!host::keep_freed_heap_memory()) GTEST_SKIP() << "the C library's heap is not in use (a sanitizer's allocator)";
    // More than the bound in blocks the heap gives (the pages are never touched), freed from the
    // top down so that they join the heap's top.
    const size_t block = 16 * MiB;
    std::vector<void*> blocks;
    for (size_t total = 0; total < host::heap_policy.trimThreshold + 4 * block; total += block) {
        blocks.push_back(std::malloc(block));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    EXPECT_LE(mallinfo2().keepcost, host::heap_policy.trimThreshold);
}

#endif

}  // namespace
