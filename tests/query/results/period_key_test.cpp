// The period key: its order, the key columns of each period code and the rounding of an end key
// to the start of its period.
#include "query/results/period_key.h"

#include <gtest/gtest.h>

#include "interfaces/period_totals.h"
#include "query/results/record_rows.h"

namespace korvane::query {
namespace {

using korvane::testing::record_ref;

// Without a reference and number this gives the first key of its date, since an empty reference
// sorts before other tables and the number is then 0.
PeriodKey key_of(const core::Date& date, const TableRecordRef& ref = {}, int number = 0) {
    return PeriodKey{date, ref, core::Numeric(number)};
}

// The interval's boundary keys depend on this: a key given just a date must have an empty
// reference and a zero number. The table number is checked apart from isEmpty(), because it takes
// part in the order on its own.
TEST(PeriodKeyTest, NewKeyIsAllZero) {
    const PeriodKey key;
    EXPECT_TRUE(key.date.isEmpty());
    EXPECT_EQ(key.ref.tableNumber, 0u);
    EXPECT_TRUE(key.ref.isEmpty());
    EXPECT_TRUE(key.number.isZero());
}

TEST(PeriodKeyTest, KeysOrderByDateThenReferenceThenNumber) {
    struct Case {
        const char* what;
        PeriodKey a;
        PeriodKey b;
        int expected;
    };
    const core::Date d1(2003, 1, 1);
    const core::Date d2(2003, 1, 2);
    // The later parts of a key are set against the expected answer, to show that an earlier part
    // decides. In "date first" the first key has the greater reference and number, yet its earlier
    // date gives -1. In "then reference" 5:2 follows 5:1 although its number is 1 against 9.
    // Numbers compare as decimals, so 2 comes before 10.
    const Case cases[] = {
        {"equal", key_of(d1, record_ref(5, 1), 3), key_of(d1, record_ref(5, 1), 3), 0},
        {"date first", key_of(d1, record_ref(9, 9), 9), key_of(d2, record_ref(1, 1), 1), -1},
        {"then reference", key_of(d1, record_ref(5, 2), 1), key_of(d1, record_ref(5, 1), 9), 1},
        {"table number 0 first", key_of(d1, {}, 5), key_of(d1, record_ref(1, 0), 0), -1},
        {"then number", key_of(d1, record_ref(5, 1), 2), key_of(d1, record_ref(5, 1), 10), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compare_period_keys(c.a, c.b), c.expected);
        // Swapping the arguments must negate the result, which also pins the results to exactly
        // -1, 0 and 1.
        EXPECT_EQ(compare_period_keys(c.b, c.a), -c.expected);
    }
}

TEST(PeriodKeyTest, KeyColumnsOfThePeriodCodes) {
    // Record keys take three columns (date, reference, number), Recorder keys two (date,
    // reference). The remaining codes, including 0, 10 and -1, which name no period, fall back to
    // the date alone.
    const std::pair<int32_t, uint32_t> cases[] = {
        {period_record, 3},
        {period_recorder, 2},
        {period_day, 1},
        {period_month, 1},
        {period_year, 1},
        {0, 1},
        {10, 1},
        {-1, 1},
    };
    for (const auto& [code, columns] : cases) EXPECT_EQ(key_column_count(code), columns) << code;
}

TEST(PeriodKeyTest, EndKeysRoundToTheStartOfTheirPeriod) {
    struct Case {
        int32_t code;
        core::Date date;
        core::Date expected;
    };
    // 17 May 2003 is a Saturday, so its week starts on Monday the 12th. Ten-day periods start on
    // the 1st, 11th and 21st, and the third runs to the end of the month: both 31 May and 29
    // February go back to the 21st. Times late on a last day check that the day still belongs to
    // the closing period.
    const Case cases[] = {
        {period_day, core::Date(2003, 5, 17, 13, 45, 10), core::Date(2003, 5, 17)},
        {period_week, core::Date(2003, 5, 17, 13, 45, 10), core::Date(2003, 5, 12)},
        {period_ten_days, core::Date(2003, 5, 1), core::Date(2003, 5, 1)},
        {period_ten_days, core::Date(2003, 5, 10, 23, 59, 59), core::Date(2003, 5, 1)},
        {period_ten_days, core::Date(2003, 5, 11), core::Date(2003, 5, 11)},
        {period_ten_days, core::Date(2003, 5, 20, 12, 0, 0), core::Date(2003, 5, 11)},
        {period_ten_days, core::Date(2003, 5, 21), core::Date(2003, 5, 21)},
        {period_ten_days, core::Date(2003, 5, 31, 8, 0, 0), core::Date(2003, 5, 21)},
        {period_ten_days, core::Date(2004, 2, 29), core::Date(2004, 2, 21)},
        {period_month, core::Date(2003, 5, 31, 8, 0, 0), core::Date(2003, 5, 1)},
        {period_quarter, core::Date(2003, 6, 30), core::Date(2003, 4, 1)},
        {period_half_year, core::Date(2003, 6, 30, 23, 59, 59), core::Date(2003, 1, 1)},
        {period_half_year, core::Date(2003, 7, 1, 0, 0, 1), core::Date(2003, 7, 1)},
        {period_half_year, core::Date(2003, 12, 31), core::Date(2003, 7, 1)},
        {period_year, core::Date(2003, 12, 31, 23, 59, 59), core::Date(2003, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.date.toAscii());
        // The reference and the number start out filled, so that a rounding which changed the date
        // alone would be noticed.
        const PeriodKey rounded = round_to_period_start(key_of(c.date, record_ref(5, 1), 7), c.code);
        EXPECT_EQ(rounded.date.ticks(), c.expected.ticks());
        // The reference (all 20 bytes) and the number are cleared.
        EXPECT_EQ(rounded.ref, TableRecordRef());
        EXPECT_TRUE(rounded.number.isZero());
    }
}

TEST(PeriodKeyTest, RecordRecorderAndUnknownCodesKeepTheKey) {
    const PeriodKey key = key_of(core::Date(2003, 5, 17, 13, 45, 10), record_ref(5, 1), 7);
    // The casts give the four elements one type, which a braced list in a range-based for needs
    // for its deduction.
    for (int32_t code : {int32_t{period_record}, int32_t{period_recorder}, 0, 10}) {
        SCOPED_TRACE(code);
        const PeriodKey same = round_to_period_start(key, code);
        EXPECT_EQ(same.date.ticks(), key.date.ticks());
        EXPECT_EQ(same.ref, key.ref);
        EXPECT_EQ(same.number, key.number);
    }
}

TEST(PeriodKeyTest, PeriodCodesAndRunModesHaveTheirNames) {
    const struct {
        const core::TermPair* name;
        const char16_t* english;
        const char16_t* russian;
    } cases[] = {
        {period_code_name(period_record), u"Record", u"Запись"},
        {period_code_name(period_recorder), u"Recorder", u"Регистратор"},
        {period_code_name(period_ten_days), u"TenDays", u"Декада"},
        {period_code_name(period_half_year), u"HalfYear", u"Полугодие"},
        {period_code_name(period_year), u"Year", u"Год"},
        {run_mode_name(run_actions), u"Actions", u"Движения"},
        {run_mode_name(run_actions_and_period_boundaries), u"ActionsAndPeriodBoundaries", u"ДвиженияИГраницыПериода"},
    };
    for (const auto& c : cases) {
        // A fatal check, because the next lines dereference the name. Index 0 selects the English
        // term and index 1 the Russian one.
        ASSERT_NE(c.name, nullptr);
        EXPECT_EQ(core::wstring(core::term_string(*c.name, 0)), c.english);
        EXPECT_EQ(core::wstring(core::term_string(*c.name, 1)), c.russian);
    }
    // Values without a name give a null pointer, so a caller has to test the result before using
    // it.
    EXPECT_EQ(period_code_name(0), nullptr);
    EXPECT_EQ(period_code_name(10), nullptr);
    EXPECT_EQ(run_mode_name(2), nullptr);
    EXPECT_EQ(run_mode_name(-1), nullptr);
}

}  // namespace
}  // namespace korvane::query
