// UTF-8 ⇄ UTF-16 conversions.
#include "platform/core/wstring.h"

#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/core/utf8_append.h"

namespace {

using namespace core;

// Each code point is appended to one long string before the comparison, so the conversion also
// meets every change from one encoded length to the next.
TEST(WStringTest, Utf8RoundTripsEveryCodePoint) {
    wstring all;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        // The surrogate range holds no code points of its own, and a lone half would come back as
        // the replacement character.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c >= 0x10000) {
            // For 0x1F600 the remainder is 0xF600: its upper ten bits give 0xD83D and its lower
            // ten give 0xDE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            all.push_back(static_cast<char16_t>(c));
        }
    }
    EXPECT_EQ(from_utf8(to_utf8(all)), all);
}

// The inputs cover a continuation byte without a lead, sequences cut short, an overlong zero, an
// encoded surrogate, a value above 0x10FFFF and a byte UTF-8 does not use.
TEST(WStringTest, InvalidUtf8IsAnError) {
    const char* cases[] = {"\x80", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE2\x82", "\xFF"};
    for (const char* c : cases) EXPECT_THROW(from_utf8(c), Exception) << c;
}

TEST(WStringTest, LoneSurrogateWritesReplacement) {
    // The literals are split because b is a hexadecimal digit and would otherwise become part of
    // the escape before it.
    EXPECT_EQ(to_utf8(u"a\xD800"
                      u"b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(WStringTest, AppendUtf8AddsToWhatIsThere) {
    struct Case {
        const char* before;
        wstring_view text;
        const char* after;
    } cases[] = {
        {"", u"", ""},
        {"x", u"", "x"},
        {"", u"Item 1", "Item 1"},
        {"ab", u"cd", "abcd"},
        // ASCII first, then the other forms: two, three and four bytes, a lone surrogate.
        {"", u"a\u00E9", "a\xC3\xA9"},
        {">", u"ok \u0416\u20AC", ">ok \xD0\x96\xE2\x82\xAC"},
        {"", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {"",
         u"a\xDC00"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"", u"\u00E9abc",
         "\xC3\xA9"
         "abc"},
    };
    for (const Case& c : cases) {
        std::string out = c.before;
        append_utf8(c.text, out);
        EXPECT_EQ(out, c.after) << to_utf8(c.text);
    }
}

}  // namespace
