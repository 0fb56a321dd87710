// Kind letters and the leading-number readers of record sets.
#include "schema/kind_letters.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;

TEST(KindLetters, TypeKinds) {
    // The position in the text is the kind code, so code 3 has the letter N.
    const char16_t expected[] = u"UELNTSBVRA";
    for (int32_t code = 0; code <= 9; ++code) {
        core::wstring letter;
        typeKindLetter(code, letter);
        EXPECT_EQ(core::wstring(1, expected[code]), letter);
        EXPECT_EQ(code == 2 ? 2 : code, typeKindFromLetter(letter));
    }
    core::wstring other;
    typeKindLetter(10, other);
    // Both calls use the same string because letters are appended, not assigned: two unknown codes
    // give two question marks.
    typeKindLetter(-1, other);
    EXPECT_EQ(u"??", other);
    // Unknown and empty letters fall back to 2 here, while for value kinds an unknown letter gives
    // 0.
    EXPECT_EQ(2, typeKindFromLetter(u"X"));
    EXPECT_EQ(2, typeKindFromLetter(u""));
}

TEST(KindLetters, ValueKindsRoundTrip) {
    for (int32_t kind = 0; kind <= 18; ++kind) {
        core::wstring letter;
        valueKindLetter(kind, letter);
        // Kind 13 has no letter of its own, so there is nothing to read back.
        if (kind == 13) {
            EXPECT_EQ(u"?", letter);
            continue;
        }
        EXPECT_EQ(kind, valueKindFromLetter(letter)) << core::to_utf8(letter);
    }
    core::wstring other;
    valueKindLetter(19, other);
    EXPECT_EQ(u"?", other);
    EXPECT_EQ(0, valueKindFromLetter(u"Z"));
    EXPECT_EQ(5, valueKindFromLetter(u"SC"));
}

TEST(KindLetters, TypeKindOfValueKind) {
    // Kinds 0 to 9 map to themselves. Above them only 16, 17 and 18 have a type kind (6, 3 and 6);
    // the rest give 0.
    const int32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 6, 3, 6, 0};
    for (int32_t kind = 0; kind < 20; ++kind) EXPECT_EQ(expected[kind], typeKindOfValueKind(kind)) << kind;
}

// Reading stops at the first character that does not fit. The digit reader accepts no sign, so
// "-12" gives 0 there. 4294967295 wraps round to -1 in 32 bits.
TEST(KindLetters, LeadingNumbers) {
    const struct {
        const char* text;
        int32_t asInt;
        int32_t asDigits;
    } cases[] = {
        {"123.45", 123, 123}, {"-12", -12, 0},        {"", 0, 0}, {"-", 0, 0}, {"abc", 0, 0},
        {"007", 7, 7},        {"4294967295", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.asInt, parseLeadingInt(c.text)) << c.text;
        EXPECT_EQ(c.asDigits, parseLeadingDigits(c.text)) << c.text;
    }
}

TEST(KindLetters, UnsignedDigitsRightAligned) {
    const struct {
        uint32_t value;
        const char* digits;
    } cases[] = {{0, "0"}, {7, "7"}, {1234, "1234"}, {4294967295u, "4294967295"}};
    for (const auto& c : cases) {
        // Ten characters hold the longest 32-bit value. No terminator is written; the result is
        // the index of the first digit, 9 for the value 7.
        char buffer[10];
        int32_t first = formatUnsignedDigits(c.value, buffer);
        EXPECT_EQ(c.digits, std::string(buffer + first, buffer + 10));
    }
}
