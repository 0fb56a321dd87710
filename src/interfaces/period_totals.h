// IPeriodTotals: the component that turns a balance record set and a movement record set into
// balances and turnovers by period, with its class id, period codes, run modes and value flags.
#pragma once

#include <cstdint>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/unknown.h"

namespace korvane {

inline constexpr core::GUID CLSID_PeriodTotals = core::make_guid("{20DE730C-1D00-43DF-9DF5-3FC907540144}");

// The periods of `calculate`. Record and Recorder keep their end key as given; Day to Year round
// it to the start of its period; any other code has one key column and no rounding.
enum PeriodCode : int32_t {
    period_record = 1,
    period_recorder = 2,
    period_day = 3,
    period_week = 4,
    period_ten_days = 5,
    period_month = 6,
    period_quarter = 7,
    period_half_year = 8,
    period_year = 9,
};

// Run modes: rows only for periods with movements, or also the rows at the interval's start and
// end and for dimension combinations without movements. Any other mode writes no rows.
enum PeriodRunMode : int32_t {
    run_actions = 0,
    run_actions_and_period_boundaries = 1,
};

// The thirteen values, by their byte in the flag array.
enum PeriodValue : int32_t {
    value_opening = 0,
    value_opening_first_side = 1,
    value_opening_second_side = 2,
    value_opening_positive = 3,
    value_opening_negative = 4,
    value_net_turnover = 5,
    value_increase = 6,
    value_decrease = 7,
    value_closing = 8,
    value_closing_first_side = 9,
    value_closing_second_side = 10,
    value_closing_positive = 11,
    value_closing_negative = 12,
};
inline constexpr int32_t period_value_count = 13;

class IPeriodTotals : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{515F2B02-FBF9-4F40-A96D-E15E7C510C62}");

    // Both sources ascend by their dimension columns under the typed value order, the movement
    // source within one combination by period key. `valueFlags` holds 13 bytes, one per value.
    // Gives the reader of a new record set holding the rows written.
    virtual core::InterfacePtr<IRecordReader> calculate(IRecordReader* balanceSource, IRecordReader* movementSource,
                                                        const core::Date& startDate, const TableRecordRef& startRef,
                                                        const core::Date& endDate, const TableRecordRef& endRef,
                                                        int32_t periodCode, int32_t runMode, uint32_t dimensionCount,
                                                        uint32_t resourceCount, const uint8_t* valueFlags,
                                                        bool withKindColumn, bool withChangeColumn) = 0;  // slot 3
};

}  // namespace korvane
