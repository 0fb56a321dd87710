// core::Date: the platform's date and time, counted in 1/10000 s from 0001-01-01 00:00:00.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/date_span.h"
#include "platform/core/wstring.h"

namespace core {

// The parts a date can be asked for, as in the engine's DATEPART.
enum class DatePart {
    year,
    quarter,      // 1..4
    month,        // 1..12
    day_of_year,  // 1..366
    day,          // 1..31
    week,         // 1..54: week 1 holds 1 January, weeks begin on Monday
    weekday,      // 1 Monday .. 7 Sunday
    hour,
    minute,
    second,
};

// A moment in the proleptic Gregorian calendar, years 1 to 9999, without a time zone.
//
// The count 0 is 0001-01-01 00:00:00 and is also the empty date. Construction from calendar parts
// that name no real moment (30 February, month 13, hour 24, year 0 or 10000) gives the empty date,
// which parsers rely on. Arithmetic that leaves the years 1..9999 raises core::Exception.
//
// The stable forms for storage are the 14-character text YYYYMMDDhhmmss (whole seconds) and the
// 64-bit count, also as two 32-bit words, low word first; both order as the dates do.
class Date {
public:
    static constexpr uint64_t ticks_per_second = DateSpan::ticks_per_second;
    static constexpr uint64_t ticks_per_day = DateSpan::ticks_per_day;
    static constexpr int text_length = 14;

    constexpr Date() = default;
    Date(int year, int month, int day);
    Date(int year, int month, int day, int hour, int minute, int second);

    // From the raw count; a count past 9999-12-31 23:59:59.9999 raises core::Exception.
    static Date fromTicks(uint64_t ticks);
    static Date fromWords(uint32_t low, uint32_t high) { return fromTicks((static_cast<uint64_t>(high) << 32) | low); }
    static Date maxDate();         // 9999-12-31 23:59:59.9999
    static Date getCurrentDate();  // local time of the computer

    uint64_t ticks() const { return ticks_; }
    uint32_t lowWord() const { return static_cast<uint32_t>(ticks_); }
    uint32_t highWord() const { return static_cast<uint32_t>(ticks_ >> 32); }
    bool isEmpty() const { return ticks_ == 0; }

    // Exactly 14 digits YYYYMMDDhhmmss; the fraction of the second is not written. Reading text that
    // is not 14 ASCII digits raises core::Exception; digits that name no real moment give the empty
    // date ("00000000000000" included).
    wstring toString() const;
    std::string toAscii() const;
    static Date fromString(wstring_view text);
    static Date fromAscii(std::string_view text);

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int fractionTicks() const { return static_cast<int>(ticks_ % ticks_per_second); }
    int dayOfWeek() const;  // 1 Monday .. 7 Sunday
    int dayOfYear() const;
    int part(DatePart p) const;
    void split(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    bool isMidnight() const { return ticks_ % ticks_per_day == 0; }

    // Beginnings are the first moment of the period; ends are its last whole second (xx:59:59).
    Date begOfMinute() const;
    Date begOfHour() const;
    Date begOfDay() const;
    Date begOfWeek() const;  // Monday
    Date begOfMonth() const;
    Date begOfQuart() const;
    Date begOfYear() const;
    Date endOfMinute() const;
    Date endOfHour() const;
    Date endOfDay() const;
    Date endOfWeek() const;  // Sunday 23:59:59
    Date endOfMonth() const;
    Date endOfQuart() const;
    Date endOfYear() const;

    // Months later (or earlier when negative), with the day kept where the month has it and the
    // month's last day otherwise: 2004-02-29 + 12 months = 2005-02-28. The time of day is kept.
    Date addMonths(int months) const;

    Date& operator+=(DateSpan span);
    Date& operator-=(DateSpan span) { return *this += -span; }
    friend Date operator+(Date d, DateSpan span) { return d += span; }
    friend Date operator-(Date d, DateSpan span) { return d -= span; }
    friend DateSpan operator-(Date a, Date b) {
        return DateSpan(static_cast<int64_t>(a.ticks_) - static_cast<int64_t>(b.ticks_));
    }
    friend bool operator==(Date a, Date b) = default;
    friend auto operator<=>(Date a, Date b) = default;

private:
    explicit constexpr Date(uint64_t ticks, int) : ticks_(ticks) {}
    static Date fromDays(int64_t days, uint64_t timeOfDay);
    int64_t days() const { return static_cast<int64_t>(ticks_ / ticks_per_day); }
    uint64_t timeOfDay() const { return ticks_ % ticks_per_day; }
    template <class Char>
    static Date parse(std::basic_string_view<Char> text);

    uint64_t ticks_ = 0;
};

}  // namespace core

template <>
struct std::hash<core::Date> {
    size_t operator()(const core::Date& d) const noexcept { return std::hash<uint64_t>()(d.ticks()); }
};
