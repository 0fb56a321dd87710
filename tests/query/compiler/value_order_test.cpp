// The order of dates and record references.
#include "query/compiler/value_order.h"

#include <gtest/gtest.h>

namespace korvane::query {
namespace {

TEST(ValueOrderTest, DatesOrderByTheirUnsignedCount) {
    struct Case {
        core::Date a;
        core::Date b;
        bool less;
        bool greater;
    };
    const Case cases[] = {
        {core::Date(2003, 1, 1), core::Date(2003, 1, 1), false, false},
        {core::Date(), core::Date(2003, 1, 1), true, false},
        {core::Date(2003, 1, 2), core::Date(2003, 1, 1, 23, 59, 59), false, true},
        // High words equal, low words differing in the top bit.
        {core::Date::fromWords(0x7FFFFFFFu, 1), core::Date::fromWords(0x80000000u, 1), true, false},
        // The high words decide whatever the low words.
        {core::Date::fromWords(0, 2), core::Date::fromWords(0xFFFFFFFFu, 1), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.ticks());
        EXPECT_EQ(date_less(c.a, c.b), c.less);
        EXPECT_EQ(date_greater(c.a, c.b), c.greater);
        EXPECT_EQ(date_less(c.b, c.a), c.greater);
        EXPECT_EQ(date_greater(c.b, c.a), c.less);
    }
}

TableRecordRef make_ref(uint32_t table, uint8_t first, uint8_t last) {
    uint8_t id[16] = {};
    id[0] = first;
    id[15] = last;
    return TableRecordRef(table, id);
}

TEST(ValueOrderTest, ReferencesOrderByTableNumberThenIdBytes) {
    struct Case {
        TableRecordRef a;
        TableRecordRef b;
        bool less;
        bool greater;
    };
    const Case cases[] = {
        {make_ref(5, 1, 2), make_ref(5, 1, 2), false, false},
        // Byte 0 decides whatever the later bytes.
        {make_ref(5, 1, 0xFF), make_ref(5, 2, 0), true, false},
        {make_ref(5, 0x80, 0), make_ref(5, 0x7F, 0xFF), false, true},
        // Table number 0 first; the number is compared as a number, not as its stored bytes.
        {make_ref(0, 0xFF, 0xFF), make_ref(1, 0, 0), true, false},
        {make_ref(0x100, 0, 0), make_ref(0xFF, 0xFF, 0xFF), false, true},
        {make_ref(0x80000000u, 0, 0), make_ref(0x7FFFFFFFu, 0, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.tableNumber);
        EXPECT_EQ(ref_less(c.a, c.b), c.less);
        EXPECT_EQ(ref_greater(c.a, c.b), c.greater);
        EXPECT_EQ(ref_less(c.b, c.a), c.greater);
        EXPECT_EQ(ref_greater(c.b, c.a), c.less);
    }
}

}  // namespace
}  // namespace korvane::query
