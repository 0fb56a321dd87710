// The typed formatter: placeholders, typed arguments, and patterns that must never overrun.
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::FormatArg;
using core::wstring;

// Checks core::format and the number helpers by comparing their output with expected text. The two
// table tests share this case type and pass the arguments as a span: one covers well-formed
// patterns, the other covers patterns that disagree with their arguments. A null expected text
// marks a case checked by its length and last character instead of exact output.
struct FormatCase {
    const char16_t* pattern;
    std::vector<FormatArg> args;
    const char16_t* expected;
};

TEST(FormatTest, Placeholders) {
    // Value zero with precision zero writes no digits, so the last case leaves only the bar.
    const int zero = 0;
    // Width is a minimum: %03u turns 7 into 007 but leaves 12345 whole. For %5d|%-5d|%05d, the
    // first 42 gets three spaces in front, the second gets them behind, and -42 gets its zeros
    // between sign and digits, giving -0042.
    const FormatCase cases[] = {
        {u"plain text", {}, u"plain text"},
        {u"%d", {42}, u"42"},
        {u"%d", {-42}, u"-42"},
        {u"%u", {7u}, u"7"},
        {u"%lu", {4000000000ul}, u"4000000000"},
        {u" TOP %lu", {10ul}, u" TOP 10"},
        {u"#K5TmpTable%u", {3u}, u"#K5TmpTable3"},
        {u"%02X", {0x0A}, u"0A"},
        {u"%02x", {255}, u"ff"},
        {u"%02X", {0x1234}, u"1234"},
        {u"%03u", {7u}, u"007"},
        {u"%03u", {12345u}, u"12345"},
        {u"Q_%03u_T_%03u", {1u, 22u}, u"Q_001_T_022"},
        {u"DATETIME(%d,%d,%d)", {2024, 1, 31}, u"DATETIME(2024,1,31)"},
        {u"DROP TABLE %s\n", {u"#T1"}, u"DROP TABLE #T1\n"},
        {u" (pos=%d)", {17}, u" (pos=17)"},
        {u"%s и %s", {u"Товары", "goods"}, u"Товары и goods"},
        {u"%5d|%-5d|%05d", {42, 42, -42}, u"   42|42   |-0042"},
        {u"%+d % d", {5, 5}, u"+5  5"},
        {u"%.3s", {u"abcdef"}, u"abc"},
        {u"%8s|%-4s|", {u"ab", u"ab"}, u"      ab|ab  |"},
        {u"%.2f", {3.14159}, u"3.14"},
        {u"%e", {1500.0}, u"1.500000e+03"},
        {u"%c%c", {u'Я', 65}, u"ЯA"},
        {u"100%%", {}, u"100%"},
        {u"%lld %I64d", {-9000000000000000000ll, 1ll}, u"-9000000000000000000 1"},
        {u"%#x %o", {255, 8}, u"0xff 10"},
        {u"%.0d|", {zero}, u"|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::format(c.pattern, std::span<const FormatArg>(c.args)), c.expected) << core::to_utf8(c.pattern);
    }
}

TEST(FormatTest, MissingExtraAndWronglyTypedArgumentsNeverOverrun) {
    // A piece that is no placeholder is copied and uses up no argument: %y%d with 9 gives %y9. Hex
    // of a negative int follows the length prefix: -1 is FFFFFFFF at int size, FF with hh, and
    // sixteen F's with ll. 0x110000 is one past the last Unicode code point, so it becomes U+FFFD,
    // as does each invalid UTF-8 byte.
    const FormatCase cases[] = {
        // Missing: the placeholder writes nothing.
        {u"table %s not found", {}, u"table  not found"},
        {u"%s %s %d", {u"a"}, u"a  "},
        {u"%n%n%n%s%s%s%s", {}, u"%n%n%n"},
        // Extra: ignored.
        {u"only %d", {1, 2, u"three"}, u"only 1"},
        {u"no placeholders", {u"x", 5}, u"no placeholders"},
        // Wrongly typed: written by value.
        {u"%s", {423}, u"423"},
        {u"%s", {-5}, u"-5"},
        {u"%d", {u"name"}, u"name"},
        {u"%05d", {u"ab"}, u"   ab"},
        {u"%u", {-1}, u"-1"},
        {u"%X", {-1}, u"FFFFFFFF"},
        {u"%hhX", {-1}, u"FF"},
        {u"%llX", {-1}, u"FFFFFFFFFFFFFFFF"},
        {u"%d", {2.5}, u"2.5"},
        {u"%f", {3}, u"3.000000"},
        {u"%c", {0x110000}, u"\xFFFD"},
        {u"%s", {"\xFF\xFE"}, u"\xFFFD\xFFFD"},
        // Not placeholders: written as they stand.
        {u"%", {1}, u"%"},
        {u"50%!", {1}, u"50%!"},
        {u"%*d", {5, 6}, u"%*d"},
        {u"%y%d", {9}, u"%y9"},
        {u"%l", {1}, u"%l"},
        // Huge widths are capped instead of allocating without limit.
        {u"%99999999999999999999d", {1}, nullptr},
    };
    for (const auto& c : cases) {
        const wstring out = core::format(c.pattern, std::span<const FormatArg>(c.args));
        if (c.expected != nullptr) {
            EXPECT_EQ(out, c.expected) << core::to_utf8(c.pattern);
        } else {
            // The cap may shorten the padding but must not lose the value: the right-aligned 1
            // still ends the text.
            EXPECT_LE(out.size(), 1024u);
            EXPECT_EQ(out.back(), u'1');
        }
    }
}

TEST(FormatTest, Pointer) {
    const int x = 0;
    const wstring out = core::format(u"%p", {static_cast<const void*>(&x)});
    // Two hex digits for each byte, so 16 characters where pointers have 8 bytes; leading zeros
    // are kept and there is no 0x prefix.
    EXPECT_EQ(out.size(), 2 * sizeof(void*));
    EXPECT_EQ(out.find_first_not_of(u"0123456789ABCDEF"), wstring::npos);
    EXPECT_EQ(core::format(u"%p", {static_cast<const void*>(nullptr)}), wstring(2 * sizeof(void*), u'0'));
}

TEST(FormatTest, NumberHelpers) {
    EXPECT_EQ(core::decimal(0), u"0");
    // INT64_MIN has no positive counterpart in 64 signed bits, so negating it before printing
    // would overflow.
    EXPECT_EQ(core::decimal(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(core::decimal(UINT64_MAX), u"18446744073709551615");
    EXPECT_EQ(core::zero_padded(7, 3), u"007");
    EXPECT_EQ(core::zero_padded(1234, 3), u"1234");
    EXPECT_EQ(core::zero_padded(5, 0), u"5");
    EXPECT_EQ(core::hex(0xAB, 4), u"00AB");
    EXPECT_EQ(core::hex(0xAB, 1, false), u"ab");
    EXPECT_EQ(core::hex(0), u"0");
}

}  // namespace
