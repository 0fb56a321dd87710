// core::DateSpan: a signed length of time in the units of core::Date (1/10000 of a second).
#pragma once

#include <compare>
#include <cstdint>

namespace core {

class DateSpan {
public:
    static constexpr int64_t ticks_per_second = 10000;
    static constexpr int64_t ticks_per_minute = 60 * ticks_per_second;
    static constexpr int64_t ticks_per_hour = 60 * ticks_per_minute;
    static constexpr int64_t ticks_per_day = 24 * ticks_per_hour;

    constexpr DateSpan() = default;
    constexpr explicit DateSpan(int64_t ticks) : ticks_(ticks) {}

    // Counts so large that the span would not fit 64 bits raise core::Exception.
    static DateSpan seconds(int64_t n) { return times(n, ticks_per_second); }
    static DateSpan minutes(int64_t n) { return times(n, ticks_per_minute); }
    static DateSpan hours(int64_t n) { return times(n, ticks_per_hour); }
    static DateSpan days(int64_t n) { return times(n, ticks_per_day); }

    constexpr int64_t ticks() const { return ticks_; }
    constexpr int64_t wholeSeconds() const { return ticks_ / ticks_per_second; }  // cut toward zero

    constexpr DateSpan operator-() const { return DateSpan(-ticks_); }
    friend constexpr DateSpan operator+(DateSpan a, DateSpan b) { return DateSpan(a.ticks_ + b.ticks_); }
    friend constexpr DateSpan operator-(DateSpan a, DateSpan b) { return DateSpan(a.ticks_ - b.ticks_); }
    friend constexpr bool operator==(DateSpan a, DateSpan b) = default;
    friend constexpr auto operator<=>(DateSpan a, DateSpan b) = default;

private:
    static DateSpan times(int64_t n, int64_t unit);

    int64_t ticks_ = 0;
};

}  // namespace core
