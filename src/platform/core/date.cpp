// core::Date: calendar arithmetic on a day count from 0001-01-01 (proleptic Gregorian, where day 0 is
// a Monday) and the 14-character text form.
#include "platform/core/date.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/core/exception.h"

namespace core {

namespace {

// Converts between calendar fields and one tick count. days_from_civil and civil_from_days
// translate whole days, and the time of day is the remainder of the count by ticks_per_day.
// Getters split the count; the month, quarter and year bounds and addMonths also change the fields
// and rebuild the count through fromDays, which checks the range. Invalid fields given to a
// constructor leave the count at 0, whereas arithmetic that leaves the calendar ends in
// raise_range.
constexpr int64_t days_in_calendar = 3652059;  // 0001-01-01 .. 9999-12-31
// About 3.2e15, far below 2^63, so casting a valid count to int64_t, as operator+= does, loses
// nothing.
constexpr uint64_t max_ticks = days_in_calendar * Date::ticks_per_day - 1;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// Days from 0001-01-01 to the given date, which must be valid. The year is counted from March so
// that the leap day falls at the end of it.
int64_t days_from_civil(int year, int month, int day) {
    // January and February count as months of the year before: for 0001-01-01 y is 0.
    int64_t y = year - (month <= 2 ? 1 : 0);
    int64_t era = y / 400;  // y >= 0 for every valid date
    int64_t yoe = y - era * 400;
    // Months are numbered from March (0) to February (11), and (153 * m + 2) / 5 is the number of
    // days before month m: 31 for April (m = 1), 61 for May (m = 2). For 0001-01-01, m is 10 and
    // doy 306, which the final -306 brings to day 0.
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // 0000-03-01 is day -306
}

struct Civil {
    int year, month, day;
};

// The inverse of days_from_civil, through the same March-based years and 400-year eras of 146097
// days.
Civil civil_from_days(int64_t days) {
    int64_t z = days + 306;
    assert(z >= 0);
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out so that dividing by 365 gives the year of the era. The last term
    // matters only on the era's last day, 29 February: doe 146096 becomes 145999 and year 399,
    // where 146000 would give 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: doy 31 gives mp 1 and day 31 - 31 + 1, so 1 April.
    int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool valid_date(int year, int month, int day) {
    // The month is tested before days_in_month is called, because that function indexes its table
    // with month - 1 unchecked.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

[[noreturn]] void raise_range() { throw Exception(u"date out of the range 0001-01-01 to 9999-12-31"); }

}  // namespace

DateSpan DateSpan::times(int64_t n, int64_t unit) {
    int64_t ticks;
    // Signed overflow is undefined, so the product is checked: days(n) raises once n passes about
    // 10.6 billion in either direction.
    if (__builtin_mul_overflow(n, unit, &ticks)) raise_range();
    return DateSpan(ticks);
}

Date::Date(int year, int month, int day) {
    if (valid_date(year, month, day)) ticks_ = static_cast<uint64_t>(days_from_civil(year, month, day)) * ticks_per_day;
}

Date::Date(int year, int month, int day, int hour, int minute, int second) {
    if (!valid_date(year, month, day)) return;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return;
    uint64_t seconds = static_cast<uint64_t>(hour * 3600 + minute * 60 + second);
    ticks_ = static_cast<uint64_t>(days_from_civil(year, month, day)) * ticks_per_day + seconds * ticks_per_second;
}

Date Date::fromTicks(uint64_t ticks) {
    if (ticks > max_ticks) raise_range();
    // The second argument has no value of its own; it only selects the private constructor that
    // takes a raw count.
    return Date(ticks, 0);
}

Date Date::maxDate() { return Date(max_ticks, 0); }

Date Date::fromDays(int64_t days, uint64_t timeOfDay) {
    assert(timeOfDay < ticks_per_day);
    if (days < 0 || days >= days_in_calendar) raise_range();
    return Date(static_cast<uint64_t>(days) * ticks_per_day + timeOfDay, 0);
}

Date Date::getCurrentDate() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
    // Microseconds to ticks of 100 microseconds: 123456 becomes 1234.
    auto fraction = std::chrono::duration_cast<std::chrono::microseconds>(sinceSecond).count() / 100;
    Date d(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second counts as :59
    // to_time_t may round instead of cutting, so the remainder can be negative; such a fraction is
    // dropped rather than added to the wrong second.
    if (fraction > 0 && fraction < static_cast<int64_t>(ticks_per_second)) d.ticks_ += static_cast<uint64_t>(fraction);
    return d;
}

std::string Date::toAscii() const {
    int y, mo, d, h, mi, s;
    split(y, mo, d, h, mi, s);
    char buf[text_length + 1];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
    return std::string(buf, text_length);
}

wstring Date::toString() const { return ascii_to_wide(toAscii()); }

template <class Char>
Date Date::parse(std::basic_string_view<Char> text) {
    bool digits = text.size() == text_length;
    // Settles length and digits for the whole text first, so that field() can index and subtract
    // '0' without checks of its own.
    for (size_t i = 0; digits && i < text.size(); ++i) digits = text[i] >= '0' && text[i] <= '9';
    if (!digits) {
        wstring shown;
        for (size_t i = 0; i < text.size() && i < 40; ++i) shown.push_back(static_cast<char16_t>(text[i]));
        throw Exception(u"not a date in the form YYYYMMDDhhmmss: \"" + shown + u"\"");
    }
    auto field = [&](size_t at, size_t count) {
        int v = 0;
        for (size_t i = at; i < at + count; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    return Date(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
}

Date Date::fromString(wstring_view text) { return parse(text); }
Date Date::fromAscii(std::string_view text) { return parse(text); }

void Date::split(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
    Civil c = civil_from_days(days());
    year = c.year;
    month = c.month;
    day = c.day;
    uint64_t secs = timeOfDay() / ticks_per_second;
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
}

int Date::year() const { return civil_from_days(days()).year; }
int Date::month() const { return civil_from_days(days()).month; }
int Date::day() const { return civil_from_days(days()).day; }
int Date::hour() const { return static_cast<int>(timeOfDay() / DateSpan::ticks_per_hour); }
int Date::minute() const { return static_cast<int>(timeOfDay() / DateSpan::ticks_per_minute % 60); }
int Date::second() const { return static_cast<int>(timeOfDay() / ticks_per_second % 60); }
int Date::dayOfWeek() const { return static_cast<int>(days() % 7) + 1; }
int Date::dayOfYear() const { return static_cast<int>(days() - days_from_civil(year(), 1, 1)) + 1; }

int Date::part(DatePart p) const {
    switch (p) {
        case DatePart::year: return year();
        case DatePart::quarter: return (month() - 1) / 3 + 1;
        case DatePart::month: return month();
        case DatePart::day_of_year: return dayOfYear();
        case DatePart::day: return day();
        case DatePart::week: {
            int64_t jan1 = days_from_civil(year(), 1, 1);
            // Days of week 1 that belong to the year before. When 1 January is a Sunday this is 6,
            // so week 1 is that single day and 2 January gives (1 + 6) / 7 + 1 = 2.
            int jan1Weekday = static_cast<int>(jan1 % 7);  // 0 Monday
            return static_cast<int>((days() - jan1 + jan1Weekday) / 7) + 1;
        }
        case DatePart::weekday: return dayOfWeek();
        case DatePart::hour: return hour();
        case DatePart::minute: return minute();
        case DatePart::second: return second();
    }
    assert(false && "unknown date part");
    return 0;
}

Date Date::begOfMinute() const { return Date(ticks_ - ticks_ % DateSpan::ticks_per_minute, 0); }
Date Date::begOfHour() const { return Date(ticks_ - ticks_ % DateSpan::ticks_per_hour, 0); }
Date Date::begOfDay() const { return Date(ticks_ - timeOfDay(), 0); }
Date Date::begOfWeek() const { return fromDays(days() - days() % 7, 0); }

Date Date::begOfMonth() const {
    Civil c = civil_from_days(days());
    return fromDays(days_from_civil(c.year, c.month, 1), 0);
}

Date Date::begOfQuart() const {
    Civil c = civil_from_days(days());
    // Rounds down to the quarter's first month: August gives 7 / 3 * 3 + 1 = 7.
    return fromDays(days_from_civil(c.year, (c.month - 1) / 3 * 3 + 1, 1), 0);
}

Date Date::begOfYear() const { return fromDays(days_from_civil(year(), 1, 1), 0); }

namespace {
constexpr uint64_t last_second = Date::ticks_per_second;  // an end is the start of its last second
}

Date Date::endOfMinute() const { return Date(begOfMinute().ticks_ + 59 * last_second, 0); }
Date Date::endOfHour() const { return Date(begOfHour().ticks_ + 3599 * last_second, 0); }
// A moment inside the last second, such as 23:59:59.5, compares greater than this end.
Date Date::endOfDay() const { return Date(begOfDay().ticks_ + ticks_per_day - last_second, 0); }
// Can raise near the end of the calendar: 9999-12-31 is a Friday, and its Sunday would be day
// 3652060, past the last day 3652058.
Date Date::endOfWeek() const { return fromDays(begOfWeek().days() + 6, ticks_per_day - last_second); }

Date Date::endOfMonth() const {
    Civil c = civil_from_days(days());
    return fromDays(days_from_civil(c.year, c.month, days_in_month(c.year, c.month)), ticks_per_day - last_second);
}

Date Date::endOfQuart() const {
    Civil c = civil_from_days(days());
    int lastMonth = (c.month - 1) / 3 * 3 + 3;
    return fromDays(days_from_civil(c.year, lastMonth, days_in_month(c.year, lastMonth)), ticks_per_day - last_second);
}

Date Date::endOfYear() const { return fromDays(days_from_civil(year(), 12, 31), ticks_per_day - last_second); }

Date Date::addMonths(int months) const {
    Civil c = civil_from_days(days());
    // Months counted from year 0, in 64 bits so that a large argument cannot overflow. 2004-02 is
    // 24049; 12 months later is 24061, which splits into 2005 and month 2. The bounds 12 and
    // 119999 are January of year 1 and December 9999, so the division below never sees a negative
    // number.
    int64_t index = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
    if (index < 12 || index > 9999 * 12 + 11) raise_range();
    int year = static_cast<int>(index / 12);
    int month = static_cast<int>(index % 12) + 1;
    // The original day is not remembered: 31 January plus one month twice ends on 28 or 29 March,
    // plus two months at once on 31 March.
    int day = c.day <= days_in_month(year, month) ? c.day : days_in_month(year, month);
    return fromDays(days_from_civil(year, month, day), timeOfDay());
}

Date& Date::operator+=(DateSpan span) {
    int64_t ticks;
    // Works on a copy, so a span that leaves the calendar raises with the date unchanged.
    // Subtraction arrives here too, as a negated span.
    if (__builtin_add_overflow(static_cast<int64_t>(ticks_), span.ticks(), &ticks) || ticks < 0 ||
        static_cast<uint64_t>(ticks) > max_ticks)
        raise_range();
    ticks_ = static_cast<uint64_t>(ticks);
    return *this;
}

}  // namespace core
