// core::Numeric: exact decimal text, arithmetic, rounding, conversions and the sort key.
#include "platform/core/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/numeric_units.h"

namespace {

using core::Numeric;
using core::NumericException;

// Every operand written as text goes through the same fromAscii that the text tests check, so a
// parsing fault also shows up in the arithmetic, comparison and sort key tests. A malformed
// literal throws NumericException and yields no value.
Numeric N(const std::string& text) { return Numeric::fromAscii(text); }

// This is 10^38 - 1, the largest integer of 38 digits. Adding 1 needs a 39th digit, which is why
// the overflow cases below are built on it.
const std::string nines38 = std::string(38, '9');
// Its last digit is 8, so there is no trailing zero to strip: one more digit, after the end or
// before a decimal point, is a 39th significant digit and overflows.
const std::string digits38 = "12345678901234567890123456789012345678";

// Returns the code of the NumericException that `f` raises, or 0 when it raises none.
template <class F>
int error_code(F f) {
    // Only NumericException is turned into a code. An exception of another type leaves the helper,
    // and the test framework reports it as a failure of the calling test.
    try {
        f();
    } catch (const NumericException& e) {
        return e.code();
    }
    return 0;
}

struct TextCase {
    std::string input;
    std::string printed;
};

TEST(NumericTest, TextIsCanonicalAndReadsBack) {
    // The sign of zero, a leading plus, leading zeros and trailing zeros of the fraction are
    // dropped, while the zeros of an integer such as 100 stay. So 007.0100 is printed as 7.01.
    const TextCase cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"-0.000", "0"},
        {"+0.0", "0"},
        {"1.", "1"},
        {".5", "0.5"},
        {"-.5", "-0.5"},
        {"1.5", "1.5"},
        {"+1.50", "1.5"},
        {"007.0100", "7.01"},
        {"-123.456", "-123.456"},
        {"100", "100"},
        {"0.001", "0.001"},
        {digits38, digits38},
        {"-" + digits38, "-" + digits38},
        {"1234567890123456789.0123456789012345678", "1234567890123456789.0123456789012345678"},
        {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
        {"-" + nines38, "-" + nines38},
        // Zeros around the significant digits do not count against the 38.
        {"000000000000000000000000000000000000000001.1000000000000000000000000000000000000000", "1.1"},
    };
    for (const TextCase& c : cases) {
        Numeric n = N(c.input);
        // This string comparison is what proves the text canonical. The read-back checks after it
        // compare values, and equality ignores scale, so 1.50 and 1.5 would pass them alike.
        EXPECT_EQ(n.toAscii(), c.printed) << c.input;
        EXPECT_EQ(Numeric::fromAscii(n.toAscii()), n) << c.input;
        EXPECT_EQ(Numeric::fromString(n.toString()), n) << c.input;
        EXPECT_EQ(n.toText(), core::ascii_to_wide(c.printed)) << c.input;
    }
}

// Units that fit 64 bits are read, stripped and written in 64 bits, wider ones in 128: the texts
// at the edge read back exactly, through both forms, with the value's sign and scale.
TEST(NumericTest, TextAtTheEdgeOf64BitUnitsReadsBack) {
    struct EdgeCase {
        std::string input;
        std::string printed;
        int64_t units;  // expected scaled units when they fit 64 bits (scale below), else 0
        int scale;
    };
    // Stripping zeros can bring units back into 64 bits: 922337203685477580.70 reads as
    // 92233720368547758070 at scale 2, past int64, but becomes 9223372036854775807 at scale 1 once
    // its last zero goes.
    const EdgeCase cases[] = {
        {"999999999999999999", "999999999999999999", 999999999999999999, 0},  // 18 digits
        {"9999999999999999999", "9999999999999999999", 0, 0},                 // 19 digits, past int64
        {"9223372036854775807", "9223372036854775807", 9223372036854775807, 0},
        {"9223372036854775808", "9223372036854775808", 0, 0},
        {"-9223372036854775808", "-9223372036854775808", std::numeric_limits<int64_t>::min(), 0},
        {"-9223372036854775809", "-9223372036854775809", 0, 0},
        {"18446744073709551615", "18446744073709551615", 0, 0},  // 2^64 - 1: 20 digits
        {"18446744073709551616", "18446744073709551616", 0, 0},
        {"1844674407370955161.5", "1844674407370955161.5", 0, 0},
        {"922337203685477580.70", "922337203685477580.7", 9223372036854775807, 1},
        {"-0.0000000000000000001", "-0.0000000000000000001", -1, 19},
        {"100000000000000000000.000", "100000000000000000000", 0, 0},  // trailing zeros stripped in 128 bits
        {"1000000000000000000.000", "1000000000000000000", 1000000000000000000, 0},
        {"-12345678901234567.890", "-12345678901234567.89", -1234567890123456789, 2},
        {"0.1000000000000000000", "0.1", 1, 1},
    };
    for (const EdgeCase& c : cases) {
        const Numeric n = N(c.input);
        EXPECT_EQ(n.toAscii(), c.printed) << c.input;
        // Takes the input, not the printed text, through the wide-character reader, so that reader
        // has to strip the zeros by itself and reach the same canonical form.
        EXPECT_EQ(Numeric::fromString(core::ascii_to_wide(c.input)).toAscii(), c.printed) << c.input;
        EXPECT_EQ(N(c.printed), n) << c.input;
        int64_t units = 0;
        int scale = 0;
        // Zero can mark the rows without 64-bit units because no row has the value zero. A zero
        // value added to this table would skip the checks below without notice.
        if (c.units != 0) {
            // A fatal check, since units and scale have no expected values to compare once the
            // call reports that the value does not fit.
            ASSERT_TRUE(core::canonical_units(n, units, scale)) << c.input;
            EXPECT_EQ(units, c.units) << c.input;
            EXPECT_EQ(scale, c.scale) << c.input;
            EXPECT_EQ(Numeric::fromScaled(c.units, c.scale).toAscii(), c.printed) << c.input;
        }
    }
}

TEST(NumericTest, BadTextIsAClearError) {
    struct Case {
        std::string input;
        int code;
    };
    // The rows differ by cause. Text that is not a decimal number gives bad_text. Well-formed text
    // that needs too many digits gives overflow: "1" and 38 zeros is 10^38 with 39 digits, and
    // "0." with 38 zeros and a 1 needs 39 decimals though it has one significant digit.
    const Case cases[] = {
        {"", NumericException::bad_text},
        {"-", NumericException::bad_text},
        {"+", NumericException::bad_text},
        {".", NumericException::bad_text},
        {"-.", NumericException::bad_text},
        {"1e5", NumericException::bad_text},
        {"1.2.3", NumericException::bad_text},
        {" 1", NumericException::bad_text},
        {"1 ", NumericException::bad_text},
        {"1,5", NumericException::bad_text},
        {"--1", NumericException::bad_text},
        {"0x10", NumericException::bad_text},
        {"1-", NumericException::bad_text},
        {std::string("1\0", 2), NumericException::bad_text},
        {"1" + std::string(38, '0'), NumericException::overflow},
        {"0." + std::string(38, '0') + "1", NumericException::overflow},
        {digits38 + "9", NumericException::overflow},
        {"1." + digits38, NumericException::overflow},
    };
    for (const Case& c : cases) EXPECT_EQ(error_code([&] { Numeric::fromAscii(c.input); }), c.code) << c.input;
    // U+0661 is a decimal digit in Unicode but not in ASCII. The wide reader must refuse it and
    // not read it as 1.
    EXPECT_EQ(error_code([] { Numeric::fromString(u"\u0661"); }), NumericException::bad_text);
}

TEST(NumericTest, ErrorTextQuotesTheInput) {
    try {
        Numeric::fromAscii("1e5");
        FAIL();
    } catch (const NumericException& e) {
        EXPECT_EQ(e.text(), u"not a number: \"1e5\"");
        EXPECT_EQ(e.kind(), NumericException::kind_id);
        // The copy is held through the base type, so rethrow has to throw the object's real type.
        // A throw sliced to core::Exception would not satisfy the check on the next line.
        std::unique_ptr<core::Exception> copy = e.clone();
        EXPECT_THROW(copy->rethrow(), NumericException);
    }
}

TEST(NumericTest, IntegersConvertExactly) {
    EXPECT_EQ(Numeric(std::numeric_limits<int64_t>::min()).toAscii(), "-9223372036854775808");
    // The value has all 64 bits set, so a conversion that passed through a signed type would print
    // -1.
    EXPECT_EQ(Numeric(std::numeric_limits<uint64_t>::max()).toAscii(), "18446744073709551615");
    EXPECT_EQ(Numeric(std::numeric_limits<int32_t>::min()).toAscii(), "-2147483648");
    // 4000000000 is above the int32 maximum of 2147483647, so the unsigned argument must be
    // widened without being read as a negative number.
    EXPECT_EQ(Numeric(4000000000u).toAscii(), "4000000000");
    EXPECT_EQ(Numeric().toAscii(), "0");
    EXPECT_EQ(Numeric::fromScaled(-12345, 2).toAscii(), "-123.45");
    // The scale ends at 38. A scale of 39 is refused as a bad argument even though the units are
    // only 1, and it is not reported as an overflow.
    EXPECT_EQ(error_code([] { Numeric::fromScaled(1, 39); }), NumericException::bad_argument);
}

TEST(NumericTest, ScaledUnitsPrintCanonically) {
    struct Case {
        int64_t units;
        int scale;
        std::string printed;
    };
    // Small units are padded with zeros after the point, so 5 at scale 2 prints 0.05. Trailing
    // zeros go: -1000000000000000010 at scale 18 loses one and prints -1.00000000000000001. The
    // least int64 appears at three scales because its magnitude, 2^63, has no positive int64.
    const Case cases[] = {
        {0, 38, "0"},
        {-100, 2, "-1"},
        {5, 2, "0.05"},
        {-5, 2, "-0.05"},
        {120, 1, "12"},
        {1, 38, "0.00000000000000000000000000000000000001"},
        {-1, 38, "-0.00000000000000000000000000000000000001"},
        {std::numeric_limits<int64_t>::min(), 38, "-0.00000000000000000009223372036854775808"},
        {std::numeric_limits<int64_t>::min(), 19, "-0.9223372036854775808"},
        {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<int64_t>::max(), 18, "9.223372036854775807"},
        {1000000000000000000, 18, "1"},
        {-1000000000000000010, 18, "-1.00000000000000001"},
    };
    for (const Case& c : cases) {
        const Numeric n = Numeric::fromScaled(c.units, c.scale);
        EXPECT_EQ(n.toAscii(), c.printed) << c.units << " at " << c.scale;
        EXPECT_EQ(N(c.printed), n) << c.printed;
    }
}

struct ArithmeticCase {
    std::string a;
    char op;
    std::string b;
    std::string expected;  // the canonical text, or "!" + code for an error
};

// The operands are read inside the try block as well, so an operand that cannot be parsed also
// comes back as "!" and its code. An operator outside the four falls through to "?", which equals
// no expected text and so fails the row.
std::string apply(const ArithmeticCase& c) {
    try {
        Numeric a = N(c.a), b = N(c.b);
        switch (c.op) {
            case '+': return (a + b).toAscii();
            case '-': return (a - b).toAscii();
            case '*': return (a * b).toAscii();
            case '/': return (a / b).toAscii();
        }
    } catch (const NumericException& e) {
        return "!" + std::to_string(e.code());
    }
    return "?";
}

// In these rows a quotient has at most 20 decimals, and fewer when its integer part leaves less
// room within 38 digits: 1 / 3 gets 20 decimals, while digits38 / 7 has 37 integer digits and
// keeps one. A zero divisor gives code 1 even when the dividend is zero.
TEST(NumericTest, ArithmeticIsExact) {
    // The smallest integer of 38 digits. Times 10, or divided by 0.1, it becomes 10^38, which has
    // 39 digits and no fraction that could be rounded away.
    const std::string big = "1" + std::string(37, '0');  // 10^37
    // Rounding may use up the whole fraction. Thirty-seven nines and .5 plus 0.55 is 10^37 + 0.05,
    // whose integer part already fills 38 digits, so the result is 10^37. For products, 10^-19
    // times 10^-20 is 10^-39 and rounds to 0, while 10^-19 times 5 * 10^-20 is half of the last
    // place and rounds up to 10^-38.
    const ArithmeticCase cases[] = {
        {"0.1", '+', "0.2", "0.3"},
        {"0.3", '-', "0.1", "0.2"},
        {"0.1", '-', "0.3", "-0.2"},
        {"1.05", '+', "2.5", "3.55"},
        {"-1.5", '+', "1.5", "0"},
        {"0.001", '+', "1000", "1000.001"},
        {nines38, '-', nines38, "0"},
        {nines38, '+', "1", "!2"},
        {("-" + nines38), '-', "1", "!2"},
        {nines38, '+', "-1", std::string(37, '9') + "8"},
        // A sum that needs a 39th digit keeps the integer digits and rounds the fraction.
        {("0." + nines38), '+', ("0." + nines38), "2"},
        {(std::string(37, '9') + ".5"), '+', "0.55", "1" + std::string(37, '0')},
        {(std::string(37, '9') + ".5"), '+', "0.4", std::string(37, '9') + ".9"},
        {"2.5", '*', "4", "10"},
        {"-0.1", '*', "0.1", "-0.01"},
        {"1.1", '*', "1.1", "1.21"},
        {"0", '*', "-5", "0"},
        {"1234567890123456789", '*', "10000000000000000000", "12345678901234567890000000000000000000"},
        // Two 20-digit integers: the exact product has 39 or 40 digits, so it is an overflow.
        {"12345678901234567890", '*', "98765432109876543210", "!2"},
        {"99999999999999999999", '*', "-99999999999999999999", "!2"},
        // 20-digit values with fractions: exact when the product fits 38 digits, else its fraction is
        // rounded half away from zero until it does.
        {"1234567890.1234567890", '*', "1000000000", "1234567890123456789"},
        {"0.12345678901234567891", '*', "0.98765432109876543211", "0.1219326311370217952348574912122374638"},
        {"0.12345678901234567890", '*', "0.98765432109876543210", "0.12193263113702179522374638011112635269"},
        {big, '*', "10", "!2"},
        {"0.0000000000000000001", '*', "0.0000000000000000001", "0.00000000000000000000000000000000000001"},
        {"0.0000000000000000001", '*', "0.00000000000000000001", "0"},
        {"0.0000000000000000001", '*', "0.00000000000000000005", "0.00000000000000000000000000000000000001"},
        {"1", '/', "3", "0.33333333333333333333"},
        {"2", '/', "3", "0.66666666666666666667"},
        {"-2", '/', "3", "-0.66666666666666666667"},
        {"1", '/', "8", "0.125"},
        {"10", '/', "4", "2.5"},
        {"7", '/', "-0.5", "-14"},
        {"0", '/', "7", "0"},
        {"1", '/', "0", "!1"},
        {"0", '/', "0", "!1"},
        {"1", '/', "0.000", "!1"},
        {big, '/', "0.1", "!2"},
        {digits38, '/', "10", "1234567890123456789012345678901234567.8"},
        {digits38, '/', "7", "1763668414462081127160493827001763668.3"},
        {"1", '/', "0.00000000000000000000000000000000000003", "33333333333333333333333333333333333333"},
        {nines38, '/', "0.5", "!2"},
    };
    for (const ArithmeticCase& c : cases) EXPECT_EQ(apply(c), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
}

// Sums of equal scales below 2^125 in magnitude are added inline; the others go the exact way.
// Either way the result is the exact one, through `+` and through `+=` alike.
TEST(NumericTest, SumsAtTheEdgesOfTheInlinePathAreExact) {
    // This power of two and its neighbour below are added in both directions and with both signs,
    // so each side of the limit is used as an operand and as a result.
    const std::string two125 = "42535295865117307932921825928971026432";  // 2^125
    const std::string below = "42535295865117307932921825928971026431";
    const std::string two126 = "85070591730234615865843651857942052864";  // 2^126
    const std::string below126 = "85070591730234615865843651857942052863";
    // Two limits meet here: the range of 128 bits and the 38 digits. The sum of nines38 with
    // itself is about 2.0 * 10^38, above the signed 128-bit maximum of about 1.7 * 10^38, and must
    // still be reported as an overflow, not as a wrapped value.
    const ArithmeticCase cases[] = {
        {"999999999999999999", '+', "1", "1000000000000000000"},   // 18 to 19 digits
        {"9223372036854775807", '+', "1", "9223372036854775808"},  // past int64
        {"-9223372036854775808", '+', "-1", "-9223372036854775809"},
        {"18446744073709551615", '+', "1", "18446744073709551616"},  // a carry into the high word
        {"1", '+', "18446744073709551615", "18446744073709551616"},
        {"-18446744073709551616", '+', "1", "-18446744073709551615"},  // a borrow out of it
        {"99999999999999999.99", '+', "0.01", "100000000000000000"},
        {below, '+', "1", two125},
        {two125, '+', "-1", below},
        {("-" + below), '+', "-1", "-" + two125},
        {("-" + two125), '+', "-1", "-42535295865117307932921825928971026433"},
        {two125, '+', ("-" + two125), "0"},
        {two125, '+', two125, "85070591730234615865843651857942052864"},
        {nines38, '+', nines38, "!2"},  // wraps 128 bits
        {("-" + nines38), '+', ("-" + nines38), "!2"},
        {"0.01", '+', "1", "1.01"},  // scales differ
        {"12345678901234567.89", '+', "0.011", "12345678901234567.901"},
        {"-0.5", '+', "0.25", "-0.25"},
        {"-0.25", '-', "-0.25", "0"},
        {below126, '+', "1", two126},
        {two126, '+', "-1", below126},
        {("-" + below126), '+', "-1", "-" + two126},
        {("-" + two126), '+', "-1", "-85070591730234615865843651857942052865"},
        {("-" + two126), '+', two126, "0"},
        {two126, '+', two126, "!2"},  // 2^127: 39 digits
        {nines38, '+', "-1", "99999999999999999999999999999999999998"},
        {nines38, '+', "1", "!2"},
        {("-" + nines38), '+', "-1", "!2"},
        {"-9999999999999999.99", '+', "-0.01", "-10000000000000000"},  // 18 digits to 19, negative
        {"0.000000000000000001", '+', "9", "9.000000000000000001"},    // 19 digits at scale 18
    };
    for (const ArithmeticCase& c : cases) {
        EXPECT_EQ(apply(c), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
        if (c.op != '+') continue;
        // In place: the same sum, and a sum that overflows leaves the total as it was.
        Numeric total = N(c.a);
        try {
            // Both outcomes are checked against the same expected text. If an error is due and
            // none is raised, the test fails just below, because no printed number equals "!2".
            total += N(c.b);
            EXPECT_EQ(total.toAscii(), c.expected) << c.a << " += " << c.b;
        } catch (const NumericException& e) {
            EXPECT_EQ("!" + std::to_string(e.code()), c.expected) << c.a << " += " << c.b;
            // The failed addition must not have changed its target: a caller that catches the
            // overflow can go on with the total it had before.
            EXPECT_EQ(total, N(c.a)) << c.a << " += " << c.b;
        }
    }
    Numeric twice = N(two125);
    // Target and addend are one object, so the addend must not be read again after the target has
    // been written. The expected result is 2^125 + 2^125 = 2^126.
    twice += twice;
    EXPECT_EQ(twice.toAscii(), two126) << "a total added to itself";
    // A total of 64 bits added to itself past them, either sign: the wrapped sum is taken back.
    const std::pair<const char*, const char*> doubled[] = {
        {"9223372036854775807", "18446744073709551614"},
        {"-9223372036854775808", "-18446744073709551616"},
        {"46116860184273879.04", "92233720368547758.08"},
        {"-46116860184273879.05", "-92233720368547758.1"},
    };
    for (const auto& [value, sum] : doubled) {
        Numeric self = N(value);
        // In 64 bits 9223372036854775807 added to itself wraps to -2. An addition that stored this
        // and then read its addend again would find -2 there, since both are the same object, and
        // would rebuild the wrong sum.
        self += self;
        EXPECT_EQ(self.toAscii(), sum) << value << " added to itself";
    }

    // A running total that crosses the edge and comes back.
    Numeric total = N(below);
    // The total goes from 2^125 - 1 to 2^125 + 1, past the edge, and the next line takes it to
    // 2^125 - 2, back below it.
    total += N("2");
    total += N("-3");
    EXPECT_EQ(total.toAscii(), "42535295865117307932921825928971026430");
    Numeric cents;
    // The 500 even steps add 0.01 and the 500 odd ones take away 0.03, so the total is 5 - 15 =
    // -10. It passes through zero at the start and ends as an integer, printed without decimals.
    for (int i = 0; i < 1000; ++i) cents += Numeric::fromScaled(i % 2 == 0 ? 1 : -3, 2);
    EXPECT_EQ(cents.toAscii(), "-10");
}

// Coefficients that fit 64 bits are kept and added, compared and multiplied in 64 bits; the results
// at and across that edge are the exact ones, as those of wider coefficients are.
TEST(NumericTest, ArithmeticAtTheEdgeOf64BitUnitsIsExact) {
    const std::string max64 = "9223372036854775807";
    const std::string min64 = "-9223372036854775808";
    // Aligning scales can leave 64 bits even when both operands are small enough: for
    // 92233720368547758.07 + 0.001 the first value becomes 92233720368547758070 thousandths. For
    // products, 3037000499 squared is 9223372030926249001 and still fits, while the square of the
    // next integer does not.
    const ArithmeticCase cases[] = {
        {"9223372036854775806", '+', "1", max64},   // stays within 64 bits
        {max64, '-', "-1", "9223372036854775808"},  // 19 digits past int64
        {"-9223372036854775807", '-', "1", min64},
        {min64, '-', "-1", "-9223372036854775807"},
        {min64, '+', "-1", "-9223372036854775809"},
        {"0", '-', min64, "9223372036854775808"},  // the negation of the least int64
        {"9223372036854775808", '-', "1", max64},  // back into 64 bits
        {"-9223372036854775809", '+', "1", min64},
        {"18446744073709551616", '-', "18446744073709551615", "1"},
        {"4611686018427387904", '+', "4611686018427387904", "9223372036854775808"},  // 2^62 + 2^62
        {"-4611686018427387904", '+', "-4611686018427387904", min64},
        {"-4611686018427387904", '+', "-4611686018427387905", "-9223372036854775809"},
        {"999999999999999999.9", '+', "0.1", "1000000000000000000"},  // 19 digits to 19 digits
        {"9999999999999999999", '+', "1", "10000000000000000000"},    // 19 to 20 digits, wide operands
        // Scales that differ: aligned in 64 bits when the aligned units fit, else the wide way.
        {"92233720368547758.06", '+', "0.01", "92233720368547758.07"},
        {"92233720368547758.07", '+', "0.001", "92233720368547758.071"},
        {"-92233720368547758.08", '+', "-0.001", "-92233720368547758.081"},
        {"-92233720368547758.08", '+', "0.001", "-92233720368547758.079"},
        {"0.000000000000000001", '+', "1000000000000000000", "1000000000000000000.000000000000000001"},
        {"1", '+', "0.0000000000000000001", "1.0000000000000000001"},  // 19 decimals apart
        {"-1", '+', "0.0000000000000000001", "-0.9999999999999999999"},
        {"0", '+', "0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
        {"0.5", '-', "0.00000000000000000000000000000000000001", "0.49999999999999999999999999999999999999"},
        {"3037000499", '*', "3037000499", "9223372030926249001"},
        {"3037000500", '*', "3037000500", "9223372037000250000"},  // past int64
        {min64, '*', "1", min64},
        {min64, '*', "-1", "9223372036854775808"},
        {"0.5", '*', min64, "-4611686018427387904"},
        {"1.5", '*', "0.000000000000000000000000000000000001", "0.0000000000000000000000000000000000015"},
        {"0.0000000000000000001", '*', "0.0000000000000000001", "0.00000000000000000000000000000000000001"},
    };
    for (const ArithmeticCase& c : cases) {
        EXPECT_EQ(apply(c), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
        // The exact result compares equal to the one computed, and a sum taken in place is the same.
        if (c.op == '+') {
            Numeric total = N(c.a);
            total += N(c.b);
            // The sum is compared with a value read from text, so two numbers that were built in
            // different ways have to be equal. No row of this table expects an error, so the
            // expected text can be parsed here.
            EXPECT_EQ(total, N(c.expected)) << c.a << " += " << c.b;
        }
    }

    // A running total of cents that crosses int64 and comes back.
    Numeric total = Numeric::fromScaled(std::numeric_limits<int64_t>::max() - 1, 2);
    // The total starts at 9223372036854775806 cents, one below the int64 maximum, and 3 more make
    // 9223372036854775809, two above it. The subtraction that follows has to bring it back to a
    // value equal to the starting one.
    total += Numeric::fromScaled(3, 2);
    EXPECT_EQ(total.toAscii(), "92233720368547758.09");  // past int64 cents
    total += Numeric::fromScaled(-3, 2);
    EXPECT_EQ(total.toAscii(), "92233720368547758.06");
    EXPECT_EQ(total, Numeric::fromScaled(std::numeric_limits<int64_t>::max() - 1, 2));

    // The least int64 has no positive counterpart in 64 bits, so its negation must move to wider
    // units. The next line checks the way back.
    EXPECT_EQ((-Numeric(std::numeric_limits<int64_t>::min())).toAscii(), "9223372036854775808");
    EXPECT_EQ(-N("9223372036854775808"), Numeric(std::numeric_limits<int64_t>::min()));
    // Puts a ceiling on the size of the value type: a new member that makes Numeric larger than 24
    // bytes fails here.
    EXPECT_LE(sizeof(Numeric), 24u);
}

TEST(NumericTest, ComparisonAtTheEdgeOf64BitUnits) {
    constexpr int64_t max64 = std::numeric_limits<int64_t>::max();
    constexpr int64_t min64 = std::numeric_limits<int64_t>::min();
    // The operands are Numeric values and not texts, so that rows can be built from units with
    // trailing zeros, such as 1000000000000000000 at scale 18, which canonical text cannot
    // express.
    struct Case {
        Numeric a;
        Numeric b;
        int expected;
    };
    // Alignment is the hard step. To compare 922337203685477580.7, which is the int64 maximum at
    // scale 1, with the maximum itself, the second value would be multiplied by 10, beyond 64
    // bits, and the order must still come out right.
    const Case cases[] = {
        {Numeric(max64), N("9223372036854775808"), -1},
        {Numeric(min64), N("-9223372036854775809"), 1},
        {Numeric::fromScaled(max64, 1), Numeric(max64), -1},  // aligned, the units pass 64 bits
        {Numeric::fromScaled(min64, 1), Numeric(min64), 1},
        {Numeric::fromScaled(1, 0), Numeric::fromScaled(1000000000000000000, 18), 0},
        {Numeric::fromScaled(10, 0), Numeric::fromScaled(1000000000000000000, 17), 0},
        {Numeric::fromScaled(100, 0), Numeric::fromScaled(max64, 18), 1},
        {Numeric::fromScaled(-100, 0), Numeric::fromScaled(min64, 18), -1},
        {Numeric::fromScaled(1, 19), Numeric(0), 1},
        {Numeric(1), Numeric::fromScaled(1, 19), 1},  // 19 decimals apart
        {Numeric(-1), Numeric::fromScaled(-9000000000000000000, 19), -1},
        {Numeric::fromScaled(0, 38), Numeric(0), 0},
        {Numeric::fromScaled(-5, 38), Numeric::fromScaled(-5, 37), 1},
        {Numeric::fromScaled(max64, 0), Numeric::fromScaled(max64, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Numeric::compare(c.a, c.b), c.expected) << c.a.toAscii() << " vs " << c.b.toAscii();
        // Swapping the operands must flip the sign, which also puts the value with the larger
        // scale on the other side. The exact negation works because compare is expected to return
        // -1, 0 or 1.
        EXPECT_EQ(Numeric::compare(c.b, c.a), -c.expected) << c.b.toAscii() << " vs " << c.a.toAscii();
        EXPECT_EQ(c.a == c.b, c.expected == 0) << c.a.toAscii() << " vs " << c.b.toAscii();
        if (c.expected == 0) {
            // Equal values must hash alike although their units differ, as with 1 at scale 0 and
            // 10^18 at scale 18. Otherwise a hash container would treat them as two keys.
            EXPECT_EQ(c.a.hash(), c.b.hash()) << c.a.toAscii();
        }
        // The same order as the canonical texts read back (which may take the other form).
        EXPECT_EQ(Numeric::compare(N(c.a.toAscii()), N(c.b.toAscii())), c.expected) << c.a.toAscii();
    }
}

TEST(NumericTest, DivisionToAnExplicitScaleRoundsHalfAwayFromZero) {
    struct Case {
        const char* a;
        const char* b;
        int scale;
        const char* expected;
    };
    // Halves move away from zero on either side: 5 / 2 is 2.5 and gives 3, -5 / 2 gives -3, and
    // 0.05 / 0.1 is 0.5 and gives 1. The quotient -0.49 rounds to 0 and is printed without a sign.
    const Case cases[] = {
        {"5", "2", 0, "3"},       {"-5", "2", 0, "-3"},    {"5", "-2", 0, "-3"},
        {"1", "3", 0, "0"},       {"2", "3", 2, "0.67"},   {"1", "3", 38, "0.33333333333333333333333333333333333333"},
        {"1", "7", 5, "0.14286"}, {"0.05", "0.1", 0, "1"}, {"-0.049", "0.1", 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numeric::divide(N(c.a), N(c.b), c.scale).toAscii(), c.expected) << c.a << '/' << c.b;
    // The scale of a division must lie between 0 and 38. A negative scale is an error here, unlike
    // in round and truncate, which take negative decimals.
    EXPECT_EQ(error_code([] { Numeric::divide(1, 3, 39); }), NumericException::bad_argument);
    EXPECT_EQ(error_code([] { Numeric::divide(1, 3, -1); }), NumericException::bad_argument);
}

TEST(NumericTest, CompoundAssignment) {
    // The steps give 10.5, 9.5, 19 and 4.75. The plain integers on the right are converted to
    // Numeric implicitly.
    Numeric n = 10;
    n += N("0.5");
    n -= 1;
    n *= 2;
    n /= 4;
    EXPECT_EQ(n.toAscii(), "4.75");
    EXPECT_EQ((-n).toAscii(), "-4.75");
    EXPECT_EQ((-Numeric()).toAscii(), "0");
}

TEST(NumericTest, ComparisonIgnoresScale) {
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    // In the last two rows the operands are 38 orders of magnitude apart in scale: writing nines38
    // with 38 decimals would take 76 digits, more than 128 bits hold, so the comparison cannot
    // rest on simple alignment.
    const Case cases[] = {
        {"1.5", "1.50", 0},
        {"0", "-0.00", 0},
        {"-0.1", "0", -1},
        {"10", "9.99999", 1},
        {"-10", "-9.99999", -1},
        {"0.3", "0.30000000000000000000000000000000000001", -1},
        {nines38, ("0." + nines38), 1},
        {("-" + nines38), ("-0." + nines38), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Numeric::compare(N(c.a), N(c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Numeric::compare(N(c.b), N(c.a)), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ(N(c.a) == N(c.b), c.expected == 0);
        EXPECT_EQ(N(c.a) < N(c.b), c.expected < 0);
    }
    // Values that compare equal must have equal hashes, whatever the scale they were written with
    // and whether or not zero had a minus sign.
    EXPECT_EQ(N("1.5").hash(), N("1.500").hash());
    EXPECT_EQ(N("0").hash(), N("-0.0").hash());
}

TEST(NumericTest, RoundAndTruncate) {
    struct Case {
        std::string value;
        int decimals;
        const char* rounded;
        const char* truncated;
    };
    // Negative decimals count places to the left of the point. With -2, 1250 is 12.5 hundreds,
    // which rounds to 1300 and truncates to 1200. A result of zero loses its sign, so -0.005
    // truncated to 2 decimals is 0.
    const Case cases[] = {
        {"2.345", 2, "2.35", "2.34"},   {"-2.345", 2, "-2.35", "-2.34"}, {"2.5", 0, "3", "2"},
        {"-2.5", 0, "-3", "-2"},        {"2.4999", 0, "2", "2"},         {"1.25", 5, "1.25", "1.25"},
        {"1234.5", -2, "1200", "1200"}, {"1250", -2, "1300", "1200"},    {"-1250", -2, "-1300", "-1200"},
        {"0.004", 2, "0", "0"},         {"-0.005", 2, "-0.01", "0"},     {"123", -39, "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(N(c.value).round(c.decimals).toAscii(), c.rounded) << c.value << " round " << c.decimals;
        EXPECT_EQ(N(c.value).truncate(c.decimals).toAscii(), c.truncated) << c.value << " trunc " << c.decimals;
    }
    // Rounding can make a number longer: nines38 to the nearest ten is 10^38, which has 39 digits,
    // so even a valid operand can overflow here.
    EXPECT_EQ(error_code([] { N(nines38).round(-1); }), NumericException::overflow);
}

TEST(NumericTest, IntegerConversions) {
    // An empty optional means that the value does not fit the type. The integer flag is
    // independent of that: nines38 is an integer but fits neither type, while 2.9 fits both and is
    // not an integer.
    struct Case {
        std::string value;
        std::optional<int64_t> as64;
        std::optional<int32_t> as32;
        bool integer;
    };
    // The fraction is cut off toward zero before the range is checked. So -2147483648.5 becomes
    // the least int32 and fits, and 9223372036854775807.9 still fits int64, while
    // 9223372036854775808 does not.
    const Case cases[] = {
        {"2.9", 2, 2, false},
        {"-2.9", -2, -2, false},
        {"42.000", 42, 42, true},
        {"0", 0, 0, true},
        {"2147483647", 2147483647, 2147483647, true},
        {"2147483648", 2147483648LL, std::nullopt, true},
        {"-2147483648.5", -2147483648LL, std::numeric_limits<int32_t>::min(), false},
        {"9223372036854775807.9", std::numeric_limits<int64_t>::max(), std::nullopt, false},
        {"9223372036854775808", std::nullopt, std::nullopt, true},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min(), std::nullopt, true},
        {"-9223372036854775809", std::nullopt, std::nullopt, true},
        {nines38, std::nullopt, std::nullopt, true},
        {"0.9223372036854775807", 0, 0, false},  // 19 decimals
        {"-0.9223372036854775808", 0, 0, false},
        {"922337203.6854775807", 922337203, 922337203, false},
        {"1.000000000000000000", 1, 1, true},
        {"-92233720368547758.08", -92233720368547758LL, std::nullopt, false},
        {"-9223372036854775808.5", std::numeric_limits<int64_t>::min(), std::nullopt, false},
        {"10000000000000000000", std::nullopt, std::nullopt, true},
        {"0.00000000000000000000000000000000000001", 0, 0, false},
    };
    for (const Case& c : cases) {
        Numeric n = N(c.value);
        EXPECT_EQ(n.tryToInt64(), c.as64) << c.value;
        EXPECT_EQ(n.tryToInt32(), c.as32) << c.value;
        EXPECT_EQ(n.isInteger(), c.integer) << c.value;
        // The throwing form must fail exactly where the optional form is empty. The condition asks
        // whether a value is present, not whether it is nonzero, so a row with the result 0
        // expects no error.
        EXPECT_EQ(error_code([&] { n.toInt64(); }), c.as64 ? 0 : NumericException::out_of_range) << c.value;
        EXPECT_EQ(error_code([&] { n.toInt32(); }), c.as32 ? 0 : NumericException::out_of_range) << c.value;
    }
    // Scales the text form would strip.
    EXPECT_TRUE(Numeric::fromScaled(1000000000000000000, 18).isInteger());
    EXPECT_EQ(Numeric::fromScaled(-1000000000000000000, 18).tryToInt64(), -1);
    // Ten units at scale 19 are 10^-18. The trailing zero of the units can be stripped, but the
    // value remains a fraction.
    EXPECT_FALSE(Numeric::fromScaled(10, 19).isInteger());
    EXPECT_TRUE(Numeric::fromScaled(0, 30).isInteger());
    // The value is about 9.2 * 10^-20 and truncates to 0. The divisor for this scale, 10^38, does
    // not itself fit in 64 bits.
    EXPECT_EQ(Numeric::fromScaled(std::numeric_limits<int64_t>::max(), 38).tryToInt64(), 0);
}

TEST(NumericTest, SortKeyOrderIsNumericOrder) {
    // Pairs such as 0.12 and 0.121 have digits of which one is the start of the other. For
    // positive values the shorter one sorts first, but for negative ones the order turns round,
    // since -0.121 is less than -0.12.
    std::vector<std::string> texts = {
        "0",
        "1",
        "-1",
        "0.5",
        "-0.5",
        "0.05",
        "-0.05",
        "10",
        "-10",
        "9.99",
        "-9.99",
        "0.121",
        "0.12",
        "-0.121",
        "-0.12",
        "100",
        "1000000",
        "123456789.987654321",
        nines38,
        "-" + nines38,
        "0.00000000000000000000000000000000000001",
        "-0.00000000000000000000000000000000000001",
        "1.5",
        "15",
        "0.15",
        "2",
        "19",
        "1.9",
        "20",
        "-20",
        "-2",
    };
    std::vector<Numeric> values;
    for (const std::string& t : texts) values.push_back(N(t));
    for (const Numeric& v : values) {
        EXPECT_EQ(Numeric::fromSortKey(v.toSortKey()), v) << v.toAscii();
        for (const Numeric& w : values) {
            // std::string compares its characters as unsigned bytes, so bytes from 0x80 up sort
            // above the lower ones, as in a bytewise comparison of stored keys. Only the sign of
            // the result is defined, hence the reduction to -1, 0 or 1 below.
            int bytes = v.toSortKey().compare(w.toSortKey());
            int expected = Numeric::compare(v, w);
            EXPECT_EQ(bytes < 0 ? -1 : (bytes > 0 ? 1 : 0), expected) << v.toAscii() << " vs " << w.toAscii();
        }
    }
    // Trailing zeros must not reach the key. Otherwise equal numbers would have different keys,
    // and a lookup by key would miss one of them.
    EXPECT_EQ(N("1.50").toSortKey(), N("1.5").toSortKey());
}

// Key bytes that cannot be decoded raise bad_text, the same code as malformed decimal text, and do
// not turn into some other number.
TEST(NumericTest, BadSortKeyIsAnError) {
    const std::string cases[] = {"",
                                 "\x80\x01",
                                 "\xC0",
                                 "\xC0\x41",
                                 "\x10\x41\x02",
                                 "\xC0\x41\x00",
                                 "\xC0\x41\x66",
                                 "\x40\xBE\xF4",
                                 "\xC0\x41\x01",
                                 "\xC0\xFF\x02",
                                 "\xC0\xFF\x0B"};
    for (const std::string& c : cases)
        EXPECT_EQ(error_code([&] { Numeric::fromSortKey(c); }), NumericException::bad_text);
}

}  // namespace

// The units and scale count only when fits is true. In the other rows they are fillers that the
// test does not read.
struct ScaledCase {
    std::string input;
    bool fits;
    int64_t units;
    int scale;
};

TEST(NumericTest, CanonicalScaledFormHasTheScaleOfTheCanonicalText) {
    // The strip comes before the range check. 922337203685477580.70 loses its zero and fits at
    // scale 1, but 92233720368547758.080 becomes 9223372036854775808 hundredths, one more than
    // int64 holds. Zeros of the integer part stay in the units, so -120.0 is -120 at scale 0.
    const ScaledCase cases[] = {
        {"123.45", true, 12345, 2},
        {"1.50", true, 15, 1},
        {"-120.0", true, -120, 0},
        {"100", true, 100, 0},
        {"0.000", true, 0, 0},
        {"0.00000000000000000000000000000000000001", true, 1, 38},
        {"9223372036854775807", true, std::numeric_limits<int64_t>::max(), 0},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min(), 0},
        {"92233720368547758.07", true, std::numeric_limits<int64_t>::max(), 2},
        {"922337203685477580.70", true, std::numeric_limits<int64_t>::max(), 1},
        {"9223372036854775808", false, 0, 0},
        {"92233720368547758.080", false, 0, 0},
        {digits38, false, 0, 0},
    };
    for (const ScaledCase& c : cases) {
        // The start value -1 is a marker: when the number does not fit, the call has to leave
        // units as it was, which is checked below.
        int64_t units = -1;
        int scale = -1;
        ASSERT_EQ(c.fits, core::canonical_units(N(c.input), units, scale)) << c.input;
        if (!c.fits) {
            EXPECT_EQ(-1, units) << c.input;
            continue;
        }
        EXPECT_EQ(c.units, units) << c.input;
        EXPECT_EQ(c.scale, scale) << c.input;
        const Numeric back = Numeric::fromScaled(units, scale);
        // The canonical text is parsed again to learn its scale, since the input may carry extra
        // zeros: for 1.50 the text is 1.5, and both sides have scale 1.
        EXPECT_EQ(N(N(c.input).toAscii()).scale(), back.scale()) << c.input;
        EXPECT_EQ(N(c.input).toAscii(), back.toAscii()) << c.input;
    }
}
