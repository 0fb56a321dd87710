// The line numbers of nested tables: new owners, owners with stored lines, the capacity of the
// cache, what an eviction spares and what it remembers, and the process-wide service.
#include "database/run/line_number_cache.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "database/run/line_number_service.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_ASAN 1
#endif
#ifdef KORVANE_TEST_ASAN
// The sanitizer's allocator keeps its own count of the bytes in use (mallinfo knows nothing of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace korvane;

namespace {

const uint8_t owner_a[16] = {1};
const uint8_t owner_b[16] = {2};

// The bytes the process's heap holds in use now.
size_t live_heap_bytes() {
#ifdef KORVANE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct Engine {
    int32_t highest = 0;
    int questions = 0;
    std::function<int32_t()> ask() {
        return [this] {
            ++questions;
            return highest;
        };
    }
};

TEST(LineNumberCache, NewOwnersStartAtOneAndStoredOnesContinue) {
    LineNumberCache cache;
    Engine engine{7};
    const auto a = LineNumberCache::keyOf(u"_Goods_Lines", owner_a);
    EXPECT_EQ(a, u"_Goods_Lines:01000000000000000000000000000000");
    EXPECT_EQ(cache.next(a, 0, 0, engine.ask()), 1);
    EXPECT_EQ(cache.next(a, 0, 0, engine.ask()), 2);
    EXPECT_EQ(engine.questions, 0) << "a new owner needs no engine question";

    const auto b = LineNumberCache::keyOf(u"_Goods_Lines", owner_b);
    EXPECT_EQ(cache.next(b, 1, 0, engine.ask()), 8);
    EXPECT_EQ(cache.next(b, 1, 0, engine.ask()), 9);
    EXPECT_EQ(engine.questions, 1);
    // The same owner under another nested table counts apart.
    EXPECT_EQ(cache.next(LineNumberCache::keyOf(u"_Goods_Rows", owner_b), 0, 0, engine.ask()), 1);
}

TEST(LineNumberCache, AFullCacheIsEmptiedButSparesTheWriteInProgress) {
    LineNumberCache cache;
    Engine engine{0};
    const uint64_t write = cache.beginWrite();
    const auto kept = LineNumberCache::keyOf(u"_T_N", owner_a);
    EXPECT_EQ(cache.next(kept, 0, write, engine.ask()), 1);
    uint8_t owner[16] = {};
    auto fill = [&](uint32_t from, uint32_t count) {
        for (uint32_t i = from; i < from + count; ++i) {
            std::memcpy(owner + 4, &i, 4);
            cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask());
        }
    };
    fill(0, LineNumberCache::capacity);
    EXPECT_EQ(cache.size(), LineNumberCache::capacity + 1);
    fill(LineNumberCache::capacity, 1);
    EXPECT_EQ(cache.size(), 2u) << "emptied, the entry of the write excepted";
    EXPECT_EQ(cache.next(kept, 0, write, engine.ask()), 2) << "the write counts on";
    cache.endWrite(write);

    // An evicted owner asks the engine again, even for readExisting 0: no number comes twice.
    std::memcpy(owner + 4, "\0\0\0\0", 4);
    engine.highest = 1;
    const int before = engine.questions;
    EXPECT_EQ(cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask()), 2);
    EXPECT_EQ(engine.questions, before + 1);
}

// Keys that many evictions removed still ask the engine when they come back: the bounded memory
// of evictions never hands a number out twice.
TEST(LineNumberCache, KeysOfManyEvictionsStillGiveNoNumberTwice) {
    LineNumberCache cache;
    Engine engine{0};
    uint8_t owner[16] = {};
    const uint32_t keys = static_cast<uint32_t>(19 * LineNumberCache::capacity);
    for (uint32_t i = 0; i < keys; ++i) {
        std::memcpy(owner + 4, &i, 4);
        cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask());
    }
    for (uint32_t i : {0u, keys / 2}) {
        std::memcpy(owner + 4, &i, 4);
        engine.highest = 1;
        const int before = engine.questions;
        EXPECT_EQ(cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask()), 2) << i;
        EXPECT_EQ(engine.questions, before + 1) << i;
    }
}

TEST(LineNumberCache, ACachedKeyDoesNotEmptyAFullCache) {
    LineNumberCache cache;
    Engine engine{0};
    uint8_t owner[16] = {};
    for (uint32_t i = 0; i < LineNumberCache::capacity; ++i) {
        std::memcpy(owner, &i, 4);
        cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask());
    }
    std::memset(owner, 0, 16);
    EXPECT_EQ(cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask()), 2);
    EXPECT_EQ(cache.size(), LineNumberCache::capacity);
}

// A long session writes the rows of ever new owners: what the cache keeps of the owners it
// evicted stays the same size however many of them passed through, and an evicted owner still
// asks the engine again.
TEST(LineNumberCache, TheMemoryItHoldsDoesNotGrowWithTheOwnersItEvicted) {
    LineNumberCache cache;
    Engine engine{0};
    uint8_t owner[16] = {};
    uint32_t next = 0;
    auto fill = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i, ++next) {
            std::memcpy(owner + 4, &next, 4);
            cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask());
        }
    };
    const uint32_t round = 16 * LineNumberCache::capacity;
    fill(round);
    size_t previous = live_heap_bytes();
    for (int rounds = 0; rounds < 3; ++rounds) {
        fill(round);
        const size_t now = live_heap_bytes();
        SCOPED_TRACE(rounds);
        // 65,536 more owners evicted: kept one by one they would take megabytes.
        EXPECT_LT(now, previous + 256 * 1024) << "grew by " << now - previous << " bytes";
        previous = now;
    }
    EXPECT_LE(cache.size(), LineNumberCache::capacity);
    std::memset(owner, 0, 16);
    const int before = engine.questions;
    engine.highest = 1;
    EXPECT_EQ(cache.next(LineNumberCache::keyOf(u"_T_N", owner), 0, 0, engine.ask()), 2);
    EXPECT_EQ(engine.questions, before + 1) << "an evicted owner asks the engine again";
}

TEST(LineNumberService, CountsForEveryCaller) {
    core::InterfacePtr<LineNumberService> service{new LineNumberService()};
    Engine engine{4};
    const auto key = LineNumberCache::keyOf(u"_T_N", owner_a);
    const uint64_t write = service->beginWrite();
    EXPECT_EQ(service->next(key, 1, write, engine.ask()), 5);
    EXPECT_EQ(service->next(key, 1, 0, engine.ask()), 6);
    service->endWrite(write);
    EXPECT_EQ(engine.questions, 1);
}

}  // namespace
