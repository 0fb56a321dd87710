// Page memory: aligned whole huge pages, zero when fresh, and freed pages given again for the same
// size.
#include "platform/core/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

bool all_zero(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; i += 4096)
        if (bytes[i] != 0) return false;
    return bytes[size - 1] == 0;
}

TEST(PageMemory, FreshPagesAreAlignedAndZero) {
    struct Case {
        size_t asked;
    } cases[] = {{0}, {1}, {core::huge_page_size + 1}, {3 * core::huge_page_size}};
    core::release_kept_pages();
    for (const Case& c : cases) {
        bool reused = true;
        // A size no other case asks for, so the pages are fresh.
        const size_t size = c.asked + 7 * core::huge_page_size;
        auto* memory = static_cast<uint8_t*>(core::allocate_pages(size, reused));
        ASSERT_NE(nullptr, memory);
        EXPECT_FALSE(reused) << c.asked;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % core::huge_page_size) << c.asked;
        EXPECT_TRUE(all_zero(memory, size)) << c.asked;
        std::memset(memory, 0xAB, size);  // the whole size is writable
        core::free_pages(memory, size);
    }
}

TEST(PageMemory, FreedPagesComeBackForTheSameWholeSize) {
    const size_t size = 5 * core::huge_page_size + 100;  // six huge pages
    core::release_kept_pages();
    bool reused = false;
    auto* first = static_cast<uint8_t*>(core::allocate_pages(size, reused));
    first[0] = 7;
    core::free_pages(first, size);

    // Another size is not served from them.
    auto* other = static_cast<uint8_t*>(core::allocate_pages(2 * core::huge_page_size, reused));
    EXPECT_NE(first, other);
    core::free_pages(other, 2 * core::huge_page_size);

    auto* again = static_cast<uint8_t*>(core::allocate_pages(6 * core::huge_page_size, reused));
    EXPECT_TRUE(reused);
    EXPECT_EQ(first, again);
    EXPECT_EQ(7, again[0]);  // what was left there: the caller clears what it needs cleared
    core::free_pages(again, 6 * core::huge_page_size);
    core::free_pages(nullptr, size);  // nothing
}

TEST(PageMemory, PagesBeyondTheKeptLimitGoBackToTheSystem) {
    // Two ranges that together exceed the limit: the second freed is not kept.
    const size_t size = core::kept_pages_limit / 2 + core::huge_page_size;
    core::release_kept_pages();
    bool reused = false;
    void* first = core::allocate_pages(size, reused);
    void* second = core::allocate_pages(size, reused);
    core::free_pages(first, size);
    core::free_pages(second, size);
    void* again = core::allocate_pages(size, reused);
    EXPECT_TRUE(reused);
    EXPECT_EQ(first, again);
    void* fresh = core::allocate_pages(size, reused);
    EXPECT_FALSE(reused);
    core::free_pages(again, size);
    core::free_pages(fresh, size);
    core::release_kept_pages();
    void* afterRelease = core::allocate_pages(size, reused);
    EXPECT_FALSE(reused);
    core::free_pages(afterRelease, size);
}

}  // namespace
