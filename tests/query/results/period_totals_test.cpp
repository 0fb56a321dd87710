// PeriodTotals::calculate over record sets written in the tests: the column layouts, the two run
// modes with their boundary rows, the thirteen values and the balance kinds, the key columns of
// the period codes, a second call on one object, and the arguments it refuses.
#include "query/results/period_totals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>

#include "platform/core/exception.h"
#include "query/results/record_rows.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

using Flags = std::vector<int>;

// Turns a list of value codes into the byte array that `calculate` takes: one byte per value,
// indexed by its code. The order of the list is lost and a repeated code changes nothing. Codes
// must be below period_value_count, as the index is not checked.
std::vector<uint8_t> flag_bytes(const Flags& selected) {
    std::vector<uint8_t> bytes(period_value_count, 0);
    for (int value : selected) bytes[static_cast<size_t>(value)] = 1;
    return bytes;
}

// One call of `calculate` and the rows it must write. The interval is 1 January to 15 March 2003
// unless a case says otherwise.
struct CalculateCase {
    // The cases use designated initializers, which must follow the order of declaration, so moving
    // a field here means reordering the cases that name it.
    const char* what;
    int32_t periodCode = period_month;
    int32_t runMode = run_actions;
    uint32_t dimensions = 1;
    uint32_t resources = 1;
    // This choice also shapes the movement source. With increase and decrease selected, a resource
    // has two turnover columns there; with neither selected, it has a single signed one.
    Flags flags = {value_opening, value_increase, value_decrease, value_closing};
    bool withKind = false;
    bool withChange = false;
    // Must agree with the other fields: dimensions plus resources, plus one when withKind is set.
    // The default 2 is one dimension and one resource.
    size_t balanceColumns = 2;
    std::vector<TestRow> balances = {};
    // Key columns of the period code, then the dimensions, the turnover columns, the change column
    // if withChange is set and the kind column if withKind is set. The default 4 is date, one
    // dimension, increase and decrease.
    size_t movementColumns = 4;
    std::vector<TestRow> movements = {};
    // One text per output row, cells parted by spaces: key columns, dimensions, the selected
    // values resource by resource, then the kind. A null cell reads N and an undefined one U.
    std::vector<std::string> expected = {};
    // Deliberately not the first day of a period: the end key becomes 1 March by months and 11
    // March by ten days, while codes that do not round keep the 15th.
    core::Date endDate = core::Date(2003, 3, 15);
    TableRecordRef endRef = {};
};

class PeriodTotalsTest : public ModuleClassesTest {
protected:
    // Writes the two sources of a case, calls `calculate` from 1 January 2003 with an empty start
    // reference, and returns the output as texts. An exception from the call passes through to the
    // test, which the overflow test relies on.
    std::vector<std::string> run(const CalculateCase& c) {
        auto balances = make_records(c.balanceColumns, c.balances);
        auto movements = make_records(c.movementColumns, c.movements);
        const std::vector<uint8_t> flags = flag_bytes(c.flags);
        auto output = totals_->calculate(balances.get(), movements.get(), core::Date(2003, 1, 1), TableRecordRef(),
                                         c.endDate, c.endRef, c.periodCode, c.runMode, c.dimensions, c.resources,
                                         flags.data(), c.withKind, c.withChange);
        // The check is not fatal, since a fatal one cannot stand in a function that returns a
        // value. The next line therefore leaves before a null output is read.
        EXPECT_TRUE(output);
        if (!output) return {};
        return row_texts(*output);
    }

    // One object serves every case of a test, so the loops also show that a call leaves nothing
    // behind for the next.
    core::InterfacePtr<IPeriodTotals> totals_ = core::make_object<PeriodTotals, IPeriodTotals>();
};

// In this mode the movement source decides which rows appear, and the balances merely supply
// opening values. Each closing value becomes the opening value of the next row of the same
// combination.
TEST_F(PeriodTotalsTest, RunModeActionsWritesThePeriodsWithMovements) {
    // In the first case A opens at 100, closes at 100 + 10 - 0 = 110, and February takes it from
    // 110 to 80. B has no balance row, so it starts from 0 and closes at 7 - 2 = 5; C has no
    // movements and gets no row. Where "b" meets "B", the output keeps the movement's spelling. In
    // the last case null matches null, so 5:2 with null opens at 20, whereas 5:2 with "x" is
    // another combination and opens at 0.
    const CalculateCase cases[] = {
        {.what = "a balance and movements, movements only, a balance only",
         .balances = {{str(u"A"), num("100")}, {str(u"C"), num("5")}},
         .movements = {{day(2003, 1, 1), str(u"A"), num("10"), num("0")},
                       {day(2003, 2, 1), str(u"A"), num("0"), num("30")},
                       {day(2003, 1, 1), str(u"B"), num("7"), num("2")}},
         .expected = {"20030101 A 100 10 0 110", "20030201 A 110 0 30 80", "20030101 B 0 7 2 5"}},
        {.what = "an empty movement source writes nothing",
         .balances = {{str(u"A"), num("100")}, {str(u"B"), num("5")}},
         .expected = {}},
        {.what = "dimensions compare without regard to case, balances skipped on the way",
         .balances = {{str(u"a"), num("1")}, {str(u"b"), num("2")}, {str(u"c"), num("3")}},
         .movements = {{day(2003, 1, 1), str(u"B"), num("1"), num("0")},
                       {day(2003, 1, 1), str(u"C"), num("1"), num("0")}},
         .expected = {"20030101 B 2 1 0 3", "20030101 C 3 1 0 4"}},
        {.what = "a period whose four values are zero writes no row",
         .movements = {{day(2003, 1, 1), str(u"A"), num("0"), num("0")},
                       {day(2003, 2, 1), str(u"A"), num("5"), num("0")},
                       {day(2003, 3, 1), str(u"A"), num("0"), num("5")},
                       {day(2003, 3, 5), str(u"A"), num("0"), num("0")}},
         .expected = {"20030201 A 0 5 0 5", "20030301 A 5 0 5 0"}},
        {.what = "without resources every emitted row is written",
         .resources = 0,
         .balanceColumns = 1,
         .balances = {{str(u"A")}},
         .movementColumns = 2,
         .movements = {{day(2003, 1, 1), str(u"A")}, {day(2003, 2, 1), str(u"B")}},
         .expected = {"20030101 A", "20030201 B"}},
        {.what = "without dimensions all movements are one combination",
         .dimensions = 0,
         .balanceColumns = 1,
         .balances = {{num("50")}},
         .movementColumns = 3,
         .movements = {{day(2003, 1, 1), num("1"), num("0")}, {day(2003, 2, 1), num("0"), num("2")}},
         .expected = {"20030101 50 1 0 51", "20030201 51 0 2 49"}},
        {.what = "two dimensions of several kinds",
         .dimensions = 2,
         .balanceColumns = 3,
         .balances = {{ref(5, 1), num("2"), num("10")}, {ref(5, 2), null_cell(), num("20")}},
         .movementColumns = 5,
         .movements = {{day(2003, 1, 1), ref(5, 1), num("2"), num("1"), num("0")},
                       {day(2003, 1, 1), ref(5, 2), null_cell(), num("1"), num("0")},
                       {day(2003, 1, 1), ref(5, 2), str(u"x"), num("1"), num("0")}},
         .expected = {"20030101 5:1 2 10 1 0 11", "20030101 5:2 N 20 1 0 21", "20030101 5:2 x 0 1 0 1"}},
    };
    for (const CalculateCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.expected);
    }
}

// A combination gets a start row when its first key lies after the start key, and an end row when
// its last key lies before the rounded end key. With resources present, a boundary row whose
// values are zero is dropped.
TEST_F(PeriodTotalsTest, RunModeBoundariesAddsTheIntervalsStartAndEnd) {
    // In the first case A moves in the start period, so it needs no start row, but its last key, 1
    // February, precedes 1 March and an end row repeats the balance 80. B opens at zero, so it has
    // an end row alone. C has no movements and gets both rows. The output runs combination by
    // combination, which is why A's March row precedes B's February row. In the second case the
    // last key equals the end key, so no end row follows.
    const CalculateCase cases[] = {
        {.what = "movements from the start key, a later start, a balance only",
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("100")}, {str(u"C"), num("5")}},
         .movements = {{day(2003, 1, 1), str(u"A"), num("10"), num("0")},
                       {day(2003, 2, 1), str(u"A"), num("0"), num("30")},
                       {day(2003, 2, 1), str(u"B"), num("7"), num("2")}},
         .expected = {"20030101 A 100 10 0 110", "20030201 A 110 0 30 80", "20030301 A 80 0 0 80", "20030201 B 0 7 2 5",
                      "20030301 B 5 0 0 5", "20030101 C 5 0 0 5", "20030301 C 5 0 0 5"}},
        {.what = "a start row with the opening balance, no end row after the end key's period",
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("100")}},
         .movements = {{day(2003, 2, 1), str(u"A"), num("10"), num("0")},
                       {day(2003, 3, 1), str(u"A"), num("0"), num("30")}},
         .expected = {"20030101 A 100 0 0 100", "20030201 A 100 10 0 110", "20030301 A 110 0 30 80"}},
        {.what = "boundary rows of zero balances are not written",
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("0")}, {str(u"B"), num("0")}},
         .movements = {{day(2003, 2, 1), str(u"B"), num("3"), num("3")}},
         .expected = {"20030201 B 0 3 3 0"}},
        {.what = "without resources the boundary rows are written",
         .runMode = run_actions_and_period_boundaries,
         .resources = 0,
         .balanceColumns = 1,
         .balances = {{str(u"A")}},
         .movementColumns = 2,
         .movements = {{day(2003, 2, 1), str(u"B")}},
         .expected = {"20030101 A", "20030301 A", "20030101 B", "20030201 B", "20030301 B"}},
        {.what = "codes 0 and 10 keep the end key as given",
         .periodCode = 0,
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("1")}},
         .expected = {"20030101 A 1 0 0 1", "20030315 A 1 0 0 1"}},
        {.what = "code 10 too",
         .periodCode = 10,
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("1")}},
         .expected = {"20030101 A 1 0 0 1", "20030315 A 1 0 0 1"}},
        {.what = "TenDays rounds the end key",
         .periodCode = period_ten_days,
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("1")}},
         .expected = {"20030101 A 1 0 0 1", "20030311 A 1 0 0 1"}},
        {.what = "another run mode writes nothing",
         .runMode = 2,
         .balances = {{str(u"A"), num("1")}},
         .movements = {{day(2003, 2, 1), str(u"A"), num("1"), num("0")}},
         .expected = {}},
    };
    for (const CalculateCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.expected);
    }
}

// The balance rolls by the change column when there is one, and otherwise by the turnover:
// increase minus decrease, or the single signed column.
TEST_F(PeriodTotalsTest, TurnoverAndChangeColumnsOfTheMovementSource) {
    // With two resources the first goes 1 + 10 = 11, then 11 - 3 = 8, and the second 2 - 4 = -2,
    // then -2 + 1 = -1; the three values of one resource stand together in the row. With a change
    // of 50 the net turnover is still 10 - 4 = 6, but the closing balance is 100 + 50 = 150. In
    // the third case the change gives 100 - 7 = 93, and the turnover of 10 has no effect on it.
    const CalculateCase cases[] = {
        {.what = "without increase and decrease one turnover column per resource",
         .resources = 2,
         .flags = {value_opening, value_net_turnover, value_closing},
         .balanceColumns = 3,
         .balances = {{str(u"A"), num("1"), num("2")}},
         .movementColumns = 4,
         .movements = {{day(2003, 1, 1), str(u"A"), num("10"), num("-4")},
                       {day(2003, 2, 1), str(u"A"), num("-3"), num("1")}},
         .expected = {"20030101 A 1 10 11 2 -4 -2", "20030201 A 11 -3 8 -2 1 -1"}},
        {.what = "the change column rolls the balance, the net turnover stays",
         .flags = {value_opening, value_net_turnover, value_increase, value_decrease, value_closing},
         .withChange = true,
         .balances = {{str(u"A"), num("100")}},
         .movementColumns = 5,
         .movements = {{day(2003, 1, 1), str(u"A"), num("10"), num("4"), num("50")},
                       {day(2003, 2, 1), str(u"A"), num("0"), num("0"), num("-1")}},
         .expected = {"20030101 A 100 6 10 4 150", "20030201 A 150 0 0 0 149"}},
        {.what = "one turnover column and the change column",
         .flags = {value_opening, value_closing},
         .withChange = true,
         .balances = {{str(u"A"), num("100")}},
         .movementColumns = 4,
         .movements = {{day(2003, 1, 1), str(u"A"), num("10"), num("-7")}},
         .expected = {"20030101 A 100 93"}},
        {.what = "a change alone is a period with values",
         .flags = {value_opening, value_closing},
         .withChange = true,
         .movementColumns = 4,
         .movements = {{day(2003, 1, 1), str(u"A"), num("0"), num("2")}},
         .expected = {"20030101 A 0 2"}},
    };
    for (const CalculateCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.expected);
    }
}

// The positive and negative values follow the sign of the balance alone, the negative one written
// as a magnitude. The kind affects the two side values.
TEST_F(PeriodTotalsTest, BalanceKindsPlaceBalancesOnTheirSides) {
    // Values 1 to 4 and 9 to 12; kinds come from the movement rows (the last read) and are
    // written as decimals at the end of each row.
    const CalculateCase c{
        .what = "kinds",
        .flags = {value_opening_first_side, value_opening_second_side, value_opening_positive, value_opening_negative,
                  value_closing_first_side, value_closing_second_side, value_closing_positive, value_closing_negative},
        .withKind = true,
        .balanceColumns = 3,
        .balances = {{str(u"A"), num("100"), int_cell(1)},
                     {str(u"B"), num("-50"), int_cell(0)},
                     {str(u"C"), num("-30"), int_cell(2)},
                     {str(u"D"), num("20"), int_cell(2)}},
        .movementColumns = 4,
        .movements = {{day(2003, 1, 1), str(u"A"), num("0"), int_cell(1)},
                      {day(2003, 1, 1), str(u"B"), num("0"), int_cell(0)},
                      {day(2003, 1, 1), str(u"C"), num("0"), int_cell(2)},
                      {day(2003, 1, 1), str(u"D"), num("-50"), int_cell(2)}},
        .expected = {"20030101 A 0 -100 100 0 0 -100 100 0 1", "20030101 B -50 0 0 50 -50 0 0 50 0",
                     "20030101 C 0 30 0 30 0 30 0 30 2", "20030101 D 20 0 20 0 0 30 0 30 2"}};
    // Kind 0 puts the signed balance on the first side (B: -50). Kind 1 puts it on the second side
    // negated (A: 100 becomes -100). Kind 2 goes by sign: D opens with 20 on the first side and,
    // after -50, closes at -30, which is 30 on the second. The side is thus chosen anew for
    // opening and closing.
    EXPECT_EQ(run(c), c.expected);

    // In run mode 1 a balance-only combination carries the kind of its balance row.
    CalculateCase boundaries = c;
    // The copy keeps the flags and layout of the first case, so the rows must show the same values
    // and differ only in where the kind comes from.
    boundaries.runMode = run_actions_and_period_boundaries;
    boundaries.balances = {{str(u"A"), num("100"), int_cell(1)}};
    boundaries.movements = {};
    boundaries.expected = {"20030101 A 0 -100 100 0 0 -100 100 0 1", "20030301 A 0 -100 100 0 0 -100 100 0 1"};
    EXPECT_EQ(run(boundaries), boundaries.expected);
}

// Keys of one date differ by their reference, and for Record also by their number, so a single day
// can give several rows with the balance rolling between them.
TEST_F(PeriodTotalsTest, RecordAndRecorderKeysCarryTheirReferences) {
    // In the Record case the start key has an empty reference and number 0, so it sorts before 5:1
    // of the same day and a start row "U 0" appears. The end key is not rounded: its row keeps
    // 12:00 and the reference 5:9. In the last case the closing balance of 2 would be written as
    // an end row, were the last key not equal to the end key in both date and reference.
    const CalculateCase cases[] = {
        {.what = "Recorder: an empty reference is UNDEFINED",
         .periodCode = period_recorder,
         .movementColumns = 5,
         .movements = {{day(2003, 1, 1), ref(0, 0), str(u"A"), num("1"), num("0")},
                       {day(2003, 1, 1), ref(5, 1), str(u"A"), num("1"), num("0")}},
         .expected = {"20030101 U A 0 1 0 1", "20030101 5:1 A 1 1 0 2"}},
        {.what = "Record: a start row before the first key, the end key as given",
         .periodCode = period_record,
         .runMode = run_actions_and_period_boundaries,
         .balances = {{str(u"A"), num("10")}},
         .movementColumns = 6,
         .movements = {{day(2003, 1, 1), ref(5, 1), num("1"), str(u"A"), num("1"), num("0")},
                       {day(2003, 1, 1), ref(5, 1), num("2"), str(u"A"), num("0"), num("4")}},
         .expected = {"20030101 U 0 A 10 0 0 10", "20030101 5:1 1 A 10 1 0 11", "20030101 5:1 2 A 11 0 4 7",
                      "20030315120000 5:9 0 A 7 0 0 7"},
         .endDate = core::Date(2003, 3, 15, 12, 0, 0),
         .endRef = record_ref(5, 9)},
        {.what = "Recorder: the last key equal to the end key adds no end row",
         .periodCode = period_recorder,
         .runMode = run_actions_and_period_boundaries,
         .movementColumns = 5,
         .movements = {{day(2003, 1, 1), ref(0, 0), str(u"A"), num("1"), num("0")},
                       {day(2003, 3, 15), ref(5, 9), str(u"A"), num("1"), num("0")}},
         .expected = {"20030101 U A 0 1 0 1", "20030315 5:9 A 1 1 0 2"},
         .endDate = core::Date(2003, 3, 15),
         .endRef = record_ref(5, 9)},
    };
    for (const CalculateCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.expected);
    }
}

TEST_F(PeriodTotalsTest, OutputColumnsFollowTheLayout) {
    // K + D + S x R, one more with the kind column, even without rows.
    const CalculateCase c{.what = "empty",
                          .periodCode = period_record,
                          .dimensions = 2,
                          .resources = 3,
                          .withKind = true,
                          .balanceColumns = 6,
                          .movementColumns = 12};
    // Both sources have the full width of the layout but no rows, so the column count can come
    // from the arguments alone.
    auto balances = make_records(c.balanceColumns, {});
    auto movements = make_records(c.movementColumns, {});
    const std::vector<uint8_t> flags = flag_bytes(c.flags);
    auto output = totals_->calculate(balances.get(), movements.get(), core::Date(), {}, core::Date(), {}, c.periodCode,
                                     c.runMode, c.dimensions, c.resources, flags.data(), c.withKind, c.withChange);
    ASSERT_TRUE(output);
    // Three key columns of Record, two dimensions, four values for each of three resources and one
    // kind: 18 columns.
    EXPECT_EQ(output->columnCount(), 3 + 2 + 4 * 3 + 1);
    EXPECT_EQ(output->rowCount(), 0);
}

// The object is reused after a call that ended in an exception, when the usual end of a
// calculation was not reached.
TEST_F(PeriodTotalsTest, ASecondCalculateStartsFromZero) {
    // The first call stops on a decimal overflow with its balances loaded.
    const CalculateCase overflowing{.what = "overflow",
                                    .balances = {{str(u"A"), num("99999999999999999999999999999999999999")}},
                                    .movements = {{day(2003, 1, 1), str(u"A"), num("1"), num("0")}}};
    // The balance is all nines, so adding 1 needs one more digit than the decimal can hold.
    EXPECT_ANY_THROW(run(overflowing));
    const CalculateCase fresh{.what = "fresh",
                              .withKind = true,
                              .balanceColumns = 3,
                              .movementColumns = 5,
                              .movements = {{day(2003, 1, 1), str(u"B"), num("5"), num("0"), null_cell()}},
                              .expected = {"20030101 B 0 5 0 5 2"}};
    // An opening value of 0 shows that nothing of the earlier balance remains. The kind cell of
    // the movement is null and comes out as 2.
    EXPECT_EQ(run(fresh), fresh.expected);
}

TEST_F(PeriodTotalsTest, ASecondCallOverTheSameSourcesMovedBetweenWritesTheSameRows) {
    auto balances = make_records(2, {{str(u"A"), num("100")}, {str(u"B"), num("5")}});
    // Rows are grouped by account and then ordered by date, so B's January follows A's February.
    // The two sources are walked side by side and need the same order of accounts.
    auto movements = make_records(4, {{day(2003, 1, 1), str(u"A"), num("10"), num("0")},
                                      {day(2003, 2, 1), str(u"A"), num("0"), num("30")},
                                      {day(2003, 1, 1), str(u"B"), num("7"), num("2")}});
    const std::vector<uint8_t> flags = flag_bytes({value_opening, value_increase, value_decrease, value_closing});
    const std::vector<std::string> expected = {"20030101 A 100 10 0 110", "20030201 A 110 0 30 80",
                                               "20030101 B 5 7 2 10"};
    // Takes the same object and the same two sources at each call, with nothing rebuilt in
    // between; the position of the sources is the one thing the test changes.
    auto calculate = [&] {
        auto output = totals_->calculate(balances.get(), movements.get(), core::Date(2003, 1, 1), TableRecordRef(),
                                         core::Date(2003, 3, 15), TableRecordRef(), period_month, run_actions, 1, 1,
                                         flags.data(), false, false);
        return output ? row_texts(*output) : std::vector<std::string>{};
    };
    EXPECT_EQ(calculate(), expected);
    // The caller moves both sources to rows the first call did not leave them on.
    balances->seek(0);
    // Rows count from 0, so this is A's February row. A call that read on from here instead of
    // rewinding would leave out A's January increase of 10.
    movements->seek(1);
    EXPECT_EQ(calculate(), expected);
}

// Refusal means a core::Exception, also for null pointers. Missing columns matter once a source
// has rows to read; the width of the output matters even without rows.
TEST_F(PeriodTotalsTest, ArgumentsThatCannotBeReadAreRefused) {
    auto balances = make_records(2, {{str(u"A"), num("1")}});
    auto movements = make_records(4, {{day(2003, 1, 1), str(u"A"), num("1"), num("0")}});
    auto narrowMovements = make_records(3, {{day(2003, 1, 1), str(u"A"), num("1")}});
    auto emptyNarrow = make_records(1, {});
    const std::vector<uint8_t> flags = flag_bytes({value_increase, value_decrease});
    const std::vector<uint8_t> noFlags = flag_bytes({});
    // The pointers are borrowed: the sources and flag bytes above own the data and must outlive
    // the table.
    struct Case {
        const char* what;
        IRecordReader* balances;
        IRecordReader* movements;
        const uint8_t* flags;
        bool withKind;
        uint32_t resources;
        bool refused;
    };
    // With one dimension and one resource the movements need 1 + 1 + 2 = 4 columns, and the narrow
    // source has 3. Asking for a kind or a second resource makes the balances need 3 columns where
    // they have 2. With 0x7FFFFFFF resources the output would have 2 + 2 * 2147483647 = 4294967296
    // columns, which wraps to 0 in 32 bits, so the width must be worked out in a wider type. With
    // no values selected, even 2000000000 resources add no columns, and the call is accepted.
    const Case cases[] = {
        {"no balance source", nullptr, movements.get(), flags.data(), false, 1, true},
        {"no movement source", balances.get(), nullptr, flags.data(), false, 1, true},
        {"no flags", balances.get(), movements.get(), nullptr, false, 1, true},
        {"movements without their decrease column", balances.get(), narrowMovements.get(), flags.data(), false, 1,
         true},
        {"balances without their kind column", balances.get(), movements.get(), flags.data(), true, 1, true},
        {"more resources than columns", balances.get(), movements.get(), flags.data(), false, 2, true},
        {"an output wider than a record set", emptyNarrow.get(), emptyNarrow.get(), flags.data(), false, 0x7FFFFFFF,
         true},
        {"empty sources are not read", emptyNarrow.get(), emptyNarrow.get(), flags.data(), true, 3, false},
        {"empty sources with a huge count and no values", emptyNarrow.get(), emptyNarrow.get(), noFlags.data(), false,
         2000000000, false},
        {"the layout as asked", balances.get(), movements.get(), flags.data(), false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wrapped in a lambda so that one call serves both the throwing and the non-throwing
        // expectation.
        auto call = [&] {
            return totals_->calculate(c.balances, c.movements, core::Date(2003, 1, 1), {}, core::Date(2003, 3, 1), {},
                                      period_month, run_actions, 1, c.resources, c.flags, c.withKind, false);
        };
        if (c.refused) EXPECT_THROW(call(), core::Exception);
        else EXPECT_NO_THROW(call());
    }
}

// A source whose memory runs out as soon as it is read.
class StarvedRecords : public RecordBuffer {
public:
    // Failing here depends on `calculate` asking the source for its row count; if it stopped doing
    // so, the test would report that no exception came.
    int32_t rowCount() override { throw std::bad_alloc(); }
};

TEST_F(PeriodTotalsTest, MemoryThatRunsOutLeavesAsTheSystemsMessage) {
    core::InterfacePtr<RecordBuffer> starved(new StarvedRecords());
    // Four columns are what a date, one dimension, an increase and a decrease need, so the source
    // is not refused for its width first.
    starved->begin(std::vector<core::wstring>(4));
    auto balances = make_records(2, {});
    const std::vector<uint8_t> flags = flag_bytes({value_increase, value_decrease});
    try {
        totals_->calculate(balances.get(), starved.get(), core::Date(2003, 1, 1), {}, core::Date(2003, 3, 1), {},
                           period_month, run_actions, 1, 1, flags.data(), false, false);
        // Without this line a call that returned normally would pass unnoticed. A bare
        // std::bad_alloc is not caught below and fails the test as well.
        ADD_FAILURE() << "no exception";
    } catch (const core::Exception& error) {
        EXPECT_EQ(error.text(), u"M521");  // the tests' messages are their numbers
    }
}

// An outer object that aggregates a PeriodTotals and answers IPeriodTotals through it.
class TotalsOwner : public core::Implements<core::IUnknown> {
public:
    // Passes itself as the outer object. By the rules of COM aggregation the inner object must
    // then be asked for IUnknown, and the pointer obtained is its own IUnknown, the one that does
    // not delegate to the outer object.
    core::HRESULT finalConstruct() override {
        return core::create_instance<PeriodTotals>(static_cast<core::IUnknown*>(this), core::IUnknown::iid,
                                                   inner_.putVoid());
    }

protected:
    // The owner's interfaces come first, so IUnknown is answered by the owner and not by the inner
    // object. What it lacks, such as IPeriodTotals, is looked up in the inner one.
    void* findInterface(const core::GUID& riid) override {
        if (void* own = Implements::findInterface(riid)) return own;
        void* found = nullptr;
        if (inner_ && core::succeeded(inner_->queryInterface(riid, &found))) {
            // A successful queryInterface has added a reference. It is given back here so that a
            // lookup does not raise the count by itself; the pointer stays valid while the owner
            // holds the inner object.
            static_cast<core::IUnknown*>(found)->release();
            return found;
        }
        return nullptr;
    }

private:
    // Keeps the inner object alive for as long as the owner. Since this is the inner object's own
    // IUnknown, holding it does not count as a reference to the owner and makes no cycle.
    core::InterfacePtr<core::IUnknown> inner_;
};

TEST_F(PeriodTotalsTest, CreatedPlainlyOrAggregated) {
    // A null place for the result is answered with an error code, not an exception.
    EXPECT_EQ(core::create_instance<PeriodTotals>(nullptr, IPeriodTotals::iid, nullptr), core::E_POINTER);
    // The plain object answers the base interface and IPeriodTotals only.
    EXPECT_TRUE(totals_.query<core::IUnknown>());
    EXPECT_FALSE(totals_.query<IRecordReader>());

    auto owner = core::make_object<TotalsOwner, core::IUnknown>();
    ASSERT_TRUE(owner);
    auto inner = owner.query<IPeriodTotals>();
    ASSERT_TRUE(inner);
    // COM identity: IUnknown asked through an interface of the inner object must be the owner's
    // pointer, so that the two look like one object.
    EXPECT_EQ(inner.query<core::IUnknown>().get(), owner.get());
    auto balances = make_records(2, {{str(u"A"), num("3")}});
    auto movements = make_records(4, {});
    const std::vector<uint8_t> flags = flag_bytes({value_opening});
    auto output =
        inner->calculate(balances.get(), movements.get(), core::Date(2003, 1, 1), {}, core::Date(2003, 1, 31), {},
                         period_month, run_actions_and_period_boundaries, 1, 1, flags.data(), false, false);
    ASSERT_TRUE(output);
    // 31 January rounds to 1 January, the same as the start key. A combination with a balance
    // alone still gets both its start and its end row, hence two equal rows.
    EXPECT_EQ(row_texts(*output), (std::vector<std::string>{"20030101 A 3", "20030101 A 3"}));
}

}  // namespace
}  // namespace korvane::query
