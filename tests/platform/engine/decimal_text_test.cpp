// Exact decimal texts: canonical form, rounding to a scale, numeric order.
#include "platform/engine/decimal_text.h"

#include <gtest/gtest.h>

namespace lodrix {
namespace {

// Each accepted row pairs a spelling with the single text it reduces to: a leading plus and outer
// zeros go, a bare point gains a zero before it or vanishes after it, and zero loses its sign. So
// "007.500" becomes "7.5".
TEST(DecimalText, CanonicalForm) {
    struct Case {
        const char* text;
        // Null marks a text that must be rejected, which canonical_decimal reports as an empty
        // result.
        const char* canonical;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+5", "5"},
        {"007.500", "7.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-0.000", "0"},
        {"-12.340", "-12.34"},
        {"", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"1e5", nullptr},
        {"1.2.3", nullptr},
        {" 1", nullptr},
        {"0x10", nullptr},
        {"--1", nullptr},
        {"1234567890123456789012345678.1234567890", "1234567890123456789012345678.123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = canonical_decimal(c.text);
        // "?" matches no expected text, so an unexpected rejection shows up as an ordinary
        // mismatch.
        if (c.canonical == nullptr) EXPECT_FALSE(got.has_value());
        else EXPECT_EQ(got.value_or("?"), c.canonical);
    }
}

TEST(DecimalText, FitsToPrecisionAndScale) {
    struct Case {
        const char* value;
        int precision, scale;
        const char* fitted;  // null: does not fit
    } cases[] = {
        {"1.005", 10, 2, "1.01"},
        {"-1.005", 10, 2, "-1.01"},
        {"1.004", 10, 2, "1"},
        {"99.995", 4, 2, nullptr},
        {"99.994", 4, 2, "99.99"},
        {"9.5", 1, 0, nullptr},
        {"9.4", 1, 0, "9"},
        {"-0.004", 5, 2, "0"},
        {"123456", 0, 0, "123456"},
        {"1234567890123456789012345678.0123456789", 38, 10, "1234567890123456789012345678.0123456789"},
        {"12345678901234567890123456789", 38, 10, nullptr},
        {"123456789012345678901234567890", 38, 10, nullptr},
        {"0.00000000005", 38, 10, "0.0000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The result is dereferenced unchecked, so a row's value must be one that
        // canonical_decimal accepts.
        auto got = fit_decimal(*canonical_decimal(c.value), c.precision, c.scale);
        // The streamed *got is evaluated only when the expectation fails, which is when a value
        // exists.
        if (c.fitted == nullptr) EXPECT_FALSE(got.has_value()) << *got;
        else EXPECT_EQ(got.value_or("?"), c.fitted);
    }
}

TEST(DecimalText, TellsCanonicalTextsThatFitAsTheyAre) {
    struct Case {
        const char* text;
        int precision, scale;
        // False does not always mean the number cannot fit: "1.50" is merely not canonical. At
        // 15,2 there is room for 13 integer digits, and the lone zero in "0.1" takes up none at
        // 1,1.
        bool asItIs;
    } cases[] = {
        {"0", 15, 2, true},
        {"12345.67", 15, 2, true},
        {"-12345.6", 15, 2, true},
        {"0.5", 15, 2, true},
        {"-0.05", 15, 2, true},
        {"1234567890123", 15, 2, true},
        {"12345678901234", 15, 2, false},  // one integer digit too many
        {"1.005", 15, 2, false},           // rounded
        {"-0", 15, 2, false},
        {"+5", 15, 2, false},
        {"007", 15, 2, false},
        {"00.5", 15, 2, false},
        {".5", 15, 2, false},
        {"5.", 15, 2, false},
        {"1.50", 15, 2, false},
        {"1.0", 15, 2, false},
        {"", 15, 2, false},
        {"-", 15, 2, false},
        {"1e5", 15, 2, false},
        {" 1", 15, 2, false},
        {"12.34x", 15, 2, false},
        {"9", 1, 0, true},
        {"10", 1, 0, false},
        {"0.1", 1, 1, true},
        {"1", 1, 1, false},
        {"123456789.123456789", 0, 0, true},  // no limit: nothing is rounded
        {"1.5", 2, 3, false},                 // a scale above the precision: the full way decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.precision) + "," + std::to_string(c.scale));
        EXPECT_EQ(is_fitting_canonical_decimal(c.text, c.precision, c.scale), c.asItIs);
        // Whenever it says so, the full way gives the text back unchanged.
        if (c.asItIs) {
            auto canonical = canonical_decimal(c.text);
            // Stops the test here on failure, before the dereference below.
            ASSERT_TRUE(canonical.has_value());
            EXPECT_EQ(fit_decimal(*canonical, c.precision, c.scale).value_or("?"), c.text);
        }
    }
}

TEST(DecimalText, OrdersNumerically) {
    // Must stay strictly ascending without equal values, because expected results come from the
    // indexes alone. Comparing as plain text would fail here, putting "10" before "2".
    const char* ascending[] = {"-100", "-99.5", "-1", "-0.01", "0", "0.001", "0.01", "1", "2", "9.99", "10", "100.5"};
    for (size_t i = 0; i < std::size(ascending); ++i)
        for (size_t j = 0; j < std::size(ascending); ++j) {
            int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(compare_decimal(ascending[i], ascending[j]), expected) << ascending[i] << " " << ascending[j];
        }
    // Text that is not a number sorts after a number, whichever side it is on.
    EXPECT_GT(compare_decimal("junk", "5"), 0);
    EXPECT_LT(compare_decimal("5", "junk"), 0);
}

}  // namespace
}  // namespace lodrix
