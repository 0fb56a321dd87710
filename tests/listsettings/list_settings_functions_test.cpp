// Shared functions of the list settings.
#include "listsettings/list_settings_functions.h"

#include <gtest/gtest.h>

#include "platform/core/type_ids.h"

namespace {

using namespace core;
using namespace korvane;

// Checks how two type descriptions are merged into one, and how text is trimmed and numbers are
// compared with bounds. The two helpers build patterns of a single type, from which the table's
// rows are made. Each row merges its second pattern into a copy of the first, then compares the
// qualifiers of the types present.
TypeDomainPattern number(uint32_t digits, uint32_t fraction, bool nonNegative) {
    TypeDomainPattern p(type_id_number);
    p.setNumericQualifiers(NumericQualifiers(digits, fraction, nonNegative));
    return p;
}

TypeDomainPattern string(uint32_t length, bool variable) {
    TypeDomainPattern p(type_id_string);
    p.setStringQualifiers(StringQualifiers(length, variable));
    return p;
}

TEST(MergeTypeDomainPatternsTest, WidensQualifiers) {
    // Whole and fraction digits widen separately: (10, 2) has 8 whole digits and (5, 4) has 1, so
    // the result is 8 + 4 = 12 digits with 4 in the fraction. For (2, 5) the whole part counts as
    // 0, not -3, which with the 2 of (3, 1) gives 7 and 5. Zero means unlimited and wins.
    const struct {
        const char* what;
        TypeDomainPattern a, b;
        NumericQualifiers number;
        StringQualifiers string;
    } cases[] = {
        {"numbers", number(10, 2, false), number(5, 4, false), {12, 4, false}, {}},
        {"non-negative and signed", number(10, 2, true), number(10, 2, false), {10, 2, false}, {}},
        {"both non-negative", number(10, 2, true), number(10, 2, true), {10, 2, true}, {}},
        {"unlimited number", number(10, 2, false), number(0, 0, false), {0, 2, false}, {}},
        {"fraction beyond the total clamps", number(2, 5, false), number(3, 1, false), {7, 5, false}, {}},
        {"no number before", string(10, false), number(5, 4, true), {5, 4, true}, {10, false}},
        {"strings", string(10, false), string(25, false), {}, {25, false}},
        {"unlimited string", string(10, false), string(0, false), {}, {0, true}},
        {"variable kept", string(10, true), string(5, false), {}, {10, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeDomainPattern merged = c.a;
        merge_type_domain_patterns(merged, c.b);
        // The string rows leave the expected number empty, so it is compared only where a number
        // was merged in.
        if (c.b.contains(type_id_number)) {
            EXPECT_EQ(merged.numericQualifiers(), c.number);
        }
        if (c.a.contains(type_id_string) || c.b.contains(type_id_string)) {
            EXPECT_EQ(merged.stringQualifiers(), c.string);
        }
        for (const GUID& id : c.b.types()) {
            EXPECT_TRUE(merged.contains(id));
        }
    }
    // Dates: the parts of both.
    TypeDomainPattern date(type_id_date), time(type_id_date);
    date.setDateQualifiers(DateQualifiers(DateQualifiers::date));
    time.setDateQualifiers(DateQualifiers(DateQualifiers::time));
    merge_type_domain_patterns(date, time);
    EXPECT_EQ(date.dateQualifiers().parts, DateQualifiers::date_time);
}

TEST(ListSettingsFunctionsTest, TrimAndNumericBounds) {
    EXPECT_EQ(trim_whitespace(u"\t a b \t"), u"a b");
    EXPECT_EQ(trim_whitespace(u"   "), u"");
    EXPECT_EQ(trim_whitespace(u""), u"");
    EXPECT_TRUE(numeric_less(Numeric(-1), 0));
    EXPECT_FALSE(numeric_less(Numeric(5), 5));
    EXPECT_TRUE(numeric_at_least(Numeric(5), 5));
    // The fraction counts: rounding 4.999 to 5 would turn the answer around.
    EXPECT_TRUE(numeric_less(Numeric::fromString(u"4.999"), 5));
    // The bound is the largest unsigned 32-bit value; read as signed it would be -1 and the answer
    // would be true.
    EXPECT_FALSE(numeric_at_least(Numeric(4294967294u), 4294967295u));
}

}  // namespace
