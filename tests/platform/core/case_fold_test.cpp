// Case-insensitive comparison, folding, hashing and the bucket rule.
#include "platform/core/case_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/char_class.h"
#include "platform/core/locale.h"

namespace {

using core::wstring;

// Checks case-insensitive comparison, folding, hashing, bucket counts and character classes,
// mostly through tables of inputs and expected answers. Comparison, equality and hashing are
// tested on the same pairs because they must agree: names equal without case need equal hashes to
// be found in one table. This helper reduces a comparison result to -1, 0 or 1, since its size
// carries no meaning; for -32 it gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    int nocase;  // sign of compare_nocase
    int exact;   // sign of compare
};

// The two orders can disagree. For ABC and ab the exact order is decided at the first unit, as A
// (0x41) is below a (0x61), giving -1; without case the first two units match and the longer
// string is greater, giving 1.
const CompareCase kCompareCases[] = {
    {u"ЁЛКА", u"ёлка", 0, -1},
    {u"Goods", u"GOODS", 0, 1},
    {u"", u"", 0, 0},
    {u"", u"a", -1, -1},
    {u"ab", u"abc", -1, -1},
    {u"ABC", u"ab", 1, -1},
    {u"Справочник", u"СПРАВОЧНИК", 0, 1},
    {u"ÀÉÎÕÜ", u"àéîõü", 0, -1},
    {u"a", u"B", -1, 1},  // fold to lower: a < b although 'a' > 'B' exactly
    {u"Z", u"_", 1, -1},  // 'z' (0x7A) > '_' (0x5F) after folding
    {u"яблоко", u"ЯБЛОКО1", -1, 1},
    {u"\xD83D\xDE00", u"\xD83D\xDE00", 0, 0},  // surrogate pairs compare by their units
};

TEST(CaseFoldTest, CompareTable) {
    const core::Locale russian("ru_RU");
    for (const auto& c : kCompareCases) {
        SCOPED_TRACE(core::to_utf8(c.a) + " / " + core::to_utf8(c.b));
        EXPECT_EQ(sign(core::compare_nocase(c.a, c.b)), c.nocase);
        // Swapping the arguments must flip the sign, which sorting relies on; equal pairs stay at
        // 0.
        EXPECT_EQ(sign(core::compare_nocase(c.b, c.a)), -c.nocase);
        EXPECT_EQ(sign(core::compare(c.a, c.b)), c.exact);
        EXPECT_EQ(core::equals_nocase(c.a, c.b), c.nocase == 0);
        const wstring a(c.a), b(c.b);
        // The range form takes begin and end pointers, so the strings are copied into objects that
        // know their length.
        EXPECT_EQ(sign(core::compare_nocase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())), c.nocase);
        // Naming a locale, or passing one ready made, must not change the answer for these pairs.
        EXPECT_EQ(sign(core::compare_nocase(c.a, c.b, "ru_RU")), c.nocase);
        EXPECT_EQ(sign(core::compare_nocase(c.a, c.b, russian)), c.nocase);
        // Hashes of equal names agree.
        if (c.nocase == 0) {
            // Different names may share a hash, so nothing is required of unequal pairs.
            EXPECT_EQ(core::hash_nocase(c.a), core::hash_nocase(c.b));
        }
    }
}

TEST(CaseFoldTest, HashOfAbIs583) {
    // With the lower-case codes, 97 * 5 + 98 = 583. The upper-case codes would give 65 * 5 + 66 =
    // 391, so the next line shows that folding comes before hashing.
    EXPECT_EQ(core::hash_nocase(u"ab"), 583u);
    EXPECT_EQ(core::hash_nocase(u"AB"), 583u);
    EXPECT_EQ(core::hash_nocase(u""), 0u);
    // Wraps modulo 2^32 instead of overflowing.
    const wstring longName(100, u'Я');
    EXPECT_EQ(core::hash_nocase(longName), core::hash_nocase(core::to_lower(longName)));
}

TEST(CaseFoldTest, UpperAndLower) {
    EXPECT_EQ(core::to_upper(u"Ёлка-Goods ß"), u"ЁЛКА-GOODS ß");  // ß has no one-unit upper case
    EXPECT_EQ(core::to_lower(u"ЁЛКА-GOODS"), u"ёлка-goods");
    // Ё (U+0401) lies outside the run from А to Я and is 0x50 below its lower case, not 0x20, so a
    // plain offset for Cyrillic would miss it.
    EXPECT_EQ(core::lower_char(u'Ё'), u'ё');
    EXPECT_EQ(core::upper_char(u'ё'), u'Ё');
    // Lone surrogates pass through unchanged.
    EXPECT_EQ(core::to_upper(u"\xD800"), u"\xD800");
}

TEST(CaseFoldTest, PrefixForms) {
    EXPECT_TRUE(core::starts_with_nocase(u"ВыбратьВсе", u"выбрать"));
    // A text shorter than the prefix is simply no match, though all its units agree.
    EXPECT_FALSE(core::starts_with_nocase(u"Выб", u"выбрать"));
    // The count limits the comparison: four units match as name, the fifth differs as 1 against 2.
    EXPECT_TRUE(core::equals_nocase_prefix(u"Name1", u"NAME2", 4));
    EXPECT_FALSE(core::equals_nocase_prefix(u"Name1", u"NAME2", 5));
}

TEST(CaseFoldTest, SortingWithTheComparatorIsConsistent) {
    std::vector<wstring> words = {u"ВЫБРАТЬ", u"SELECT", u"NULL", u"из", u"From", u"Ёмкость", u"еще"};
    std::sort(words.begin(), words.end(), core::NoCaseLess{});
    // Strictly less, so neighbours must be both in order and distinct.
    for (size_t i = 0; i + 1 < words.size(); ++i) EXPECT_LT(core::compare_nocase(words[i], words[i + 1]), 0);
    // Binary search with the same comparator finds every word in any case.
    for (const auto& w : words)
        EXPECT_TRUE(std::binary_search(words.begin(), words.end(), core::to_upper(w), core::NoCaseLess{}));
}

TEST(CaseFoldTest, ByteCompareIsUnsigned) {
    // Read as signed, 0xFF would be -1 and sort before 0x01.
    EXPECT_LT(core::compare(std::string_view("\x01"), std::string_view("\xFF")), 0);
    EXPECT_EQ(core::compare(std::string_view("ab"), std::string_view("ab")), 0);
    EXPECT_LT(core::compare(std::string_view("ab"), std::string_view("abc")), 0);
}

TEST(CaseFoldTest, BucketCountRule) {
    // A hint that is itself a bucket count is kept, and one more moves to the next: 53 stays 53,
    // 54 becomes 97. Otherwise 100 passes 97 and becomes 193.
    const struct {
        size_t hint, buckets;
    } cases[] = {{0, 53}, {53, 53}, {54, 97}, {97, 97}, {100, 193}, {193, 193}, {194, 389}, {5000, 6151}};
    for (const auto& c : cases) EXPECT_EQ(core::bucket_count_for(c.hint), c.buckets) << c.hint;
    // A hint beyond the largest count gets that count, the greatest prime below 2^32, instead of
    // failing.
    EXPECT_EQ(core::bucket_count_for(SIZE_MAX), 4294967291ul);
}

TEST(CharClassTest, Classes) {
    // The table holds the borderline units: the no-break and ideographic spaces are spaces, the
    // underscore is in no class, and × is not a letter although it stands among the Latin-1
    // letters.
    const struct {
        char16_t c;
        bool space, digit, letter;
    } cases[] = {
        {u' ', true, false, false},       {u'\t', true, false, false},     {u'\n', true, false, false},
        {u'\xA0', true, false, false},    {u'\x3000', true, false, false}, {u'5', false, true, false},
        {u'\x0665', false, false, false},  // Arabic-Indic five is not a decimal digit here
        {u'a', false, false, true},       {u'Z', false, false, true},      {u'_', false, false, false},
        {u'Ё', false, false, true},       {u'я', false, false, true},      {u'ß', false, false, true},
        {u'é', false, false, true},       {u'×', false, false, false},     {u'#', false, false, false},
        {u'\xD800', false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(core::is_space(c.c), c.space);
        EXPECT_EQ(core::is_nonspace(c.c), !c.space);
        EXPECT_EQ(core::is_digit(c.c), c.digit);
        EXPECT_EQ(core::is_letter(c.c), c.letter);
        EXPECT_EQ(core::is_letter_or_digit(c.c), c.letter || c.digit);
    }
}

TEST(CharClassTest, NarrowSpaces) {
    for (char c : std::string(" \t\n\v\f\r")) EXPECT_TRUE(core::is_space_narrow(c)) << int(c);
    // 0x08 and 0x0E are the neighbours of the range 0x09 to 0x0D. 0xA0 and 0x85 are spaces as
    // Unicode code points, but not as narrow bytes.
    for (char c : std::string("a0_\x08\x0E\xA0\x85")) EXPECT_FALSE(core::is_space_narrow(c)) << int(c);
}

TEST(CharClassTest, HexDigits) {
    const struct {
        // The argument is an int, so -1 and wide units such as the full-width zero 0xFF10 must be
        // refused without being cut to a byte. The result -1 means no digit, as 0 is a real value.
        int c, value;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {-1, -1}, {0xFF10, -1}};
    for (const auto& c : cases) EXPECT_EQ(core::xdigit(c.c), c.value) << c.c;
}

}  // namespace
