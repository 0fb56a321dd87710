// The decimal functions of totals: exact sums and differences, strict comparisons with decimals
// and with 32-bit integers.
#include "query/results/numeric_functions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvane::query {
namespace {

// Operands and expected results are built from decimal text, so no binary floating point comes
// between a literal such as 0.1 and the value under test.
core::Numeric n(const char* text) { return core::Numeric::fromAscii(text); }

TEST(NumericFunctionsTest, SumsAndDifferencesAreExact) {
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
        const char* difference;
    };
    // The last row fills 29 integer and 9 fraction digits, far more than a double holds. Its sum
    // ends in .123456790 and is written here as .12345679, so the comparison must disregard a
    // trailing zero.
    const Case cases[] = {
        {"0", "0", "0", "0"},
        {"0.1", "0.2", "0.3", "-0.1"},
        {"-5", "5", "0", "-10"},
        {"12345678901234567890123456789.123456789", "0.000000001", "12345678901234567890123456789.12345679",
         "12345678901234567890123456789.123456788"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(numeric_plus(n(c.a), n(c.b)), n(c.sum));
        EXPECT_EQ(numeric_minus(n(c.a), n(c.b)), n(c.difference));
    }
    // The arguments are left as they were.
    const core::Numeric a = n("1.5");
    const core::Numeric b = n("2");
    numeric_plus(a, b);
    numeric_minus(a, b);
    EXPECT_EQ(a, n("1.5"));
    EXPECT_EQ(b, n("2"));
}

TEST(NumericFunctionsTest, ComparisonsAreStrict) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
        bool greater;
    };
    // 1 and 1.000 are equal whatever their scale, so both answers are false. 2 against 10 would
    // come out the other way round if the digits were compared as text.
    const Case cases[] = {
        {"1", "1.000", false, false},   {"-0.01", "0", true, false}, {"2", "10", true, false},
        {"10.5", "10.49", false, true}, {"-3", "-4", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(numeric_less(n(c.a), n(c.b)), c.less);
        EXPECT_EQ(numeric_greater(n(c.a), n(c.b)), c.greater);
    }
}

TEST(NumericFunctionsTest, IntegerFormsCompareWithTheIntegerAsADecimal) {
    struct Case {
        const char* a;
        // Shares its name with the helper function but is reached as c.n, so n(c.a) still calls
        // the function.
        int32_t n;
        bool less;
        bool greater;
        bool notEqual;
    };
    // The rows sit where converting the decimal to an integer would go wrong: 0.0001 would become
    // 0, 2147483647.5 would lose its half and equal INT32_MAX, and -2147483649 does not fit 32
    // bits.
    const Case cases[] = {
        {"0", 0, false, false, false},
        {"0.0001", 0, false, true, true},
        {"-0.0001", 0, true, false, true},
        {"2147483647", INT32_MAX, false, false, false},
        {"2147483647.5", INT32_MAX, false, true, true},
        {"-2147483648", INT32_MIN, false, false, false},
        {"-2147483649", INT32_MIN, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(numeric_less_int(n(c.a), c.n), c.less);
        EXPECT_EQ(numeric_greater_int(n(c.a), c.n), c.greater);
        EXPECT_EQ(numeric_not_equal_int(n(c.a), c.n), c.notEqual);
    }
}

}  // namespace
}  // namespace korvane::query
