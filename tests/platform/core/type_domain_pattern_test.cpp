// core::TypeDomainPattern and core::TypedValue: contents, qualifiers, the brace-list form, and the
// conversion of values to a description.
#include "platform/core/type_domain_pattern.h"

#include <gtest/gtest.h>

#include "list_form_support.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"

namespace {

using namespace core;

constexpr GUID ref_type_a = make_guid("{11111111-2222-3333-4444-555555555555}");

// The three helpers build a pattern with one type and its own qualifiers. The qualifiers of the
// other kinds keep their defaults.
TypeDomainPattern number_pattern(uint32_t digits, uint32_t fraction, bool nonNegative) {
    TypeDomainPattern p(type_id_number);
    p.setNumericQualifiers(NumericQualifiers(digits, fraction, nonNegative));
    return p;
}

TypeDomainPattern string_pattern(uint32_t length, bool variable) {
    TypeDomainPattern p(type_id_string);
    p.setStringQualifiers(StringQualifiers(length, variable));
    return p;
}

// In `parts`, 1 keeps the date, 2 the time and 3 both; 0 compares equal to 3.
TypeDomainPattern date_pattern(uint32_t parts) {
    TypeDomainPattern p(type_id_date);
    p.setDateQualifiers(DateQualifiers(parts));
    return p;
}

using core_test::saved;

TEST(TypeDomainPatternTest, Contents) {
    TypeDomainPattern p;
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(p.hasTypes());
    // add answers whether the pattern changed, so a repeated type gives false and is not stored
    // twice.
    EXPECT_TRUE(p.add(type_id_date));
    EXPECT_FALSE(p.add(type_id_date));
    EXPECT_TRUE(p.isSingle(type_id_date));
    EXPECT_FALSE(p.isSingle(type_id_number));
    // The date is already held, so just the number and the reference type are appended. Types keep
    // the order in which they first came in, which the exact vector comparison below relies on.
    p.addTypes({type_id_number, type_id_date, ref_type_a});
    EXPECT_EQ(p.types(), (std::vector<GUID>{type_id_date, type_id_number, ref_type_a}));
    EXPECT_EQ(p.count(), 3u);
    EXPECT_TRUE(p.contains(ref_type_a));
    EXPECT_FALSE(p.isSingle());
    EXPECT_TRUE(p.remove(type_id_number));
    EXPECT_FALSE(p.remove(type_id_number));
    EXPECT_EQ(p.types(), (std::vector<GUID>{type_id_date, ref_type_a}));
}

TEST(TypeDomainPatternTest, EqualityLooksAtTheQualifiersOfHeldKinds) {
    struct Case {
        TypeDomainPattern a, b;
        bool equal;
    };
    TypeDomainPattern numberAndRef = number_pattern(10, 2, false);
    numberAndRef.add(ref_type_a);
    TypeDomainPattern refAndNumber(ref_type_a);
    refAndNumber.add(type_id_number);
    refAndNumber.setNumericQualifiers(NumericQualifiers(10, 2, false));
    // This pattern carries string qualifiers without holding the string type, so it must still
    // equal a plain pattern of ref_type_a.
    TypeDomainPattern refWithOtherString(ref_type_a);
    refWithOtherString.setStringQualifiers(StringQualifiers(5, false));
    const Case cases[] = {
        {TypeDomainPattern(), TypeDomainPattern(), true},
        {numberAndRef, refAndNumber, true},  // order does not matter
        {number_pattern(10, 2, false), number_pattern(10, 3, false), false},
        {number_pattern(10, 2, false), number_pattern(10, 2, true), false},
        {string_pattern(10, true), string_pattern(10, false), false},
        {date_pattern(3), date_pattern(0), true},  // 0 and 3 both mean date and time
        {date_pattern(1), date_pattern(3), false},
        {TypeDomainPattern(ref_type_a), refWithOtherString, true},  // no string: its qualifiers don't count
        {TypeDomainPattern(ref_type_a), TypeDomainPattern(type_id_number), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << to_utf8(saved(c.a)) << " / " << to_utf8(saved(c.b));
        // The comparison is run both ways round, since a test that merely looked for the types of
        // one side in the other would pass in one direction when one side holds more.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(TypeDomainPatternTest, QualifiersCopyAsABlock) {
    TypeDomainPattern from = number_pattern(15, 2, true);
    from.setStringQualifiers(StringQualifiers(25, false));
    from.setDateQualifiers(DateQualifiers(DateQualifiers::date));
    // The target holds the string type alone, yet it takes over the number and date qualifiers as
    // well. Its own list of types must stay as it was.
    TypeDomainPattern to(type_id_string);
    to.setQualifiers(from);
    EXPECT_EQ(to.numericQualifiers(), NumericQualifiers(15, 2, true));
    EXPECT_EQ(to.stringQualifiers(), StringQualifiers(25, false));
    EXPECT_EQ(to.dateQualifiers(), DateQualifiers(1));
    EXPECT_EQ(to.types(), std::vector<GUID>{type_id_string});
}

TEST(TypeDomainPatternTest, BraceListFormRoundTrips) {
    TypeDomainPattern p = number_pattern(15, 2, true);
    p.add(type_id_string);
    p.add(ref_type_a);
    p.setStringQualifiers(StringQualifiers(25, false));
    p.setDateQualifiers(DateQualifiers(2));
    // The order is the format version, the types in the order they were added, then the number,
    // string and date qualifiers. Qualifiers are written even for a kind the pattern does not
    // hold, as {2} is here for dates.
    EXPECT_EQ(saved(p),
              u"{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec,9b6abf8b-0173-48e5-b0a0-83b21fcf63c5,"
              u"11111111-2222-3333-4444-555555555555},{15,2,true},{25,false},{2}}");
    // The defaults show in an empty pattern: numbers without a limit, strings of variable length
    // without a limit, and dates with both parts.
    EXPECT_EQ(saved(TypeDomainPattern()), u"{1,{},{0,0,false},{0,true},{3}}");
    for (const TypeDomainPattern& original : {p, TypeDomainPattern(), date_pattern(1)}) {
        ListInStream in(saved(original));
        // The pattern that reads starts with a boolean type, so a read that added to the old
        // contents instead of replacing them would be noticed.
        TypeDomainPattern read(type_id_boolean);
        read.deserialize(in);
        EXPECT_EQ(read, original);
        // Equality ignores the order of types and the qualifiers of kinds not held, so order and
        // qualifiers are compared one by one as well.
        EXPECT_EQ(read.types(), original.types());
        EXPECT_EQ(read.numericQualifiers(), original.numericQualifiers());
        EXPECT_EQ(read.stringQualifiers(), original.stringQualifiers());
        EXPECT_EQ(read.dateQualifiers(), original.dateQualifiers());
    }
    // Items a later version appends are skipped.
    ListInStream later(u"{2,{},{5,1,false},{0,true},{3},\"more\",{1}}");
    TypeDomainPattern read;
    read.deserialize(later);
    EXPECT_EQ(read.numericQualifiers(), NumericQualifiers(5, 1, false));
}

TEST(TypeDomainPatternTest, BadFormsAreRejectedAndLeaveThePatternAlone) {
    // After the empty text and the empty list, the entries try a version of 0, 39 digits where 38
    // is the most, 6 fraction digits in a number of 5, date parts above 3, a negative string
    // length, a type that is not an id, a missing sign flag, and a list that stops before its date
    // part and closing brace.
    const char16_t* cases[] = {
        u"",
        u"{}",
        u"{0,{},{0,0,false},{0,true},{3}}",
        u"{1,{},{39,0,false},{0,true},{3}}",
        u"{1,{},{5,6,false},{0,true},{3}}",
        u"{1,{},{0,0,false},{0,true},{4}}",
        u"{1,{},{0,0,false},{-1,true},{3}}",
        u"{1,{1},{0,0,false},{0,true},{3}}",
        u"{1,{},{0,0},{0,true},{3}}",
        u"{1,{},{0,0,false},{0,true}",
    };
    for (const char16_t* text : cases) {
        // A pattern with known contents shows whether a failed read stored anything. The reader
        // has to check the whole form before it changes the pattern.
        TypeDomainPattern p(ref_type_a);
        ListInStream in{wstring(text)};
        EXPECT_THROW(p.deserialize(in), ListStreamException) << to_utf8(text);
        EXPECT_TRUE(p.isSingle(ref_type_a)) << to_utf8(text);
    }
}

TEST(TypedValueTest, ConvertsToTheDescription) {
    TypeDomainPattern numberOrString(type_id_number);
    numberOrString.add(type_id_string);
    numberOrString.setNumericQualifiers(NumericQualifiers(5, 2, false));
    numberOrString.setStringQualifiers(StringQualifiers(3, true));
    struct Case {
        TypeDomainPattern domain;
        Value in;
        Value expected;
    };
    // The digit count covers both sides of the point: 5 digits with 2 in the fraction reach
    // 999.99. Rounding comes before the range check, so 123.456 becomes 123.46, while 999.995
    // becomes 1000.00, needs six digits and gives 0 instead of the nearest limit. In the same way
    // 0.999 under (2, 2) rounds to 1.00 and gives 0. Strings are cut at their length, and a time
    // without a date lies on the first day of year 1.
    const Case cases[] = {
        {TypeDomainPattern(), Value(u"anything"), Value(u"anything")},
        {number_pattern(5, 2, false), Value(Numeric::fromAscii("123.456")), Value(Numeric::fromAscii("123.46"))},
        {number_pattern(5, 2, false), Value(Numeric::fromAscii("-999.994")), Value(Numeric::fromAscii("-999.99"))},
        {number_pattern(5, 2, false), Value(Numeric::fromAscii("999.995")), Value(0)},  // rounds to 1000.00
        {number_pattern(5, 2, false), Value(Numeric::fromAscii("1234")), Value(0)},
        {number_pattern(5, 2, true), Value(-1), Value(0)},
        {number_pattern(2, 2, false), Value(Numeric::fromAscii("0.999")), Value(0)},
        {number_pattern(0, 0, false), Value(Numeric::fromAscii("123456789.123456789")),
         Value(Numeric::fromAscii("123456789.123456789"))},
        {number_pattern(38, 0, false), Value(Numeric::fromAscii("12.5")), Value(13)},
        {number_pattern(5, 0, false), Value(u" 42 "), Value(42)},
        {number_pattern(5, 0, false), Value(true), Value(1)},
        {number_pattern(5, 0, false), Value(u"x"), Value(0)},
        {string_pattern(3, true), Value(u"abcdef"), Value(u"abc")},
        {string_pattern(0, true), Value(u"abcdef"), Value(u"abcdef")},
        {string_pattern(10, true), Value(Numeric::fromAscii("1.50")), Value(u"1.5")},
        {string_pattern(3, true), Value(Numeric::fromAscii("12345")), Value(u"123")},
        {date_pattern(1), Value(Date(2004, 2, 29, 13, 14, 15)), Value(Date(2004, 2, 29))},
        {date_pattern(2), Value(Date(2004, 2, 29, 13, 14, 15)), Value(Date(1, 1, 1, 13, 14, 15))},
        {date_pattern(3), Value(Date(2004, 2, 29, 13, 14, 15)), Value(Date(2004, 2, 29, 13, 14, 15))},
        {date_pattern(3), Value(u"20040229"), Value(Date())},
        {TypeDomainPattern(type_id_boolean), Value(2), Value(true)},
        {TypeDomainPattern(type_id_boolean), Value(u"no"), Value(false)},
        {numberOrString, Value(Numeric::fromAscii("1.234")), Value(Numeric::fromAscii("1.23"))},
        {numberOrString, Value(u"abcd"), Value(u"abc")},
        {numberOrString, Value(true), Value()},  // several types: the empty value is Undefined
        {TypeDomainPattern(ref_type_a), Value(5), Value()},
    };
    for (const Case& c : cases) {
        TypedValue v(c.domain);
        // The conversion happens in this assignment, because the description was fixed when the
        // TypedValue was built. A value whose type the description holds is fitted to the
        // qualifiers of that type; with a single simple type, other values are converted to it
        // where they can be.
        v = c.in;
        EXPECT_EQ(v.value(), c.expected) << to_utf8(c.in.toText()) << " in " << to_utf8(saved(c.domain));
        // The type code is compared on its own, so a result of the right content but another type
        // does not pass unnoticed.
        EXPECT_EQ(v.kind(), c.expected.typeCode());
    }
}

TEST(TypedValueTest, EmptyValuesAndRetyping) {
    struct Case {
        TypeDomainPattern domain;
        Value empty;
    };
    // With one simple type the empty value belongs to that type. With no type, or with several,
    // there is no single type to choose and the value is Undefined.
    const Case cases[] = {
        {TypeDomainPattern(), Value()},           {TypeDomainPattern(type_id_boolean), Value(false)},
        {number_pattern(10, 2, false), Value(0)}, {string_pattern(10, true), Value(u"")},
        {date_pattern(1), Value(Date())},         {TypeDomainPattern({type_id_number, type_id_string}), Value()},
    };
    for (const Case& c : cases) {
        TypedValue v(c.domain);
        EXPECT_EQ(v.value(), c.empty) << to_utf8(saved(c.domain));
        EXPECT_TRUE(v.isEmptyValue());
    }

    TypedValue v(string_pattern(10, true));
    v = Value(u"12345");
    EXPECT_FALSE(v.isEmptyValue());
    // Changing the description converts the value already held, and each step starts from the
    // previous result: "12345" is cut to "123", becomes the number 123, and then does not fit two
    // digits and falls to 0. What an earlier step cut off does not come back.
    v.setDomain(string_pattern(3, true));
    EXPECT_EQ(v.value(), Value(u"123"));
    v.setDomain(number_pattern(5, 0, false));
    EXPECT_EQ(v.value(), Value(123));
    v.setDomain(number_pattern(2, 0, false));
    EXPECT_EQ(v.value(), Value(0));
    EXPECT_TRUE(v.isEmptyValue());
}

}  // namespace
