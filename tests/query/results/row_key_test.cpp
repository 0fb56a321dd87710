// The row-key order and the group map built on it; the sort-item order between rows and stored
// value lists; and the reading of a record-set cell into a stored value.
#include "query/results/row_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "query/results/grouped_selection.h"
#include "query/results/record_rows.h"
#include "query/results/value_list_order.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

// Compares rows by their cells, first as keys and then as sort items, and reads single cells into
// stored values. Small in-memory buffers are filled, and RowKeyLess is built from pairs of a
// reader and its first key cell, so a key {source, row} can name rows of several readers; the same
// order then drives a map and a set. The sort-item tests share a fixture whose locator refuses
// chosen rows, which makes their cells missing. This helper returns a borrowed pointer, so each
// test keeps its buffer in a local or a fixture member while the order is in use.
IRecordReader* reader_of(const core::InterfacePtr<RecordBuffer>& records) {
    return static_cast<IRecordReader*>(records.get());
}

// ---- the row-key order

// (The kinds, letter case, sources without readers and an empty key: result_records_test.cpp.)
TEST(RowKeyOrderTest, EachSourceReadsItsKeyCellsFromItsOwnFirstCell) {
    // One pair of rows with the key length and the expected answer of both directions. Two false
    // answers mean equal keys. Numbers compare by value, so 2 comes before 10, which a comparison
    // as text would reverse.
    struct Case {
        const char* what;
        TestRow a;  // the key cells of a row of source 0
        TestRow b;  // the key cells of a row of source 1
        int32_t keyCellCount;
        bool aBeforeB;
        bool bBeforeA;
    };
    const Case cases[] = {
        {"equal key cells", {str(u"x"), num("1")}, {str(u"x"), num("1")}, 2, false, false},
        {"the second cell decides on an equal first", {str(u"x"), num("2")}, {str(u"x"), num("10")}, 2, true, false},
        {"cells past the key are not compared", {str(u"x"), num("2")}, {str(u"x"), num("10")}, 1, false, false},
        {"the first cell decides first", {str(u"a"), num("9")}, {str(u"b"), num("1")}, 2, true, false},
    };
    // Source 1 keeps its key cells after one cell of its own.
    std::vector<TestRow> first;
    std::vector<TestRow> second;
    for (const Case& c : cases) {
        first.push_back(c.a);
        // The leading cell is a decoy. An order that read source 1 from cell 0 would compare "x"
        // with "zzz" and fail the case of equal keys.
        TestRow shifted{str(u"zzz")};
        shifted.insert(shifted.end(), c.b.begin(), c.b.end());
        second.push_back(shifted);
    }
    // Row i of both buffers holds case i, so one index addresses the pair. The second buffer is
    // one column wider for the decoy.
    auto a = make_records(2, first);
    auto b = make_records(3, second);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The key length belongs to the order, so each case builds its own. With a length of 1 the
        // third case stops after "x", and 2 is not held against 10.
        const RowKeyLess less({{reader_of(a), 0}, {reader_of(b), 1}}, c.keyCellCount);
        // Both directions are asked because a less-than can express equality only by answering
        // false twice.
        EXPECT_EQ(less({0, i}, {1, i}), c.aBeforeB);
        EXPECT_EQ(less({1, i}, {0, i}), c.bBeforeA);
    }
}

TEST(RowKeyOrderTest, ASourceOutsideTheOrderIsARangeError) {
    auto rows = make_records(1, {{str(u"a")}});
    // Source 0 has no reader but is still a valid index. The indexes 2 and -1 used below lie just
    // outside the list of two.
    const RowKeyLess less({{nullptr, 0}, {reader_of(rows), 0}}, 1);
    // The bad index stands on the left here and on the right in the next call, so a check of one
    // operand alone would not do.
    expect_vector_range_error([&] { less({2, 0}, {1, 0}); });
    expect_vector_range_error([&] { less({1, 0}, {-1, 0}); });
}

TEST(RowKeyMapTest, EqualKeysNameOneGroup) {
    // Rows 1 and 3 are the same text and row 2 differs from row 0 only in letter case, so four
    // rows make two groups.
    auto rows = make_records(1, {{str(u"b")}, {str(u"a")}, {str(u"B")}, {str(u"a")}});
    auto own = make_records(1, {{str(u"A")}});
    // Source 1 is a separate buffer of one row; it is used further down to look up a group by a
    // key that was never inserted.
    auto holder = std::make_shared<RowKeyMapHolder>(RowKeyLess({{reader_of(rows), 0}, {reader_of(own), 0}}, 1));
    RowKeyMap& map = holder->map;
    std::vector<bool> inserted;
    for (int32_t row = 0; row < 4; ++row) {
        auto entry = std::make_shared<GroupRowEntry>();
        entry->row = row;
        // When an equal key is present, insertUnique returns its position with false, so a caller
        // can go on with the existing group.
        const auto [position, added] = map.insertUnique({0, row}, entry);
        inserted.push_back(added);
        // A stored equal key keeps its own entry.
        EXPECT_EQ(position->second->row, added ? row : (row == 2 ? 0 : 1));
    }
    // Row 2 meets the group of row 0, and row 3 the group of row 1.
    EXPECT_EQ(inserted, (std::vector<bool>{true, true, false, false}));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->second->row, 1);  // "a" before "b"
    // A key of another source finds the group of an equal value.
    auto found = map.find({1, 0});
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->second->row, 1);
    // Copied out before the erase, so the entry outlives it and its count can still be read. One
    // reference is the map's and one is this local; the pointers made in the loop ended with their
    // rounds.
    auto entry = found->second;
    EXPECT_EQ(entry.use_count(), 2);
    map.erase(found);
    EXPECT_EQ(entry.use_count(), 1);  // erasing releases the entry
    // Row 3 holds "a" like the erased row 1, so finding nothing shows that the whole group is gone
    // and not just one row of it.
    EXPECT_EQ(map.find({0, 3}), map.end());
}

TEST(RowKeySetTest, InsertsEachValueOnce) {
    // 2 and 2.0 are written differently but equal as numbers, so the third row must be refused.
    auto rows = make_records(1, {{num("2")}, {num("1")}, {num("2.0")}});
    RowKeySet set(RowKeyLess({{reader_of(rows), 0}}, 1));
    EXPECT_TRUE(set.insert({0, 0}).second);
    EXPECT_TRUE(set.insert({0, 1}).second);
    const auto again = set.insert({0, 2});
    EXPECT_FALSE(again.second);
    // A refused insert points at the key stored first, here row 0, and does not replace it by the
    // new one.
    EXPECT_EQ(again.first->row, 0);
    // Row 1 holds the smaller number, so it leads although it was inserted second.
    EXPECT_EQ(set.begin()->row, 1);
}

// ---- the key classes of a grouping

// Rows get one class exactly when their key cells compare equal, whether a key of one reference
// is classed by the reference itself or by the cells read in full; the classes order as the keys.
TEST(GroupKeyClassesTest, RowsOfEqualKeysShareAClassAndClassesOrderAsTheirKeys) {
    // Equal keys are set apart in the list, so a class is met again after other keys have been
    // classed. Text appears in two letter cases and one number in two spellings.
    const std::vector<TestRow> cells = {
        {ref(5, 1)}, {ref(5, 2)},   {ref(5, 1)},    {null_cell()}, {ref(6, 1)},   {str(u"a")}, {ref(5, 2)},
        {str(u"A")}, {null_cell()}, {ref(5, 1, 9)}, {num("1")},    {num("1.00")}, {ref(6, 1)}, {ref(5, 1)},
    };
    // One column, and two (a composite key: the reference and the row's number) with the same
    // reference in the first cell.
    auto single = make_records(1, cells);
    std::vector<TestRow> pairs;
    // The parity of the row splits equal first cells. Rows 0 and 2 both give ref(5, 1) with 0 and
    // share a class, while row 13 gives the same reference with 1 and gets another.
    for (size_t i = 0; i < cells.size(); ++i) pairs.push_back({cells[i][0], int_cell(static_cast<int32_t>(i % 2))});
    auto composite = make_records(2, pairs);
    for (auto [records, count] : {std::pair{reader_of(single), 1}, std::pair{reader_of(composite), 2}}) {
        SCOPED_TRACE(count);
        // A new object for each key length, so keys of one cell and of two cells are not classed
        // together.
        GroupKeyClasses classes;
        const auto rows = static_cast<int32_t>(cells.size());
        std::vector<int32_t> classOf;
        // The first pass hands out the classes. The loop below asks again after all the rows have
        // been classed, so a class must not change once it has been given.
        for (int32_t row = 0; row < rows; ++row) classOf.push_back(classes.rowClass(false, records, row, 0, count));
        for (int32_t a = 0; a < rows; ++a) {
            // Read again, and read from another reader (a values source): the same class.
            EXPECT_EQ(classes.rowClass(false, records, a, 0, count), classOf[a]);
            EXPECT_EQ(classes.readClass(records, a, 0, count), classOf[a]);
            for (int32_t b = 0; b < rows; ++b) {
                // Comparing the cells read in full is the yardstick. The classes have to agree
                // with it on each pair of rows, equal or not.
                RowKeyCells x;
                RowKeyCells y;
                x.read(records, a, 0, count);
                y.read(records, b, 0, count);
                const int order = x.compare(y);
                EXPECT_EQ(classOf[a] == classOf[b], order == 0) << a << " " << b;
                if (order != 0) {
                    // Only the signs are held against each other, since two correct comparisons
                    // may differ in magnitude.
                    EXPECT_EQ(sign(classes.compare(classOf[a], classOf[b])), sign(order)) << a << " " << b;
                }
            }
        }
    }
}

// ---- the sort-item order

// Locates cell rows of row set 0 in one reader; the rows listed as missing are not located.
class TestLocator final : public IResultRowLocator {
public:
    TestLocator(IRecordReader* reader, std::set<int32_t> missing) : reader_(reader), missing_(std::move(missing)) {}

    bool locateRow(int32_t, int32_t rowSetIndex, int32_t rowNumber, IRecordReader*& rowSet, int32_t& outRow,
                   int32_t& outToken) override {
        // A refusal leaves the out parameters untouched, so they may be read only after an answer
        // of true.
        if (rowSetIndex != 0 || missing_.count(rowNumber) != 0) return false;
        rowSet = reader_;
        outRow = rowNumber;
        outToken = 0;
        return true;
    }

private:
    IRecordReader* reader_;
    std::set<int32_t> missing_;
};

// Only the row number varies. The rest can stay null and zero because TestLocator looks at nothing
// but the row set index and the row number.
ResultRowRef row_ref(int32_t row) { return ResultRowRef{row, nullptr, 0, 0}; }

SortColumn sort_column(int32_t rowSetIndex, int32_t cell, bool descending, bool reversed) {
    SortColumn column;
    column.rowSetIndex = rowSetIndex;
    column.cell = cell;
    // Bit 0 of the flags means descending. Reversed is a member of its own, and the two cancel
    // each other when both are set.
    column.flags = descending ? 1u : 0u;
    column.reversed = reversed;
    return column;
}

// Sends a cell through a buffer of one row and readCell, so the stored side of a comparison is
// made by the real reading path. The seek is needed because readCell takes the current row.
CellValue stored(const TestCell& cell) {
    auto records = make_records(1, {{cell}});
    records->seek(0);
    CellValue value;
    readCell(*records, 0, value);
    return value;
}

// Rows 0 "1", 1 "2", 2 missing, 3 missing, 4 NULL.
class SortItemOrderTest : public ::testing::Test {
protected:
    // Rows 2 and 3 do hold numbers, but the locator refuses them, which is what makes their cells
    // missing. Row 4 is located and holds a real NULL.
    SortItemOrderTest()
        : rows_(make_records(1, {{num("1")}, {num("2")}, {num("3")}, {num("4")}, {null_cell()}})),
          locator_(reader_of(rows_), {2, 3}) {}

    SortItemOrder order(bool descending, bool reversed, int32_t rowSetIndex = 0) {
        return SortItemOrder({sort_column(rowSetIndex, 0, descending, reversed)}, locator_);
    }

    // Must stay declared before locator_, whose initializer takes a reader from it; members are
    // initialized in the order of their declaration.
    core::InterfacePtr<RecordBuffer> rows_;
    TestLocator locator_;
};

TEST_F(SortItemOrderTest, TwoRowsFollowTheColumnsDirections) {
    struct Case {
        const char* what;
        bool descending;
        bool reversed;
        int32_t x;
        int32_t y;
        int expected;
    };
    // The texts give the order of the operands. Ascending, row 0 against the missing row 2 gives
    // 1, so the missing cell comes first; descending turns this into -1. A present NULL is greater
    // than a missing cell, so row 4 against row 2 gives 1.
    const Case cases[] = {
        {"ascending values", false, false, 0, 1, -1},
        {"descending values", true, false, 0, 1, 1},
        {"reversed values", false, true, 0, 1, 1},
        {"descending and reversed keep the ascending order", true, true, 0, 1, -1},
        {"ascending: a missing cell after a present one", false, false, 0, 2, 1},
        {"descending: a missing cell after a present one", true, false, 0, 2, -1},
        {"descending: a present cell before a missing one", true, false, 2, 0, 1},
        {"two missing cells are equal", true, false, 2, 3, 0},
        {"a present NULL is no missing cell", false, false, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SortItemOrder o = order(c.descending, c.reversed);
        EXPECT_EQ(sign(o.compare(SortItem::ofRow(row_ref(c.x)), SortItem::ofRow(row_ref(c.y)))), c.expected);
    }
    // A column without a cell in the result is never located: every row is equal on it.
    EXPECT_EQ(order(false, false, -1).compare(SortItem::ofRow(row_ref(0)), SortItem::ofRow(row_ref(1))), 0);
}

TEST_F(SortItemOrderTest, ARowAgainstStoredValuesIgnoresTheDirections) {
    struct Case {
        const char* what;
        int32_t row;
        TestCell value;
        int expected;
    };
    // A missing cell counts as NULL here, so it equals a stored NULL and precedes everything else
    // listed. The number 1 precedes the text "0" because the kind decides before the value.
    const Case cases[] = {
        {"a missing cell equals a stored NULL", 2, null_cell(), 0},
        {"a missing cell precedes a stored value", 2, num("0"), -1},
        {"a missing cell precedes a stored Undefined", 3, undefined_cell(), -1},
        {"values by value", 0, num("2"), -1},
        {"equal values", 1, num("2.00"), 0},
        {"a greater row value", 1, num("1"), 1},
        {"kinds before values", 0, str(u"0"), -1},
        {"a present NULL equals a stored NULL", 4, null_cell(), 0},
        {"a present NULL precedes a stored Undefined", 4, undefined_cell(), -1},
    };
    for (const Case& c : cases) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (descending ? ", descending" : ", ascending"));
            const SortItemOrder o = order(descending, descending);
            const std::vector<CellValue> values{stored(c.value)};
            EXPECT_EQ(sign(o.compareRowToValues(row_ref(c.row), values)), c.expected);
            EXPECT_EQ(sign(o.compare(SortItem::ofRow(row_ref(c.row)), SortItem::ofValues(values))), c.expected);
            // Swapping the operands must flip the sign, or a map of stored values could not be
            // searched by rows.
            EXPECT_EQ(sign(o.compare(SortItem::ofValues(values), SortItem::ofRow(row_ref(c.row)))), -c.expected);
        }
    }
}

TEST(SortItemRowVersionTest, ARowOfKind7ComparesItsKindWithTheStoredOne) {
    // Kind 7 is stored as a binary (kind 6): the row's kind 7 is the greater kind; a stored kind 7
    // compares by its bytes.
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    rows->putRowVersion(1, 2);
    rows->endRow();
    // The version put as (1, 2) has the bytes 01 00 00 00 02 00 00 00, so 0xFF is greater at the
    // first byte although it is the shorter value.
    rows->putBinary(std::vector<uint8_t>{0xFF});
    rows->endRow();
    TestLocator locator(reader_of(rows), {});
    const SortItemOrder order({sort_column(0, 0, false, false)}, locator);
    rows->seek(0);
    std::vector<CellValue> values(1);
    readCell(*rows, 0, values[0]);
    ASSERT_EQ(values[0].kind, cell_binary);
    EXPECT_EQ(order.compareRowToValues(row_ref(0), values), 1);
    EXPECT_EQ(order.compareRowToValues(row_ref(1), values), 1) << "0xFF after the version's bytes";
    std::vector<CellValue> asKind7 = values;
    // Only the kind changes and the bytes stay. Row 0 now matches, while for row 1 the lower kind
    // decides before its greater byte is looked at.
    asKind7[0].kind = cell_rowversion;
    EXPECT_EQ(order.compareRowToValues(row_ref(0), asKind7), 0);
    EXPECT_EQ(order.compareRowToValues(row_ref(1), asKind7), -1) << "kind 6 before kind 7";
}

TEST_F(SortItemOrderTest, TwoValueListsCompareTheirSortedCellsOnly) {
    // The one sort column is descending, yet 1 is still expected before 2. With a single column
    // only the first cell of a list counts, so 5 and 6 in the last case play no part.
    const SortItemOrder o = order(true, false);
    struct Case {
        const char* what;
        std::vector<TestCell> x;
        std::vector<TestCell> y;
        int expected;
    };
    const Case cases[] = {
        {"NULL first", {null_cell()}, {undefined_cell()}, -1},
        {"text without regard to case", {str(u"abc")}, {str(u"ABC")}, 0},
        {"no direction between values", {num("1")}, {num("2")}, -1},
        {"carried cells are not compared", {num("1"), num("5")}, {num("1"), num("6")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CellValue> x;
        std::vector<CellValue> y;
        for (const TestCell& cell : c.x) x.push_back(stored(cell));
        for (const TestCell& cell : c.y) y.push_back(stored(cell));
        EXPECT_EQ(sign(o.compare(SortItem::ofValues(x), SortItem::ofValues(y))), c.expected);
    }
}

TEST_F(SortItemOrderTest, AValueListShorterThanTheColumnsIsARangeError) {
    // Both columns use the same cell, so the first one compares equal and the comparison has to go
    // on to the second, which a list of one value lacks.
    const SortItemOrder o({sort_column(0, 0, false, false), sort_column(0, 0, false, false)}, locator_);
    const std::vector<CellValue> one{stored(num("1"))};
    const std::vector<CellValue> two{stored(num("1")), stored(num("1"))};
    expect_vector_range_error([&] { o.compareRowToValues(row_ref(0), one); });
    expect_vector_range_error([&] { o.compare(SortItem::ofValues(one), SortItem::ofValues(two)); });
    expect_vector_range_error([&] { o.compare(SortItem::ofValues(two), SortItem::ofValues(one)); });
    expect_vector_range_error([&] { o.compare(SortItem::ofValues(one), SortItem::ofRow(row_ref(0))); });
}

TEST_F(SortItemOrderTest, OrdersAMapOfStoredValuesFoundByRows) {
    // Stored as values, looked up by the rows that hold them.
    std::map<SortItem, int, SortItemOrder> map(order(true, false));
    // Inserted out of order. The mapped numbers show the order in which the items must come out:
    // NULL, 1, 2, in spite of the descending column.
    map.emplace(SortItem::ofValues({stored(num("2"))}), 2);
    map.emplace(SortItem::ofValues({stored(null_cell())}), 0);
    map.emplace(SortItem::ofValues({stored(num("1"))}), 1);
    std::vector<int> inOrder;
    for (const auto& [item, value] : map) inOrder.push_back(value);
    EXPECT_EQ(inOrder, (std::vector<int>{0, 1, 2}));
    // The missing row 2 and the NULL of row 4 both find the NULL entry, although the two rows
    // differ from each other. Equality across rows and values is therefore not transitive, and the
    // map keeps value lists only as its keys.
    const struct {
        int32_t row;
        int expected;  // -1: not found
    } lookups[] = {{0, 1}, {1, 2}, {2, 0}, {4, 0}};
    for (const auto& lookup : lookups) {
        auto found = map.find(SortItem::ofRow(row_ref(lookup.row)));
        EXPECT_EQ(found == map.end() ? -1 : found->second, lookup.expected) << "row " << lookup.row;
    }
    // Row 1 holds 2, which is already stored as a value, so the row is refused as a duplicate.
    EXPECT_FALSE(map.emplace(SortItem::ofRow(row_ref(1)), 9).second);
}

// ---- stored values

// A record set whose string getter fails.
class FailingStrings final : public RecordBuffer {
public:
    // Only this getter is replaced; the buffer still takes and holds the text.
    bool getString(int32_t, core::wstring&) override { return false; }
};

TEST(ReadCellTest, StoresTheKindAndValueOfACell) {
    struct Case {
        const char* what;
        std::function<void(IRecordWriter&)> put;
        int32_t kind;
        std::string value;  // the stored value as cell_text writes it back
    };
    uint8_t id[16] = {};
    id[0] = 9;
    // The two words of a row version are laid out with the low byte first, so 0x04030201 becomes
    // 01 02 03 04.
    const Case cases[] = {
        {"NULL", [](IRecordWriter& w) { w.putNull(); }, cell_null, "N"},
        {"Undefined", [](IRecordWriter& w) { w.putUndefined(); }, cell_undefined, "U"},
        {"Boolean", [](IRecordWriter& w) { w.putBoolean(true); }, cell_boolean, "true"},
        {"Numeric", [](IRecordWriter& w) { w.putNumeric(core::Numeric::fromAscii("-2.5")); }, cell_numeric, "-2.5"},
        {"an integer reads as Numeric", [](IRecordWriter& w) { w.putInt32(7); }, cell_numeric, "7"},
        {"Date", [](IRecordWriter& w) { w.putDateTime(core::Date(2004, 3, 5)); }, cell_datetime, "20040305"},
        {"String", [](IRecordWriter& w) { w.putString(u"abc"); }, cell_string, "abc"},
        {"Binary",
         [](IRecordWriter& w) {
             w.putBinary(std::vector<uint8_t>{1, 2});
         },
         cell_binary, "0102"},
        {"kind 7 reads as Binary", [](IRecordWriter& w) { w.putRowVersion(0x04030201, 0x08070605); }, cell_binary,
         "0102030405060708"},
        {"Reference", [&](IRecordWriter& w) { w.putReference(TableRecordRef(5, id)); }, cell_reference, "5:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto records = RecordBuffer::create();
        records->begin({u""});
        c.put(*records);
        records->endRow();
        records->seek(0);
        CellValue value;
        // No case expects 99, so a readCell that left the kind alone would be noticed.
        value.kind = 99;
        readCell(*records, 0, value);
        EXPECT_EQ(value.kind, c.kind);
        // Written back, the stored value reads as the cell did.
        auto copy = RecordBuffer::create();
        copy->begin({u""});
        value.write(*copy);
        copy->endRow();
        copy->seek(0);
        std::string text = cell_text(*copy, 0);
        // For binaries the text is built from the stored bytes instead, two hex digits for each: 1
        // and 2 give 0102.
        if (c.kind == cell_binary) {
            text.clear();
            for (uint8_t byte : value.bytes) {
                static const char digits[] = "0123456789ABCDEF";
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
        }
        EXPECT_EQ(text, c.value);
    }
}

TEST(ReadCellTest, AFailingGetterReadsAsNull) {
    core::InterfacePtr<FailingStrings> records(new FailingStrings());
    records->begin({u""});
    records->putString(u"abc");
    records->endRow();
    records->seek(0);
    CellValue value;
    readCell(*records, 0, value);
    // The text is in the buffer, but a refused read must leave a plain NULL with no text behind
    // it, not an empty string value.
    EXPECT_EQ(value.kind, cell_null);
    EXPECT_TRUE(value.text.empty());
}

}  // namespace
}  // namespace korvane::query
