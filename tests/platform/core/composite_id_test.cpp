// core::CompositeID: numbers and GUIDs, order, hashing and the brace-list item.
#include "platform/core/composite_id.h"

#include <gtest/gtest.h>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace {

using namespace core;

constexpr GUID guid_a = make_guid("{11111111-2222-3333-4444-555555555555}");

TEST(CompositeIdTest, NumbersAndGuids) {
    EXPECT_TRUE(CompositeID().isEmpty());
    // The default ID, the number 0 and the null GUID are one and the same empty ID.
    EXPECT_EQ(CompositeID(), CompositeID(0));
    EXPECT_EQ(CompositeID(null_guid), CompositeID());
    EXPECT_EQ(CompositeID(guid_a).guid(), guid_a);
    EXPECT_TRUE(CompositeID(guid_a).isGuid());
    EXPECT_EQ(CompositeID(-60001).number(), -60001);
    EXPECT_EQ(CompositeID(-60001).guid(), null_guid);
    EXPECT_NE(CompositeID(1), CompositeID(guid_a));
    EXPECT_NE(CompositeID(-1), CompositeID(-2));
    EXPECT_LT(CompositeID(-2), CompositeID(-1));
    // In the ordering a number comes before a GUID, and numbers compare as signed values among
    // themselves.
    EXPECT_LT(CompositeID(100), CompositeID(guid_a));
    EXPECT_EQ(std::hash<CompositeID>()(CompositeID(guid_a)), std::hash<CompositeID>()(CompositeID(guid_a)));

    const CompositeID ids[] = {CompositeID(),  CompositeID(-1),         CompositeID(-60002),
                               CompositeID(7), CompositeID(2147483647), CompositeID(guid_a)};
    ListOutStream out;
    out.putBeginOfList();
    for (const CompositeID& id : ids) id.serialize(out);
    out.putEndOfList();
    EXPECT_EQ(out.text(), u"{0,-1,-60002,7,2147483647,11111111-2222-3333-4444-555555555555}");
    ListInStream in(out.text());
    in.getBeginOfList();
    for (const CompositeID& id : ids) {
        // Starts as 99, which is not in the list, so an item that is not really read cannot pass
        // as equal.
        CompositeID read(99);
        read.deserialize(in);
        EXPECT_EQ(read, id);
    }
    // Succeeds when each read above took exactly one item and left the closing brace.
    in.getEndOfList();
}

TEST(CompositeIdTest, BadItemsAreRejected) {
    // 2147483648 is one more than the largest 32-bit signed number, and the last text is a GUID
    // short of its final group.
    const char16_t* cases[] = {u"\"1\"", u"+1", u"1.5", u"2147483648", u"x", u"{}", u"11111111-2222-3333-4444"};
    for (const char16_t* text : cases) {
        // With parentheses this line would declare a function, so braces are needed.
        ListInStream in{wstring(text)};
        CompositeID id;
        EXPECT_THROW(id.deserialize(in), ListStreamException) << to_utf8(text);
    }
}

}  // namespace
