// GUID text forms and reading them back.
#include "platform/core/guid_text.h"

#include <gtest/gtest.h>

namespace {

constexpr core::GUID kSample = core::make_guid("{8182374E-7600-47BF-974E-05F8E0432420}");

TEST(GuidTextTest, Forms) {
    EXPECT_EQ(core::to_string(kSample), u"{8182374E-7600-47BF-974E-05F8E0432420}");
    EXPECT_EQ(core::to_string_unbraced(kSample), u"8182374E-7600-47BF-974E-05F8E0432420");
    EXPECT_EQ(core::to_compact_string(kSample), u"8182374E760047BF974E05F8E0432420");
    // Storage hex follows the bytes in memory: 8182374E comes out as 4E378281, 7600 as 0076 and
    // 47BF as BF47, while the last eight bytes keep their written order.
    EXPECT_EQ(core::to_storage_hex(kSample), u"4E3782810076BF47974E05F8E0432420");
    EXPECT_EQ(core::to_string(core::null_guid), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(GuidTextTest, ReadsWhatItWrites) {
    // The last sample has leading zeros in its groups, so a writer that dropped padding would fail
    // here; the null and all-F values cover both ends of the range.
    const core::GUID samples[] = {kSample, core::null_guid, core::make_guid("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"),
                                  core::make_guid("{00000001-0002-0003-0405-060708090A0B}")};
    for (const auto& g : samples) {
        EXPECT_EQ(core::from_string(core::to_string(g)), g);
        EXPECT_EQ(core::from_string(core::to_string_unbraced(g)), g);
        EXPECT_EQ(core::from_storage_hex(core::to_storage_hex(g)), g);
    }
    // Lower-case digits are read too, although to_string writes upper case.
    EXPECT_EQ(core::from_string(u"{8182374e-7600-47bf-974e-05f8e0432420}"), kSample);
}

TEST(GuidTextTest, RejectsOtherTexts) {
    const char16_t* bad[] = {
        u"",
        u"{}",
        u"8182374E760047BF974E05F8E0432420",       // compact is not a to_string form
        u"{8182374E-7600-47BF-974E-05F8E0432420",  // one brace
        u"(8182374E-7600-47BF-974E-05F8E0432420)",
        u"{8182374E-7600-47BF-974E-05F8E043242G}",  // not hex
        u"{8182374E+7600-47BF-974E-05F8E0432420}",
        u"8182374E-7600-47BF-974E-05F8E04324200",
        u" 8182374E-7600-47BF-974E-05F8E0432420",
        u"{8182374E-7600-47BF-974E-05F8E0432420}x",
    };
    for (const char16_t* text : bad) EXPECT_FALSE(core::from_string(text).has_value()) << core::to_utf8(text);
    // This is the sample's storage text with the last digit cut off, 31 digits in all; the next
    // one has the full 32 characters but ends in a Z.
    EXPECT_FALSE(core::from_storage_hex(u"4E3782810076BF47974E05F8E043242").has_value());
    EXPECT_FALSE(core::from_storage_hex(u"4E3782810076BF47974E05F8E043242Z").has_value());
}

TEST(GuidTextTest, BytesAndByteOrder) {
    uint8_t bytes[16];
    core::guid_to_bytes(kSample, bytes);
    // Data1 is 0x8182374E with its low byte first, so byte 0 is 4E and byte 3 is 81.
    EXPECT_EQ(bytes[0], 0x4E);
    EXPECT_EQ(bytes[3], 0x81);
    EXPECT_EQ(core::guid_from_bytes(bytes), kSample);
    // Data1 0x00000100 has its low byte 00 first in memory, so it sorts before 0x00000001.
    const auto a = core::make_guid("{00000100-0000-0000-0000-000000000000}");
    const auto b = core::make_guid("{00000001-0000-0000-0000-000000000000}");
    EXPECT_TRUE(core::bytes_less(a, b));
    EXPECT_FALSE(core::bytes_less(b, a));
    // The order is strict: a value is not less than itself, as sorting and ordered containers
    // require.
    EXPECT_FALSE(core::bytes_less(a, a));
}

}  // namespace
