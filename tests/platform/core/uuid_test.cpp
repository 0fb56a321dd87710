// Fresh GUIDs: random ids with their version bits, and sequential ids that rise after the shuffle.
#include "platform/core/uuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/core/guid_text.h"

namespace {

using core::GUID;

// The order in which stored ids are compared: the clock-sequence and node bytes first, then the
// time bytes from the most significant down.
std::vector<uint8_t> shuffled(const GUID& g) {
    uint8_t u[16];
    core::guid_to_bytes(g, u);
    std::vector<uint8_t> id(16);
    for (int i = 0; i < 8; ++i) id[i] = u[8 + i];
    // Byte 7 lands in id[8] and byte 0 in id[15]. Ids with the same clock sequence and node
    // therefore compare by their time alone.
    for (int i = 0; i < 8; ++i) id[8 + i] = u[7 - i];
    return id;
}

// Restores the system random source when a test ends.
struct RandomSourceGuard {
    // The source is shared by the whole process. Restoring it in a destructor also covers a test
    // that returns early; a constant source left behind would give the other tests repeated ids.
    ~RandomSourceGuard() { core::set_uuid_random_source({}); }
};

TEST(UuidTest, RandomIdsCarryVersionAndVariant) {
    std::set<core::wstring> seen;
    for (int i = 0; i < 1000; ++i) {
        const GUID g = core::create_UUID();
        // The top four bits of Data3 hold the version, 4 for random ids, and the top two bits of
        // Data4[0] hold the variant, binary 10.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(core::to_string(g)).second);
    }
}

TEST(UuidTest, InjectedSourceMakesIdsDeterministic) {
    RandomSourceGuard guard;
    core::set_uuid_random_source([](uint8_t* out, size_t size) { std::memset(out, 0xAB, size); });
    const GUID g = core::create_UUID();
    // Each byte is AB except where the version goes in: ABAB becomes 4BAB. The variant leaves no
    // trace, since AB is 10101011 in binary and already starts with 10.
    EXPECT_EQ(core::to_string(g), u"{ABABABAB-ABAB-4BAB-ABAB-ABABABABABAB}");
    EXPECT_EQ(core::create_UUID(), g);
}

struct FakeClock {
    std::vector<std::optional<uint64_t>> readings;
    size_t next = 0;
    // Reading past the end of the list throws, so the generator may not read the clock more often
    // than there are readings.
    std::optional<uint64_t> operator()() { return readings.at(next++); }
};

TEST(UuidTest, SequentialIdsRiseAfterTheShuffle) {
    // A clock that stands still, goes back, crosses a 32-bit and a 48-bit boundary.
    const std::vector<std::optional<uint64_t>> readings = {100,
                                                           100,
                                                           100,
                                                           99,
                                                           50,
                                                           0xFFFFFFFFull,
                                                           0x100000000ull,
                                                           0x100000000ull,
                                                           0xFFFFFFFFFFFFull,
                                                           0x1000000000000ull,
                                                           0x0FFFFFFFFFFFFFFFull - 1};
    // The clock is held by a shared pointer so that a copy of the lambda goes on from the same
    // position; copying the clock itself would start the readings over.
    auto clock = std::make_shared<FakeClock>(FakeClock{readings});
    const uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    core::SequentialUuidGenerator generator([clock] { return (*clock)(); }, node, 0x1234);
    std::vector<uint8_t> previous;
    // The first five readings are 100, 100, 100, 99 and 50, so the generator cannot just copy the
    // clock: the time in the ids has to keep growing while the clock stands or goes back. The step
    // from 0xFFFFFFFF to 0x100000000 resets the low 32 bits, which would break the order if those
    // were compared first.
    for (size_t i = 0; i < readings.size(); ++i) {
        const GUID g = generator.next();
        EXPECT_EQ(g.Data3 >> 12, 1) << i;
        // The sequence 0x1234 is split in two: the high part 0x12 shares its byte with the variant
        // bits, giving 0x92, and 0x34 fills the next byte.
        EXPECT_EQ(g.Data4[0], 0x80 | 0x12);
        EXPECT_EQ(g.Data4[1], 0x34);
        EXPECT_EQ(std::memcmp(g.Data4 + 2, node, 6), 0);
        const auto id = shuffled(g);
        if (!previous.empty()) {
            EXPECT_LT(previous, id) << "call " << i;
        }
        previous = id;
    }
}

TEST(UuidTest, SequentialFallsBackToRandomWithoutAClock) {
    const uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    // The time field has 60 bits, so 2^60 is the first reading that does not fit. Such a reading,
    // like a missing one, must give a random id and not a truncated time.
    const struct { std::optional<uint64_t> reading; } cases[] = {{std::nullopt}, {uint64_t{1} << 60}, {UINT64_MAX}};
    for (const auto& c : cases) {
        core::SequentialUuidGenerator generator([&] { return c.reading; }, node, 1);
        EXPECT_EQ(generator.next().Data3 >> 12, 4);
    }
}

TEST(UuidTest, ProcessGeneratorRises) {
    std::vector<uint8_t> previous = shuffled(core::create_sequential_UUID());
    for (int i = 0; i < 1000; ++i) {
        const auto id = shuffled(core::create_sequential_UUID());
        // This runs on the real clock, which may give the same reading for several calls in a row;
        // the ids must still rise strictly.
        ASSERT_LT(previous, id);
        previous = id;
    }
}

}  // namespace
