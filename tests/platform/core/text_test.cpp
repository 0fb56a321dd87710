// String helpers: names, replacing, splitting, trimming, narrow text, term pairs.
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/exception.h"
#include "platform/core/term_string.h"

namespace {

using core::wstring;
using Pieces = std::vector<wstring>;

// Checks the string helpers by feeding literal texts through them and comparing whole results; the
// tests share no state and can run in any order. Most use a table whose rows hold an input and its
// expected results, often for two related functions, so that their differences show side by side.
// The name cases accept letters beyond ASCII and a leading underscore, and allow digits only after
// the first character.
TEST(TextTest, ValidNames) {
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {{u"Goods", true}, {u"_x1", true},  {u"Товары2", true}, {u"Ёлка", true}, {u"Café", true}, {u"", false},
                 {u"1abc", false}, {u"a b", false}, {u"a-b", false},    {u"a.b", false}, {u"#T", false},  {u"_", true}};
    for (const auto& c : cases) EXPECT_EQ(core::is_valid_name(c.text), c.valid) << core::to_utf8(c.text);
}

TEST(TextTest, ReplaceAll) {
    EXPECT_EQ(core::replace_all(u"say \"hi\"", u"\"", u"\"\""), u"say \"\"hi\"\"");
    EXPECT_EQ(core::replace_all(u"aaa", u"a", u"aa"),
              u"aaaaaa");  // no rescanning of what was put in
    // An empty search text matches nowhere, so the input comes back unchanged.
    EXPECT_EQ(core::replace_all(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(core::replace_all(u"", u"a", u"b"), u"");
    EXPECT_EQ(core::replace_all(u"abab", u"ab", u""), u"");
}

TEST(TextTest, SplitKeepsAndTokenizeDropsEmptyPieces) {
    const struct {
        const char16_t* text;
        const char16_t* sep;
        // Splitting gives one piece more than there are separators: ",a," has two and yields three
        // pieces, of which tokenizing keeps only "a".
        Pieces split, tokens;
    } cases[] = {
        {u"a,b", u",", {u"a", u"b"}, {u"a", u"b"}},
        {u"a,,b", u",", {u"a", u"", u"b"}, {u"a", u"b"}},
        {u",a,", u",", {u"", u"a", u""}, {u"a"}},
        {u"", u",", {u""}, {}},
        {u",", u",", {u"", u""}, {}},
        {u"abc", u",", {u"abc"}, {u"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::string_split(c.text, c.sep), c.split) << core::to_utf8(c.text);
        EXPECT_EQ(core::string_tokenize(c.text, c.sep), c.tokens) << core::to_utf8(c.text);
    }
    // Tokenizing treats the separator text as a set of characters, so the space and the dot each
    // divide.
    EXPECT_EQ(core::string_tokenize(u" a  b.c ", u" ."), (Pieces{u"a", u"b", u"c"}));
    // Splitting takes the separator as a whole; dividing at each colon would leave an empty piece
    // between a and b.
    EXPECT_EQ(core::string_split(u"a::b", u"::"), (Pieces{u"a", u"b"}));
    EXPECT_EQ(core::string_split(u"ab", u""), (Pieces{u"ab"}));
    // Trimming happens after the split and drops nothing: the last piece is a lone space and stays
    // as an empty one.
    EXPECT_EQ(core::string_split_trimmed(u" Name , Code,, ", u","), (Pieces{u"Name", u"Code", u"", u""}));
}

TEST(TextTest, Numbers) {
    const struct {
        const char16_t* text;
        std::optional<uint64_t> value;
        // Index where the run of digits at the end begins, or the text's length when there is
        // none: 4 for both "Name12" and "Name". A start of 0 does not promise a number, since
        // 18446744073709551616 is all digits but one above UINT64_MAX.
        size_t digitsStart;
    } cases[] = {
        {u"0", 0, 0},
        {u"42", 42, 0},
        {u"007", 7, 0},
        {u"18446744073709551615", UINT64_MAX, 0},
        {u"18446744073709551616", std::nullopt, 0},
        {u"", std::nullopt, 0},
        {u"-1", std::nullopt, 1},
        {u"Name12", std::nullopt, 4},
        {u"Name", std::nullopt, 4},
        {u"1 2", std::nullopt, 2},
        {u"\xFF11", std::nullopt, 1},  // full-width digits are not digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::parse_unsigned(c.text), c.value) << core::to_utf8(c.text);
        EXPECT_EQ(core::trailing_digits_start(c.text), c.digitsStart) << core::to_utf8(c.text);
    }
}

TEST(TextTest, TrimAndBlank) {
    // The no-break space (U+00A0) and the ideographic space (U+3000) count as whitespace too.
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {{u"", u""}, {u"   ", u""}, {u" a b ", u"a b"}, {u"\t\r\n\xA0x\x3000", u"x"}, {u"x", u"x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(core::trim_whitespace(c.text), c.trimmed);
        // Ties the two functions together: a text is blank exactly when trimming leaves nothing.
        EXPECT_EQ(core::is_blank(c.text), wstring(c.trimmed).empty());
    }
}

TEST(TextTest, NarrowIsUtf8) {
    EXPECT_EQ(core::narrow(u"ru_RU Ёлка"), "ru_RU \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0");
    EXPECT_EQ(core::widen(core::narrow(u"ёлка", "ru")), u"ёлка");
    // 0xC3 opens a two-byte UTF-8 sequence, and the text ends before the second byte.
    EXPECT_THROW(core::widen("\xC3"), core::Exception);
}

TEST(TermStringTest, LanguagesOutsideTheTwoGiveNull) {
    static constexpr core::TermPair query{u"Query", u"Запрос"};
    // Wrapping the result in wstring compares the characters rather than the pointers.
    EXPECT_EQ(wstring(core::term_string(query, 0)), u"Query");
    EXPECT_EQ(wstring(core::term_string(query, 1)), u"Запрос");
    // The raw pointer is compared here because a null must not be turned into a wstring; callers
    // have to check for it as well.
    for (int language : {-1, 2, 100}) EXPECT_EQ(core::term_string(query, language), nullptr);
}

}  // namespace
