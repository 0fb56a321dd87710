// PeriodKey: the key of one period of period totals (date, recorder reference, number), its order
// and the rounding of an end key to the start of its period.
#pragma once

#include <cstdint>

#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/term_string.h"

namespace korvane::query {

// A new key is all zero: the empty date, table number 0 with a zero id, number 0.
struct PeriodKey {
    core::Date date;
    TableRecordRef ref;
    core::Numeric number;
};

// By date (date order), then reference (reference order), then number: -1, 0 or 1.
int compare_period_keys(const PeriodKey& a, const PeriodKey& b);

// The key columns of a period code: 3 for Record (date, reference, number), 2 for Recorder
// (date, reference), 1 (the date) for every other code.
uint32_t key_column_count(int32_t periodCode);

// The key of the start of the period holding `key`: codes Day to Year round the date and clear
// the reference and the number; Record, Recorder and unknown codes keep the key as given.
PeriodKey round_to_period_start(const PeriodKey& key, int32_t periodCode);

// The names of the period codes 1 to 9 (`Record` / `Запись` … `Year` / `Год`) and of the run
// modes 0 and 1; null for any other code or mode.
const core::TermPair* period_code_name(int32_t periodCode);
const core::TermPair* run_mode_name(int32_t runMode);

}  // namespace korvane::query
