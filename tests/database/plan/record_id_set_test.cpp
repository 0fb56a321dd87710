// The id set of a write: new ids are taken and a second of any id is refused, at every size the
// set grows through and among ids whose hashes share their tag byte.
#include "database/plan/record_id_set.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvane {
namespace {

RecordId record_id_of(uint64_t n, uint8_t last = 0x4B) {
    RecordId id{};
    std::memcpy(id.data(), &n, sizeof n);
    id[15] = last;
    return id;
}

TEST(RecordIdSet, TakesNewIdsAndRefusesSeconds) {
    struct Case {
        const char* what;
        size_t reserved;  // 0: grows as ids come
        uint64_t count;
    } cases[] = {
        {"small, growing", 0, 100},
        {"large, growing", 0, 300000},
        {"reserved", 300000, 300000},
        {"reserved small, growing", 1000, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordIdSet set;
        if (c.reserved != 0) set.reserve(c.reserved);
        for (uint64_t i = 0; i < c.count; ++i) ASSERT_TRUE(set.insert(record_id_of(i * 7919 + 1))) << i;
        EXPECT_EQ(set.size(), c.count);
        for (uint64_t i = 0; i < c.count; i += 997) EXPECT_FALSE(set.insert(record_id_of(i * 7919 + 1))) << i;
        // Ids that differ only in their last byte are other ids.
        EXPECT_TRUE(set.insert(record_id_of(1, 0x4C)));
        EXPECT_EQ(set.size(), c.count + 1);
    }
}

TEST(RecordIdSet, TheAllZeroIdIsAnIdLikeAnyOther) {
    RecordIdSet set;
    EXPECT_TRUE(set.insert(RecordId{}));
    EXPECT_FALSE(set.insert(RecordId{}));
    EXPECT_TRUE(set.insert(record_id_of(0)));  // not all zero: its last byte is 0x4B
    EXPECT_EQ(set.size(), 2u);
}

TEST(RecordIdSet, IdsOfOneTagByteAreToldApartInFull) {
    // 300,000 ids in a table of 1,048,576 slots share 255 tag bytes: thousands of slots are
    // compared in full, and only equal ids are refused.
    RecordIdSet set;
    set.reserve(300000);
    for (uint64_t i = 0; i < 300000; ++i) ASSERT_TRUE(set.insert(record_id_of(i, 0x01)));
    for (uint64_t i = 0; i < 300000; ++i) ASSERT_FALSE(set.insert(record_id_of(i, 0x01))) << i;
    for (uint64_t i = 0; i < 1000; ++i) ASSERT_TRUE(set.insert(record_id_of(i, 0x02))) << i;
    EXPECT_EQ(set.size(), 301000u);
}

}  // namespace
}  // namespace korvane
