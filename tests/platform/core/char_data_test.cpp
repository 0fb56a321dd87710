// The wide character table, written at build time, against ICU's answers in this process.
#include "platform/core/char_data.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace {

using core::WideCharData;

// Every unit's class bits and one-unit mappings, as the table defines them from ICU's properties.
TEST(WideCharDataTest, AgreesWithIcuForEveryUnit) {
    const WideCharData& data = WideCharData::instance();
    int wrong = 0;
    // The counter is wider than a unit, because a 16-bit one would wrap to 0 after 65535 and the
    // loop would not end. Ten mismatches stop the run, which keeps the output readable.
    for (uint32_t u = 0; u < 65536 && wrong < 10; ++u) {
        const auto c = static_cast<char16_t>(u);
        const auto point = static_cast<UChar32>(u);
        // Half of a surrogate pair is no character by itself, so the expected answer is no class
        // bits and both mappings to the unit itself.
        const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
        uint8_t bits = 0;
        char16_t fold = c;
        char16_t upper = c;
        if (!surrogate) {
            if (u_isUWhiteSpace(point)) bits |= WideCharData::kSpace;
            // Digits are the ten ASCII ones, not ICU's wider set: U+0665, the Arabic-Indic five,
            // gets no digit bit.
            if (u >= '0' && u <= '9') bits |= WideCharData::kDigit;
            if (u_isUAlphabetic(point)) bits |= WideCharData::kLetter;
            if (u_isUUppercase(point)) bits |= WideCharData::kUpper;
            if (u_isULowercase(point)) bits |= WideCharData::kLower;
            const UChar32 folded = u_foldCase(point, U_FOLD_CASE_DEFAULT);
            const UChar32 upped = u_toupper(point);
            // A mapping above 0xFFFF does not fit in one unit, so the unit is then expected to map
            // to itself.
            if (folded <= 0xFFFF) fold = static_cast<char16_t>(folded);
            if (upped <= 0xFFFF) upper = static_cast<char16_t>(upped);
        }
        // All three answers are judged together, so a unit counts as one mismatch however many of
        // them differ.
        const bool same = data.classes(c) == bits && data.fold(c) == fold && data.upper(c) == upper;
        EXPECT_TRUE(same) << "unit " << u << ": classes " << int(data.classes(c)) << " (ICU " << int(bits) << "), fold "
                          << int(data.fold(c)) << " (" << int(fold) << "), upper " << int(data.upper(c)) << " ("
                          << int(upper) << ")";
        wrong += same ? 0 : 1;
    }
}

// A few units whose answers the rest of the platform relies on, whatever ICU says.
TEST(WideCharDataTest, KnownUnits) {
    const WideCharData& data = WideCharData::instance();
    // The order is unit, fold, upper, classes. The expected values are literals, so this test
    // would still notice if table and ICU changed together. ß maps to itself both ways because its
    // full forms take two letters, while it still counts as a lower-case letter.
    const struct {
        char16_t c, fold, upper;
        uint8_t classes;
    } cases[] = {
        {u'A', u'a', u'A', WideCharData::kLetter | WideCharData::kUpper},
        {u'z', u'z', u'Z', WideCharData::kLetter | WideCharData::kLower},
        {u'Ё', u'ё', u'Ё', WideCharData::kLetter | WideCharData::kUpper},
        {u'я', u'я', u'Я', WideCharData::kLetter | WideCharData::kLower},
        {u'7', u'7', u'7', WideCharData::kDigit},
        {u' ', u' ', u' ', WideCharData::kSpace},
        {u'ß', u'ß', u'ß', WideCharData::kLetter | WideCharData::kLower},
        {u'\xD800', u'\xD800', u'\xD800', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(data.fold(c.c), c.fold);
        EXPECT_EQ(data.upper(c.c), c.upper);
        EXPECT_EQ(data.classes(c.c), c.classes);
    }
}

}  // namespace
