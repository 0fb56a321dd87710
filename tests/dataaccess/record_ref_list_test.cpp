// Record references, ids and big-endian values as brace-list items.
#include "schema/record_ref_list.h"

#include <gtest/gtest.h>

#include "platform/core/list_stream_exception.h"

using namespace korvane;

// Each text is read into a TableRecordRef and written back. An accepted item is a number that fits
// 32 bits, a colon and exactly 32 hex digits in either case, with no quotes and no blank before
// the colon; the written form uses capital digits.
TEST(RecordRefList, ReferenceItems) {
    const struct {
        const char16_t* text;
        bool accepted;
        const char16_t* written;
    } cases[] = {
        {u"{5:000102030405060708090A0B0C0D0E0F}", true, u"5:000102030405060708090A0B0C0D0E0F"},
        {u"{5:000102030405060708090a0b0c0d0e0f}", true, u"5:000102030405060708090A0B0C0D0E0F"},
        {u"{4294967295:000102030405060708090A0B0C0D0E0F}", true, u"4294967295:000102030405060708090A0B0C0D0E0F"},
        {u"{4294967296:000102030405060708090A0B0C0D0E0F}", false, nullptr},
        {u"{5:000102030405060708090A0B0C0D0E0}", false, nullptr},
        {u"{5:000102030405060708090A0B0C0D0E0F0}", false, nullptr},
        {u"{5 :000102030405060708090A0B0C0D0E0F}", false, nullptr},
        {u"{\"5:000102030405060708090A0B0C0D0E0F\"}", false, nullptr},
        {u"{}", false, nullptr},
    };
    for (const auto& c : cases) {
        core::ListInStream in(c.text);
        TableRecordRef ref;
        if (!c.accepted) {
            // The list brackets are read inside the check too, so it holds whichever of the three
            // calls refuses the text.
            EXPECT_THROW(
                {
                    in.getBeginOfList();
                    read_record_ref(in, ref);
                    in.getEndOfList();
                },
                core::ListStreamException)
                << core::to_utf8(c.text);
            continue;
        }
        in.getBeginOfList();
        read_record_ref(in, ref);
        in.getEndOfList();
        core::ListOutStream out;
        out.putBeginOfList();
        write_record_ref(out, ref);
        out.putEndOfList();
        EXPECT_EQ(core::wstring(u"{") + c.written + u"}", out.text());
    }
}

TEST(RecordRefList, UuidAndBigEndianItems) {
    uint8_t id[16];
    // Sixteen different bytes, F0 to FF, so a swapped or lost byte would show in the text.
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xF0 + i);
    // Most significant byte first: 1 * 256 + 2 = 258, the number expected in the text.
    const uint8_t be[4] = {0, 0, 1, 2};
    core::ListOutStream out;
    out.putBeginOfList();
    put_uuid(out, id);
    put_be_uint32(out, be);
    out.putEndOfList();
    EXPECT_EQ(u"{F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF,258}", out.text());

    core::ListInStream in(out.text());
    uint8_t idBack[16];
    uint8_t beBack[4];
    in.getBeginOfList();
    get_uuid(in, idBack);
    get_be_uint32(in, beBack);
    in.getEndOfList();
    EXPECT_EQ(0, std::memcmp(id, idBack, 16));
    EXPECT_EQ(0, std::memcmp(be, beBack, 4));

    // The bad ids are too short, a quoted string, and 32 characters long with a G that is no hex
    // digit.
    for (const char16_t* bad : {u"{F0F1}", u"{\"x\"}", u"{F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFG}"}) {
        core::ListInStream shortIn(bad);
        shortIn.getBeginOfList();
        EXPECT_THROW(get_uuid(shortIn, idBack), core::ListStreamException) << core::to_utf8(bad);
    }
    // A word where a number belongs is refused with the same exception type.
    core::ListInStream notNumber(u"{abc}");
    notNumber.getBeginOfList();
    EXPECT_THROW(get_be_uint32(notNumber, beBack), core::ListStreamException);
}
