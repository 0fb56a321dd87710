// The typed value order of record-set cells: kinds first, then values of Booleans, decimals,
// dates, strings without regard to case and references, with the shared date and reference
// order; binaries and the kinds without values equal. Cells read once compare alike.
#include "query/results/typed_value_order.h"

#include <gtest/gtest.h>

#include "query/results/record_rows.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

TEST(TypedValueOrderTest, KindsOrderNullUndefinedBooleanNumericDateStringBinaryReference) {
    // One sample per kind, in the order of the kinds; the values are chosen against that order.
    const std::vector<TestRow> samples = {
        {null_cell()},  {undefined_cell()}, {flag_cell(true)}, {num("999")},
        {day(1, 1, 1)}, {str(u"")},         {bin({0})},        {ref(0, 0)},
    };
    auto records = make_records(1, samples);
    const auto count = static_cast<int32_t>(samples.size());
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = 0; j < count; ++j) {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(sign(typed_value_order(records.get(), i, 0, records.get(), j, 0)), sign(i - j));
        }
    }
}

TEST(TypedValueOrderTest, CellsOfOneKindCompareTheirValues) {
    struct Case {
        const char* what;
        TestCell a;
        TestCell b;
        int expected;
    };
    const Case cases[] = {
        {"false before true", flag_cell(false), flag_cell(true), -1},
        {"equal Booleans", flag_cell(true), flag_cell(true), 0},
        {"decimals by value", num("2"), num("10"), -1},
        {"decimals whatever the scale", num("1.50"), num("1.5"), 0},
        {"an integer cell is a decimal", int_cell(7), num("7"), 0},
        {"negative integer cell", int_cell(-1), num("0"), -1},
        {"equal dates", day(2003, 1, 1), day(2003, 1, 1), 0},
        {"dates by time", day(2003, 1, 2), day(2003, 1, 1), 1},
        // Whole seconds: the low words differ in their top bit and compare unsigned.
        {"low words unsigned", date_cell(core::Date::fromWords(2147482704u, 1)),
         date_cell(core::Date::fromWords(2147492704u, 1)), -1},
        {"high words first", date_cell(core::Date::fromWords(4294962704u, 1)),
         date_cell(core::Date::fromWords(5408u, 2)), -1},
        {"strings without regard to case", str(u"Склад"), str(u"СКЛАД"), 0},
        {"strings by text", str(u"apple"), str(u"Banana"), -1},
        {"different binaries are equal", bin({1, 2, 3}), bin({9}), 0},
        {"references by byte 0 first", ref(5, 1, 0xFF), ref(5, 2, 0), -1},
        {"byte 0 compared unsigned", ref(5, 0x80, 0), ref(5, 0x7F, 0xFF), 1},
        {"table number 0 first", ref(0, 0xFF, 0xFF), ref(1, 0, 0), -1},
        {"equal references", ref(7, 3, 4), ref(7, 3, 4), 0},
        {"NULLs are equal", null_cell(), null_cell(), 0},
        {"UNDEFINEDs are equal", undefined_cell(), undefined_cell(), 0},
    };
    std::vector<TestRow> pairs;
    std::vector<TestRow> swapped;
    for (const Case& c : cases) {
        pairs.push_back({c.a, c.b});
        swapped.push_back({c.b, c.a});
    }
    auto records = make_records(2, pairs);
    auto others = make_records(2, swapped);
    TypedCell first;
    TypedCell second;
    for (int32_t row = 0; row < static_cast<int32_t>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        // Two cells of one row of one reader, both ways.
        EXPECT_EQ(sign(typed_value_order(records.get(), row, 0, records.get(), row, 1)), c.expected);
        EXPECT_EQ(sign(typed_value_order(records.get(), row, 1, records.get(), row, 0)), -c.expected);
        // A cell of one reader against the same value in another reader.
        EXPECT_EQ(sign(typed_value_order(records.get(), row, 0, others.get(), row, 0)), c.expected);
        // Read once, into cells that held the previous row's values, and compared from there.
        records->seek(row);
        read_typed_cell(records.get(), 0, first);
        read_typed_cell(records.get(), 1, second);
        EXPECT_EQ(sign(typed_cell_order(first, second)), c.expected);
        EXPECT_EQ(sign(typed_cell_order(second, first)), -c.expected);
    }
}

TEST(TypedValueOrderTest, RowsOfOneReaderAreEachReadAtTheirOwnRow) {
    auto records = make_records(1, {{num("5")}, {num("3")}, {num("5")}});
    EXPECT_GT(typed_value_order(records.get(), 0, 0, records.get(), 1, 0), 0);
    EXPECT_LT(typed_value_order(records.get(), 1, 0, records.get(), 2, 0), 0);
    EXPECT_EQ(typed_value_order(records.get(), 2, 0, records.get(), 0, 0), 0);
}

}  // namespace
}  // namespace korvane::query
