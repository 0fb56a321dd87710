// The period key's order and the rounding table of the period codes.
#include "query/results/period_key.h"

#include "interfaces/period_totals.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

// Puts period keys in order, rounds them to the start of their period and looks up the names of
// codes. The order takes the date, then the reference, then the number, and a later part counts
// only when the earlier ones tie. The name lookups turn a code into a table index, so each table
// must keep the sequence of its codes.
int compare_period_keys(const PeriodKey& a, const PeriodKey& b) {
    if (date_less(a.date, b.date)) return -1;
    if (date_greater(a.date, b.date)) return 1;
    if (ref_less(a.ref, b.ref)) return -1;
    if (ref_greater(a.ref, b.ref)) return 1;
    const int numbers = core::Numeric::compare(a.number, b.number);
    // Folds the result to -1, 0 or 1: a comparison that gives 5 becomes 1 - 0 = 1.
    return (numbers > 0) - (numbers < 0);
}

uint32_t key_column_count(int32_t periodCode) {
    switch (periodCode) {
        case period_record: return 3;
        case period_recorder: return 2;
        default: return 1;
    }
}

namespace {

constexpr core::TermPair period_code_names[] = {
    {u"Record", u"Запись"},   {u"Recorder", u"Регистратор"}, {u"Day", u"День"},
    {u"Week", u"Неделя"},     {u"TenDays", u"Декада"},       {u"Month", u"Месяц"},
    {u"Quarter", u"Квартал"}, {u"HalfYear", u"Полугодие"},   {u"Year", u"Год"},
};

constexpr core::TermPair run_mode_names[] = {
    {u"Actions", u"Движения"},
    {u"ActionsAndPeriodBoundaries", u"ДвиженияИГраницыПериода"},
};

core::Date ten_days_start(const core::Date& date) {
    const int day = date.day();
    // 31 March goes to 21 March, so the last part of a month holds 8 to 11 days.
    return core::Date(date.year(), date.month(), day <= 10 ? 1 : (day <= 20 ? 11 : 21));
}

core::Date half_year_start(const core::Date& date) { return core::Date(date.year(), date.month() <= 6 ? 1 : 7, 1); }

}  // namespace

PeriodKey round_to_period_start(const PeriodKey& key, int32_t periodCode) {
    PeriodKey rounded;  // reference and number cleared
    switch (periodCode) {
        case period_day: rounded.date = key.date.begOfDay(); break;
        case period_week: rounded.date = key.date.begOfWeek(); break;
        case period_ten_days: rounded.date = ten_days_start(key.date); break;
        case period_month: rounded.date = key.date.begOfMonth(); break;
        case period_quarter: rounded.date = key.date.begOfQuart(); break;
        case period_half_year: rounded.date = half_year_start(key.date); break;
        case period_year: rounded.date = key.date.begOfYear(); break;
        // Record and Recorder end up here because their keys need the reference, and Record the
        // number too.
        default: return key;
    }
    return rounded;
}

const core::TermPair* period_code_name(int32_t periodCode) {
    // Keeps the index inside the table: code 9 gives index 8, the last of the nine names.
    if (periodCode < period_record || periodCode > period_year) return nullptr;
    return &period_code_names[periodCode - period_record];
}

const core::TermPair* run_mode_name(int32_t runMode) {
    if (runMode < run_actions || runMode > run_actions_and_period_boundaries) return nullptr;
    return &run_mode_names[runMode];
}

}  // namespace korvane::query
