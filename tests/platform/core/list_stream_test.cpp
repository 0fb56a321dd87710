// Brace-list writer and reader: exact texts, round trips of every item kind, forward-compatible
// skipping, and the position reported for malformed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"

namespace {

using core::ListInStream;
using core::ListOutStream;
using core::ListStreamException;
using core::wstring;

constexpr core::GUID some_guid = core::make_guid("{1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C}");

// Every unit outside ASCII becomes a question mark, so different texts can look the same here. Use
// it for messages, not as proof that two texts are equal.
std::string ascii_of(const wstring& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

struct WriterCase {
    const char* name;
    std::function<void(ListOutStream&)> write;
    const char16_t* expected;
};

TEST(ListOutStream, WritesTheDocumentedText) {
    const WriterCase cases[] = {
        {"empty list",
         [](ListOutStream& s) {
             s.putBeginOfList();
             s.putEndOfList();
         },
         u"{}"},
        {"decimal numbers",
         [](ListOutStream& s) {
             // The trailing zero is not kept: -0.50 is written as -0.5.
             s.put(core::Numeric::fromString(u"-0.50"));
             s.put(core::Numeric(12));
         },
         u"-0.5,12"},
        {"dates",
         [](ListOutStream& s) {
             // The empty date is written as the first day of year 1. A fraction appears only when
             // it is not zero: 42 ticks give .0042, so one tick is a ten-thousandth of a second.
             s.put(core::Date());
             s.put(core::Date(2026, 12, 12, 17, 38, 5));
             s.put(core::Date::fromTicks(core::Date(2026, 1, 2).ticks() + 42));
         },
         u"00010101000000,20261212173805,20260102000000.0042"},
        {"numbers",
         [](ListOutStream& s) {
             s.putBeginOfList();
             s.put(0);
             // The smallest int is spelled as a subtraction because 2147483648 does not fit an
             // int, and the minus sign is not part of the literal.
             s.put(-2147483647 - 1);
             s.put(4294967295u);
             s.put(-7L);
             s.putEndOfList();
         },
         u"{0,-2147483648,4294967295,-7}"},
        {"booleans",
         [](ListOutStream& s) {
             s.put(true);
             s.put(false);
         },
         u"true,false"},
        {"guid", [](ListOutStream& s) { s.put(some_guid); }, u"1e87fc1e-f03c-44d3-b87e-1db84ef2c70c"},
        {"strings with quotes",
         [](ListOutStream& s) {
             // Inside quotes only the quote itself is doubled; commas, braces and line feeds stay
             // as they are, so a reader must not split the text at them.
             s.put(u"");
             s.put(u"say \"hi\"");
             s.put(wstring(u"a,{b}\n"));
         },
         u"\"\",\"say \"\"hi\"\"\",\"a,{b}\n\""},
        {"zero unit alone", [](ListOutStream& s) { s.put(wstring(1, u'\0')); }, u"\"\"#0000"},
        {"control units between text",
         [](ListOutStream& s) {
             // The literal is split because b is a hex digit and would otherwise be taken into the
             // \x1F escape. Control units are written outside the quotes as # and four hex digits,
             // and the quotes open again for the text that follows.
             s.put(
                 wstring(u"a\x01\x1F"
                         u"b"));
         },
         u"\"a\"#0001#001F\"b\""},
        {"quote after an escape", [](ListOutStream& s) { s.put(wstring(u"\x02\"")); }, u"\"\"#0002\"\"\"\""},
        {"lone surrogates",
         [](ListOutStream& s) { s.put(wstring(1, char16_t(0xD800)) + u"x" + wstring(1, char16_t(0xDC00))); },
         u"\"\"#D800\"x\"#DC00"},
        {"surrogate pair stays literal", [](ListOutStream& s) { s.put(u"\U0001F600"); }, u"\"\U0001F600\""},
        {"pair split between pieces",
         [](ListOutStream& s) {
             // A high surrogate at the end of a piece must wait for the next piece: D83D and DE00
             // together make U+1F600, which stays literal. Escaping each piece by itself would
             // split the pair.
             s.putPieces({u"a\xD83D",
                          u"\xDE00"
                          u"b"});
         },
         u"\"a\U0001F600b\""},
        {"high surrogate at the end",
         [](ListOutStream& s) {
             // No piece follows to complete the pair, so the waiting surrogate is written as an
             // escape when the string ends.
             s.putPieces({u"a", u"\xD83D"});
         },
         u"\"a\"#D83D"},
        {"nested lists and top-level items",
         [](ListOutStream& s) {
             // Commas go between neighbours at every level, including items outside a list, but
             // not after an opening brace or before a closing one.
             s.put(0);
             s.putBeginOfList();
             s.putBeginOfList();
             s.putEndOfList();
             s.put(1);
             s.putBeginOfList();
             s.put(u"x");
             s.putEndOfList();
             s.putEndOfList();
             s.put(2);
         },
         u"0,{{},1,{\"x\"}},2"},
        {"raw tokens",
         [](ListOutStream& s) {
             s.putBeginOfList();
             s.putRaw(u"5:000102030405060708090A0B0C0D0E0F");
             // The stepwise form joins its parts into one token, so ab and CD become abCD with no
             // comma between them; the comma before 3 comes from the next item.
             s.beginRawItem();
             s.putRawChars(u"ab");
             s.putRawChars(u"CD");
             s.endRawItem();
             s.put(3);
             s.putEndOfList();
         },
         u"{5:000102030405060708090A0B0C0D0E0F,abCD,3}"},
    };
    for (const auto& c : cases) {
        ListOutStream out;
        c.write(out);
        // The first comparison gives a readable message; the second compares the exact units,
        // which the ASCII form may hide.
        EXPECT_EQ(ascii_of(out.text()), ascii_of(c.expected)) << c.name;
        EXPECT_TRUE(out.text() == c.expected) << c.name;
    }
}

TEST(ListOutStream, RefusesItemsThatWouldBreakTheText) {
    const std::pair<const char*, std::function<void(ListOutStream&)>> cases[] = {
        {"end without a list", [](ListOutStream& s) { s.putEndOfList(); }},
        {"raw with comma", [](ListOutStream& s) { s.putRaw(u"a,b"); }},
        {"raw with brace", [](ListOutStream& s) { s.putRaw(u"{a}"); }},
        {"raw with quote", [](ListOutStream& s) { s.putRaw(u"a\"b"); }},
        {"raw with blank", [](ListOutStream& s) { s.putRaw(u"a b"); }},
        {"raw with newline", [](ListOutStream& s) { s.putRaw(u"a\nb"); }},
        {"raw with lone surrogate", [](ListOutStream& s) { s.putRaw(u"a\xD800"); }},
        {"empty raw", [](ListOutStream& s) { s.putRaw(u""); }},
        {"item inside a raw item",
         [](ListOutStream& s) {
             // Between beginRawItem and endRawItem only raw characters may be written; an ordinary
             // item there would run into the unfinished token.
             s.beginRawItem();
             s.put(1);
         }},
        {"empty stepwise raw",
         [](ListOutStream& s) {
             s.beginRawItem();
             s.endRawItem();
         }},
    };
    for (const auto& [name, write] : cases) {
        // Each case gets its own stream, so nothing depends on the state a stream is left in after
        // it throws.
        ListOutStream out;
        EXPECT_THROW(write(out), ListStreamException) << name;
    }
}

// Every UTF-16 unit, alone and in one long string, survives the trip through the text.
TEST(ListStreams, EveryUtf16UnitRoundTrips) {
    wstring all;
    // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from FFFF to 0
    // and the loop would not end. In this order DBFF is followed by DC00, so the string holds one
    // real surrogate pair among many lone surrogates.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) all.push_back(static_cast<char16_t>(u));
    ListOutStream out;
    out.putBeginOfList();
    out.put(all);
    out.put(u"");
    // Written alone, these units have no neighbours to lean on: zero, tab, the quote, the # that
    // starts an escape, DEL, both ends of each surrogate range, the byte order mark and the last
    // unit. The reading loop below must list the same units in the same order.
    for (uint32_t u : {0x0u, 0x9u, 0x22u, 0x23u, 0x7Fu, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFEFFu, 0xFFFFu})
        out.put(wstring(1, static_cast<char16_t>(u)));
    out.putEndOfList();
    // The text survives UTF-8, so files keep every string exactly.
    wstring text = core::from_utf8(core::to_utf8(out.text()));
    // UTF-8 cannot carry a lone surrogate, so this holds only because the writer turned those into
    // ASCII escapes. The test stops here on failure, as reading a damaged text would tell nothing
    // more.
    ASSERT_TRUE(text == out.text());

    ListInStream in(text);
    in.getBeginOfList();
    EXPECT_TRUE(in.getString() == all);
    // An empty string is an item of its own and must be read, or the reads after it would be off
    // by one.
    EXPECT_TRUE(in.getString().empty());
    for (uint32_t u : {0x0u, 0x9u, 0x22u, 0x23u, 0x7Fu, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFEFFu, 0xFFFFu})
        EXPECT_TRUE(in.getString() == wstring(1, static_cast<char16_t>(u))) << u;
    in.getEndOfList();
    EXPECT_TRUE(in.atEnd());
}

// A source that gives one unit per read, to cross every block boundary.
class TrickleInput : public core::WideInput {
public:
    explicit TrickleInput(wstring text) : text_(std::move(text)) {}
    // Zero means the end of the text, and one unit is a proper result however large the buffer is.
    // A reader that took a short read for the end would stop after the first brace.
    size_t read(char16_t* buffer, size_t capacity) override {
        if (at_ >= text_.size() || capacity == 0) return 0;
        buffer[0] = text_[at_++];
        return 1;
    }

private:
    wstring text_;
    size_t at_ = 0;
};

// Pairs with read_every_kind, item by item and in the same order. A kind added here needs its read
// there at the same place, and both tests that use this function then cover it.
void write_every_kind(ListOutStream& out) {
    out.putBeginOfList();
    out.put(42);
    out.put(-2147483647 - 1);
    out.put(2147483647);
    out.put(0u);
    out.put(4294967295u);
    out.put(-123456789L);
    out.put(true);
    out.put(false);
    out.put(some_guid);
    out.put(core::null_guid);
    out.put(u"text with \"quotes\", commas, {braces} and\nlines");
    out.putBeginOfList();
    out.putBeginOfList();
    out.putEndOfList();
    out.putBeginOfList();
    out.put(7);
    out.putEndOfList();
    out.putEndOfList();
    out.putRaw(u"9:ABCDEF");
    // The whole part has 20 digits and, with its sign, is beyond a 64-bit integer, so a passage
    // through long would show up as a wrong value.
    out.put(core::Numeric::fromString(u"-12345678901234567890.125"));
    out.put(core::Numeric(0));
    out.put(core::Numeric::fromString(u"99999999999999999999999999999999999999"));
    out.put(core::Date());
    out.put(core::Date(2026, 12, 12, 17, 38, 5));
    out.put(core::Date::maxDate());
    out.putEndOfList();
}

void read_every_kind(ListInStream& in) {
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 42);
    EXPECT_EQ(in.getInt(), -2147483647 - 1);
    EXPECT_EQ(in.getInt(), 2147483647);
    EXPECT_EQ(in.getUnsigned(), 0u);
    EXPECT_EQ(in.getUnsigned(), 4294967295u);
    EXPECT_EQ(in.getLong(), -123456789L);
    EXPECT_TRUE(in.getBool());
    EXPECT_FALSE(in.getBool());
    EXPECT_EQ(in.getGUID(), some_guid);
    EXPECT_EQ(in.getGUID(), core::null_guid);
    EXPECT_TRUE(in.getString() == u"text with \"quotes\", commas, {braces} and\nlines");
    in.getBeginOfList();
    in.getBeginOfList();
    // At the closing brace hasMoreItems answers false without consuming it, so getEndOfList is
    // still needed.
    EXPECT_FALSE(in.hasMoreItems());
    in.getEndOfList();
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 7);
    EXPECT_FALSE(in.hasMoreItems());
    in.getEndOfList();
    EXPECT_FALSE(in.hasMoreItems());
    in.getEndOfList();
    EXPECT_TRUE(in.getRawToken() == u"9:ABCDEF");
    EXPECT_EQ(in.getNumeric(), core::Numeric::fromString(u"-12345678901234567890.125"));
    EXPECT_EQ(in.getNumeric(), core::Numeric(0));
    // Comparing the text checks every digit, without relying on the reader that would parse an
    // expected value.
    EXPECT_EQ(in.getNumeric().toString(), u"99999999999999999999999999999999999999");
    EXPECT_EQ(in.getDate(), core::Date());
    EXPECT_EQ(in.getDate(), core::Date(2026, 12, 12, 17, 38, 5));
    EXPECT_EQ(in.getDate(), core::Date::maxDate());
    EXPECT_FALSE(in.hasMoreItems());
    in.getEndOfList();
    EXPECT_TRUE(in.atEnd());
    // Every list that was opened has been closed again, so the nesting depth is back at zero.
    EXPECT_EQ(in.depth(), 0);
}

TEST(ListStreams, EveryItemKindRoundTrips) {
    ListOutStream out;
    write_every_kind(out);
    {
        ListInStream in(out.text());
        read_every_kind(in);
    }
    {
        // The same text comes one unit at a time, so strings, numbers and GUIDs are all split
        // between reads; the results must equal those from memory.
        TrickleInput source(out.text());
        ListInStream in(source);
        read_every_kind(in);
    }
}

TEST(ListStreams, WriterHandsTextToItsOutput) {
    // Gathers what the writer hands over and counts flushes, so that both the text and the number
    // of flush calls can be checked.
    struct Collect : core::WideOutput {
        wstring text;
        int flushes = 0;
        void write(core::wstring_view t) override { text += t; }
        void flush() override { ++flushes; }
    } sink;
    wstring expected;
    {
        // A stream without an output keeps its text itself; that text is the reference for the one
        // writing to the sink.
        ListOutStream mine;
        write_every_kind(mine);
        // The numbers 0 to 1999 add 6890 digits and 2000 commas, so the sink has to receive a long
        // text, not just a few items.
        for (int i = 0; i < 2000; ++i) mine.put(i);
        expected = mine.text();
    }
    ListOutStream out(sink);
    write_every_kind(out);
    for (int i = 0; i < 2000; ++i) out.put(i);
    // The writer may still hold text, so the sink is compared only after the flush. The count of 1
    // also shows that the writer did not flush its output by itself along the way.
    out.flush();
    EXPECT_TRUE(sink.text == expected);
    EXPECT_EQ(sink.flushes, 1);
}

TEST(ListInStream, ReadsBlanksBetweenItemsAndTopLevelItems) {
    // Blanks, tabs and line ends are allowed around commas and braces. Those after the last item
    // must not count as another item, which the final checks prove.
    ListInStream in(u"  0 ,\r\n{ 1 ,\t\"a\" , { } } , 2  \n");
    EXPECT_EQ(in.getInt(), 0);
    EXPECT_TRUE(in.hasMoreItems());
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 1);
    EXPECT_TRUE(in.getString() == u"a");
    in.getBeginOfList();
    in.getEndOfList();
    in.getEndOfList();
    EXPECT_TRUE(in.hasMoreItems());
    EXPECT_EQ(in.getInt(), 2);
    EXPECT_FALSE(in.hasMoreItems());
    EXPECT_TRUE(in.atEnd());
}

TEST(ListInStream, SkipsUnknownTrailingItemsAtEveryLevel) {
    ListInStream in(u"{1,{2,\"later\",{3,{4}},x:y},\"more\",{{}},5},{6}");
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 1);
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 2);
    in.getEndOfList();  // skips "later", {3,{4}} and x:y
    // Drops the rest of the outer list, "more", {{}} and 5, but stops before its closing brace, so
    // the list must still be ended.
    in.skipListContent();
    EXPECT_FALSE(in.hasMoreItems());
    in.getEndOfList();
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 6);
    in.getEndOfList();
    EXPECT_TRUE(in.atEnd());
}

TEST(ListInStream, ReadsListsOfUnknownLength) {
    ListInStream in(u"{3,{1,\"a\"},{2,\"b\"},{3,\"c\",\"new item\"}}");
    in.getBeginOfList();
    in.getInt();  // the count is a hint only
    std::vector<std::pair<int, wstring>> entries;
    // The loop is driven by the items themselves and not by the leading 3, so a wrong count would
    // do no harm.
    while (in.hasMoreItems()) {
        in.getBeginOfList();
        // The number is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated; with both reads inside the call, the string could be asked for
        // first.
        int n = in.getInt();
        entries.emplace_back(n, in.getString());
        // Ending each entry skips what this reader does not know, such as "new item" in the third
        // one, and leaves the stream at the next entry.
        in.getEndOfList();
    }
    in.getEndOfList();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[2].second == u"c");
}

TEST(ListInStream, AcceptsZeroAndOneAsBooleans) {
    ListInStream in(u"1,0,true,false");
    EXPECT_TRUE(in.getBool());
    EXPECT_FALSE(in.getBool());
    EXPECT_TRUE(in.getBool());
    EXPECT_FALSE(in.getBool());
}

TEST(ListInStream, ReadsIntegersAtTheirLimits) {
    // A minus before zero and leading zeros are accepted. The last two values are the 64-bit
    // limits, so the comparison with long holds where long has 64 bits.
    ListInStream in(u"-0,007,-9223372036854775808,9223372036854775807");
    EXPECT_EQ(in.getInt(), 0);
    EXPECT_EQ(in.getUnsigned(), 7u);
    EXPECT_EQ(in.getLong(), std::numeric_limits<long>::min());
    EXPECT_EQ(in.getLong(), std::numeric_limits<long>::max());
}

TEST(ListInStream, ReadsBothTextsOfTheEmptyDate) {
    // The all-zero text and the first day of year 1 both read as the empty date, though the writer
    // gives only the second. The last text is the largest date, with its fraction.
    ListInStream in(u"00000000000000,00010101000000,99991231235959.9999");
    EXPECT_TRUE(in.getDate().isEmpty());
    EXPECT_TRUE(in.getDate().isEmpty());
    EXPECT_EQ(in.getDate(), core::Date::maxDate());
}

TEST(ListInStream, GivesSpecialReads) {
    ListInStream in(u"{\"Legend\",{\"U\",\"ABCDEFGHIJKLMNOPQRST\",R,5:0a0B},\"Users\"}");
    // Opens the list and reads its first string in one call, so there is no getBeginOfList here,
    // yet the list must be closed at the end.
    EXPECT_TRUE(in.getFirstString() == u"Legend");
    in.getBeginOfList();
    EXPECT_TRUE(in.getShortToken() == u"U");
    // A short token keeps at most 16 units: the 20 letters A to T come back as A to P. The rest is
    // consumed, so the next read finds R, which shows that unquoted tokens are accepted as well.
    EXPECT_TRUE(in.getShortToken() == u"ABCDEFGHIJKLMNOP");
    EXPECT_TRUE(in.getShortToken() == u"R");
    in.beginRawItem();
    wstring raw;
    while (in.peekChar() != u',' && in.peekChar() != u'}') raw.push_back(char16_t(in.getChar()));
    in.endRawItem();
    EXPECT_TRUE(raw == u"5:0a0B");
    in.getEndOfList();
    // The item must be exactly this word; any other string raises an error, as the "V" case in the
    // malformed table shows.
    in.getKeyword(u"Users");
    in.getEndOfList();
}

TEST(ListInStream, RawReadThatLeavesCharactersIsCaughtAtTheNextItem) {
    ListInStream in(u"{ab,1}");
    in.getBeginOfList();
    in.beginRawItem();
    in.getChar();
    // Ending the raw item does not complain about the b that is left over. The next read does,
    // since it expects a comma there.
    in.endRawItem();
    EXPECT_THROW(in.getInt(), ListStreamException);
}

// One reading step: B begin list, E end list, i int, u unsigned, l long, b bool, g GUID, s string,
// n number, d date, r raw token, k skip item, K skip list content, w keyword "W".
void run_steps(ListInStream& in, const char* steps) {
    for (const char* p = steps; *p; ++p) {
        switch (*p) {
            case 'B': in.getBeginOfList(); break;
            case 'E': in.getEndOfList(); break;
            case 'i': in.getInt(); break;
            case 'u': in.getUnsigned(); break;
            case 'l': in.getLong(); break;
            case 'b': in.getBool(); break;
            case 'g': in.getGUID(); break;
            case 's': in.getString(); break;
            case 'r': in.getRawToken(); break;
            case 'k': in.skipItem(); break;
            case 'K': in.skipListContent(); break;
            case 'w': in.getKeyword(u"W"); break;
            case 'n': in.getNumeric(); break;
            case 'd': in.getDate(); break;
            default: FAIL() << "bad step";
        }
    }
}

// The position counts UTF-16 units from 0 at the start of the text, so in {1 2} the 2 that stands
// where a comma should be is at 3.
struct MalformedCase {
    const char16_t* text;
    const char* steps;
    int64_t position;
};

TEST(ListInStream, MalformedTextRaisesWithThePosition) {
    // An item of the wrong kind or out of range is reported at its start: the short date in
    // {20261212173800,12345} is at 16, after the brace, 14 digits and a comma. A cut-off text is
    // reported at its length, as {1,{2, gives 6, and a bad escape at the wrong digit, as the G in
    // "a"#12G4 gives 7.
    const MalformedCase cases[] = {
        // truncated texts
        {u"", "B", 0},
        {u"{", "Bi", 1},
        {u"{1", "BiE", 2},
        {u"{1,", "Bi i", 3},
        {u"{1,{2,", "BK", 6},
        {u"{\"abc", "Bs", 5},
        {u"{\"ab\"#00", "Bs", 8},
        {u"{1,{2,\"x", "Bik", 8},
        // structure
        {u"{1 2}", "Bii", 3},
        {u"{,1}", "Bi", 1},
        {u"{1,,2}", "Bii", 3},
        {u"{1,}", "Bii", 3},
        {u"}", "E", 0},
        {u"{1}}", "BiEE", 3},
        {u"{1}", "Bii", 2},
        {u"{\"a\"x}", "BsE", 4},
        {u"{\"a\" #0000}", "BsE", 5},
        {u"{\"a\"#12G4}", "Bs", 7},
        {u"{{1,2}x}", "BkE", 6},
        {u"{{1,,2}}", "Bk", 4},
        // kind mismatches
        {u"{\"1\"}", "Bi", 1},
        {u"{{}}", "Bi", 1},
        {u"{1}", "Bs", 1},
        {u"{1}", "Bg", 1},
        {u"{true}", "Bi", 1},
        {u"{2}", "Bb", 1},
        {u"{-1}", "Bu", 1},
        {u"{1.5}", "Bi", 1},
        {u"{+1}", "Bi", 1},
        {u"{1}", "B B", 1},
        {u"{\"V\"}", "Bw", 1},
        {u"{{x}}", "Br", 1},
        {u"{1e87fc1e-f03c-44d3-b87e-1db84ef2c70}", "Bg", 1},
        {u"{1e87fc1e-f03c-44d3-b87e+1db84ef2c70c}", "Bg", 1},
        {u"{1e87fc1e-f03c-44d3-b87e-1db84ef2c70x}", "Bg", 1},
        // ranges
        {u"{2147483648}", "Bi", 1},
        {u"{-2147483649}", "Bi", 1},
        {u"{4294967296}", "Bu", 1},
        {u"{9223372036854775808}", "Bl", 1},
        {u"{99999999999999999999999}", "Bi", 1},
        {u"{1.}", "Bn", 1},
        {u"{.5}", "Bn", 1},
        {u"{1.2.3}", "Bn", 1},
        {u"{-}", "Bn", 1},
        {u"{1,\"1\"}", "Bnn", 3},
        {u"{123456789012345678901234567890123456789}", "Bn", 1},
        {u"{2026121217380}", "Bd", 1},
        {u"{202612121738001}", "Bd", 1},
        {u"{20261332000000}", "Bd", 1},
        {u"{20261212173800.5}", "Bd", 1},
        {u"{20261212173800,12345}", "Bdd", 16},
        {u"{\"20261212173800\"}", "Bd", 1},
    };
    for (const auto& c : cases) {
        std::string steps;
        // Blanks in the steps are only there for the eye and are dropped, as run_steps would take
        // them for unknown letters.
        for (const char* p = c.steps; *p; ++p)
            if (*p != ' ') steps.push_back(*p);
        ListInStream in(c.text);
        try {
            run_steps(in, steps.c_str());
            // Reached only if no step threw. The failure is recorded without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << ascii_of(c.text) << ": no error";
        } catch (const ListStreamException& e) {
            EXPECT_EQ(e.position(), c.position) << ascii_of(c.text) << ": " << e.what();
            EXPECT_EQ(e.kind(), ListStreamException::kind_id);
        }
    }
}

TEST(ListInStream, DeepNestingIsSkippedWithoutRecursion) {
    // The text is {1, followed by 200000 opening and as many closing braces. Ending the outer list
    // has to skip them all; a function call per level could exhaust the stack, so the skipping
    // must count levels instead.
    const int depth = 200000;
    wstring text = u"{1," + wstring(depth, u'{') + wstring(depth, u'}') + u"}";
    ListInStream in(text);
    in.getBeginOfList();
    EXPECT_EQ(in.getInt(), 1);
    in.getEndOfList();
    EXPECT_TRUE(in.atEnd());
}

TEST(ListOutStream, GuidTextIsReadBack) {
    core::GUID g;
    // The assertion stops the test if parsing fails, so g is not compared without having been
    // filled.
    ASSERT_TRUE(ListInStream::parseGuid(ListOutStream::guidText(some_guid), g));
    EXPECT_EQ(g, some_guid);
    ASSERT_TRUE(ListInStream::parseGuid(u"1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C", g));
    EXPECT_EQ(g, some_guid);
    // Braces are refused here, unlike in core::from_string, because a brace in this format opens a
    // list.
    EXPECT_FALSE(ListInStream::parseGuid(u"{1E87FC1E-F03C-44D3-B87E-1DB84EF2C70C}", g));
}

}  // namespace
