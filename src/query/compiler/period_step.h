// Moving dates by the periods of BY ... PERIODS and BEGINOFPERIOD: the start of the period that
// holds a date, and the step to the start of the next period up to an end date.
#pragma once

#include <cstdint>

#include "platform/core/date.h"

namespace korvane::query {

// Period codes: 1 second, 2 minute, 3 hour, 4 day, 5 week (from Monday), 6 month, 7 quarter,
// 8 year, 9 ten days, 10 half-year. Any other code leaves the date unchanged.
core::Date period_begin(const core::Date& date, int32_t period);

struct PeriodStepper {
    int32_t period = 0;
    core::Date end;  // empty: no end

    // Moves the date on by one period (ten days to day 11, 21 or the 1st of the next month);
    // false, with the date kept, when that passes the end date.
    bool next(core::Date& date) const;
};

}  // namespace korvane::query
