// core::Date and core::DateSpan: calendar parts, text form, period boundaries and month arithmetic.
#include "platform/core/date.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/exception.h"

namespace {

using core::Date;
using core::DatePart;
using core::DateSpan;

// Text of the wrong form throws, but an impossible date gives the empty date without an error. A
// mistyped day in a table below would therefore show up as "00010101000000" in the comparison.
Date D(const char* text) { return Date::fromAscii(text); }

TEST(DateTest, EmptyDateIsTheEpoch) {
    EXPECT_TRUE(Date().isEmpty());
    EXPECT_EQ(Date().ticks(), 0u);
    EXPECT_EQ(Date(1, 1, 1), Date());
    EXPECT_EQ(Date(1, 1, 1, 0, 0, 0), Date());
    EXPECT_EQ(Date().toAscii(), "00010101000000");
    EXPECT_EQ(Date().dayOfWeek(), 1);  // 0001-01-01 was a Monday
    EXPECT_FALSE(Date(1, 1, 1, 0, 0, 1).isEmpty());
    // One tick is a ten-thousandth of a second, so the fraction of a second runs from 0 to 9999.
    EXPECT_EQ(DateSpan(10000), DateSpan::seconds(1));
}

TEST(DateTest, TextRoundTrips) {
    const char* cases[] = {
        "00010101000000", "00010101000001", "19700101000000", "20040229235959", "20001231120000",
        "19000228000000", "99991231235959", "20260315083007", "16000229101010",
    };
    // The same value goes through its text forms, its tick count and its two words. The cases have
    // whole seconds, which matters for the text trips: fourteen digits have no place for a
    // fraction.
    for (const char* text : cases) {
        Date d = D(text);
        EXPECT_EQ(d.toAscii(), text);
        EXPECT_EQ(d.toString(), core::ascii_to_wide(text));
        EXPECT_EQ(Date::fromString(d.toString()), d) << text;
        EXPECT_EQ(Date::fromTicks(d.ticks()), d) << text;
        EXPECT_EQ(Date::fromWords(d.lowWord(), d.highWord()), d) << text;
    }
}

TEST(DateTest, ImpossibleDatesAreEmpty) {
    struct Case {
        int y, mo, d, h, mi, s;
    };
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 has one, as the
    // last check of this test shows.
    const Case cases[] = {
        {2004, 2, 30, 0, 0, 0}, {2003, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2004, 13, 1, 0, 0, 0},
        {2004, 0, 1, 0, 0, 0},  {2004, 4, 31, 0, 0, 0}, {2004, 1, 0, 0, 0, 0},  {0, 12, 31, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0}, {-1, 1, 1, 0, 0, 0},    {2004, 1, 1, 24, 0, 0}, {2004, 1, 1, 0, 60, 0},
        {2004, 1, 1, 0, 0, 60}, {2004, 1, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Date(c.y, c.mo, c.d, c.h, c.mi, c.s).isEmpty()) << c.y << '-' << c.mo << '-' << c.d;
        // The constructor without a time can be checked only on rows whose fault lies in the date.
        // {2004, 1, 1, 24, 0, 0} without its time is the valid 1 January 2004.
        if (c.h == 0 && c.mi == 0 && c.s == 0) {
            EXPECT_TRUE(Date(c.y, c.mo, c.d).isEmpty());
        }
    }
    EXPECT_TRUE(D("20040230000000").isEmpty());
    EXPECT_TRUE(D("00000000000000").isEmpty());
    EXPECT_TRUE(D("20041301000000").isEmpty());
    EXPECT_FALSE(D("20000229000000").isEmpty());
}

TEST(DateTest, MalformedTextIsAnError) {
    // The last case needs its explicit length 14, or the string would end at the NUL after eight
    // characters. Its literal is split because zeros right after \0 would be read as part of the
    // octal escape.
    const std::string cases[] = {"",
                                 "2004",
                                 "2004010100000",
                                 "200401010000000",
                                 "2004-01-01 00:0",
                                 " 20040101000000",
                                 "2004010100000x",
                                 std::string("20040101\0"
                                             "00000",
                                             14)};
    for (const std::string& c : cases) EXPECT_THROW(Date::fromAscii(c), core::Exception) << c;
    // The last character is the Arabic-Indic digit one. The length is the right 14, so the refusal
    // must come from the character: a digit outside ASCII does not count as one.
    EXPECT_THROW(Date::fromString(u"2004010100000\u0661"), core::Exception);
}

TEST(DateTest, CalendarParts) {
    struct Case {
        const char* date;
        int year, quarter, month, dayOfYear, day, week, weekday, hour, minute, second;
    };
    // Week 1 starts on 1 January whatever its weekday, and a new week starts on each Monday. In
    // 2012, 1 January is a Sunday and a week of its own, Monday the 2nd opens week 2, and 31
    // December, again a Monday, opens week 54: (365 + 6) / 7 + 1 = 54.
    const Case cases[] = {
        {"00010101000000", 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
        {"20040229235958", 2004, 1, 2, 60, 29, 9, 7, 23, 59, 58},
        {"20041231120000", 2004, 4, 12, 366, 31, 53, 5, 12, 0, 0},
        {"20050101000000", 2005, 1, 1, 1, 1, 1, 6, 0, 0, 0},
        {"20050103000000", 2005, 1, 1, 3, 3, 2, 1, 0, 0, 0},  // Monday after a Saturday 1 January
        {"20000101000000", 2000, 1, 1, 1, 1, 1, 6, 0, 0, 0},
        {"20001231000000", 2000, 4, 12, 366, 31, 53, 7, 0, 0, 0},
        {"20121231000000", 2012, 4, 12, 366, 31, 54, 1, 0, 0, 0},  // a leap year that starts on a Sunday
        {"20260702083007", 2026, 3, 7, 183, 2, 27, 4, 8, 30, 7},
        {"99991231235959", 9999, 4, 12, 365, 31, 53, 5, 23, 59, 59},
    };
    for (const Case& c : cases) {
        Date d = D(c.date);
        EXPECT_EQ(d.part(DatePart::year), c.year) << c.date;
        EXPECT_EQ(d.part(DatePart::quarter), c.quarter) << c.date;
        EXPECT_EQ(d.part(DatePart::month), c.month) << c.date;
        EXPECT_EQ(d.part(DatePart::day_of_year), c.dayOfYear) << c.date;
        EXPECT_EQ(d.part(DatePart::day), c.day) << c.date;
        EXPECT_EQ(d.part(DatePart::week), c.week) << c.date;
        EXPECT_EQ(d.part(DatePart::weekday), c.weekday) << c.date;
        EXPECT_EQ(d.part(DatePart::hour), c.hour) << c.date;
        EXPECT_EQ(d.part(DatePart::minute), c.minute) << c.date;
        EXPECT_EQ(d.part(DatePart::second), c.second) << c.date;
        int y, mo, dd, h, mi, s;
        d.split(y, mo, dd, h, mi, s);
        EXPECT_EQ(Date(y, mo, dd, h, mi, s), d) << c.date;
    }
    EXPECT_TRUE(D("20040229000000").isMidnight());
    EXPECT_FALSE(D("20040229000001").isMidnight());
}

TEST(DateTest, PeriodBoundaries) {
    struct Case {
        const char* date;
        // A pointer to member lets a row name the method it tests; the loop below calls it on the
        // row's date with the .* operator.
        Date (Date::*boundary)() const;
        const char* expected;
    };
    const Case cases[] = {
        {"20040229173542", &Date::begOfMinute, "20040229173500"},
        {"20040229173542", &Date::endOfMinute, "20040229173559"},
        {"20040229173542", &Date::begOfHour, "20040229170000"},
        {"20040229173542", &Date::endOfHour, "20040229175959"},
        {"20040229173542", &Date::begOfDay, "20040229000000"},
        {"20040229173542", &Date::endOfDay, "20040229235959"},
        {"20040229173542", &Date::begOfWeek, "20040223000000"},  // Sunday → its Monday
        {"20040229173542", &Date::endOfWeek, "20040229235959"},
        {"20040301000000", &Date::begOfWeek, "20040301000000"},  // Monday stays
        {"20040301000000", &Date::endOfWeek, "20040307235959"},
        {"20041230120000", &Date::endOfWeek, "20050102235959"},  // a week across the year's end
        {"20050101120000", &Date::begOfWeek, "20041227000000"},
        {"20040215000000", &Date::begOfMonth, "20040201000000"},
        {"20040215000000", &Date::endOfMonth, "20040229235959"},
        {"20030215000000", &Date::endOfMonth, "20030228235959"},
        {"20041130000000", &Date::endOfMonth, "20041130235959"},
        {"20040815000000", &Date::begOfQuart, "20040701000000"},
        {"20040815000000", &Date::endOfQuart, "20040930235959"},
        {"20041231235959", &Date::begOfQuart, "20041001000000"},
        {"20040101000000", &Date::endOfQuart, "20040331235959"},
        {"20040815000000", &Date::begOfYear, "20040101000000"},
        {"20040815000000", &Date::endOfYear, "20041231235959"},
        {"00010101000000", &Date::begOfWeek, "00010101000000"},
        {"99991231235959", &Date::endOfYear, "99991231235959"},
    };
    for (const Case& c : cases) EXPECT_EQ((D(c.date).*c.boundary)().toAscii(), c.expected) << c.date;
    // The fraction of a second goes with the beginning, and the end is a whole second.
    Date withFraction = D("20040229173542") + DateSpan(1234);
    EXPECT_EQ(withFraction.begOfMinute(), D("20040229173500"));
    // The end of a period is its last whole second, not its last tick. A moment such as 23:59:59.5
    // therefore compares greater than endOfDay() of its own day.
    EXPECT_EQ(withFraction.endOfDay().fractionTicks(), 0);
}

TEST(DateTest, MonthArithmeticKeepsTheDayOrTakesTheLastOne) {
    struct Case {
        const char* date;
        int months;
        const char* expected;
    };
    // The day is cut to the length of the target month: 31 January plus one month is 29 February
    // in 2004 and 28 February in 2003. The largest count that fits from the first month is 9998 *
    // 12 + 11 = 119987, which ends in December 9999.
    const Case cases[] = {
        {"20040229120000", 12, "20050228120000"},     {"20040229120000", 48, "20080229120000"},
        {"20040131000000", 1, "20040229000000"},      {"20030131000000", 1, "20030228000000"},
        {"20040131000000", 3, "20040430000000"},      {"20040331000000", -1, "20040229000000"},
        {"20040115000000", -13, "20021215000000"},    {"20041231235959", 1, "20050131235959"},
        {"20040830000000", 6, "20050228000000"},      {"20040101000000", 0, "20040101000000"},
        {"00010101000000", 119987, "99991201000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(D(c.date).addMonths(c.months).toAscii(), c.expected) << c.date;
    EXPECT_THROW(D("99991201000000").addMonths(1), core::Exception);
    EXPECT_THROW(D("00010101000000").addMonths(-1), core::Exception);
    // A count this large must end in the same exception as a single month too many, and not in a
    // wrapped year that looks valid.
    EXPECT_THROW(D("20040101000000").addMonths(2000000000), core::Exception);
}

TEST(DateTest, SpansAddAndStayInRange) {
    struct Case {
        const char* date;
        DateSpan span;
        const char* expected;
    };
    const Case cases[] = {
        {"20041231235959", DateSpan::seconds(1), "20050101000000"},
        {"20040228235900", DateSpan::minutes(1), "20040229000000"},
        {"20040229230000", DateSpan::hours(1), "20040301000000"},
        {"20040229000000", DateSpan::days(1), "20040301000000"},
        {"20041229000000", DateSpan::days(7), "20050105000000"},
        {"20050101000000", -DateSpan::seconds(1), "20041231235959"},
        {"00010101000000", DateSpan(0), "00010101000000"},
    };
    for (const Case& c : cases) EXPECT_EQ((D(c.date) + c.span).toAscii(), c.expected) << c.date;
    EXPECT_EQ(D("20050101000000") - D("20041231000000"), DateSpan::days(1));
    EXPECT_EQ(D("20041231000000") - D("20050101000000"), -DateSpan::days(1));
    // The epoch is tick 0 and maxDate the last tick, so one tick beyond either end throws.
    // Arithmetic does not fall back to the empty date the way the constructors do.
    EXPECT_THROW(Date() - DateSpan(1), core::Exception);
    EXPECT_THROW(Date::maxDate() + DateSpan(1), core::Exception);
    EXPECT_THROW(Date::fromTicks(Date::maxDate().ticks() + 1), core::Exception);
    // A day has 86400 * 10000 = 864000000 ticks, so this product does not fit into 64 bits. The
    // span throws where a plain multiplication would overflow.
    EXPECT_THROW(DateSpan::days(INT64_MAX / 1000), core::Exception);
    EXPECT_EQ(Date::maxDate().toAscii(), "99991231235959");
    EXPECT_EQ(Date::maxDate().fractionTicks(), 9999);
}

TEST(DateTest, OrderIsTheOrderOfTheCount) {
    Date a = D("20040229120000"), b = D("20040229120001"), c = D("21000101000000");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(Date(), a);
    // The text sorts like the dates because its fields have fixed widths and run from the year
    // down to the second.
    EXPECT_LT(a.toAscii(), b.toAscii());
    // Uses c, almost a century later, and not b: a and b are 10000 ticks apart, a step that may
    // change the low word alone.
    EXPECT_GT(c.highWord(), a.highWord());
}

TEST(DateTest, CurrentDateIsARealDate) {
    Date now = Date::getCurrentDate();
    EXPECT_FALSE(now.isEmpty());
    EXPECT_GE(now.year(), 2024);
    // The current time may carry a fraction of a second, which its text drops. The right side is
    // built from whole parts for that reason; comparing with now itself would fail for most clock
    // readings.
    EXPECT_EQ(Date::fromAscii(now.toAscii()), now.begOfMinute() + DateSpan::seconds(now.second()));
}

}  // namespace
