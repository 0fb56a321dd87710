// The order of result cells and rows over real record sets, CellValue, and the walk of the result
// tree in the modes the query result uses.
#include "query/compiler/result_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "query/results/record_rows.h"

namespace korvane::query {
namespace {

using korvane::testing::bin;
using korvane::testing::day;
using korvane::testing::make_records;
using korvane::testing::num;
using korvane::testing::ref;
using korvane::testing::str;
using korvane::testing::TestCell;

// A record set whose number getter reads nothing in column 1.
class UnreadNumbers final : public RecordBuffer {
public:
    // False means that the cell could not be read, though its column still holds a number. Other
    // columns go to the base class, so one row can offer a read and an unread cell of the same
    // type.
    bool getNumeric(int32_t column, core::Numeric& out) override {
        return column == 1 ? false : RecordBuffer::getNumeric(column, out);
    }
};

// Puts both cells into one column, a in row 0 and b in row 1, and compares them through the
// reader. The arguments are reader, row and column for each side.
int compare_cells(const TestCell& a, const TestCell& b) {
    auto records = make_records(1, {{a}, {b}});
    return compare_values_by_type(records.get(), 0, 0, records.get(), 1, 0);
}

TEST(ResultValueOrderTest, CellsOrderByTypeCodeThenValue) {
    struct Case {
        const char* name;
        TestCell a;
        TestCell b;
        int expected;
    };
    // The type decides before the value does: 999999 sorts before a date of 1900, and -5 does too.
    // Within one type, strings ignore case, references compare the table before the id, and 10.5
    // equals 10.50.
    const Case cases[] = {
        {"numeric before datetime", num("999999"), day(1900, 1, 1), -1},
        {"datetime after numeric", day(1900, 1, 1), num("-5"), 1},
        {"strings ignore case", str(u"Abc"), str(u"aBC"), 0},
        {"strings by letters", str(u"abc"), str(u"ABD"), -1},
        {"bytes exactly", bin({1, 2}), bin({1, 3}), -1},
        {"equal bytes", bin({7, 7}), bin({7, 7}), 0},
        {"references by table first", ref(1, 0xFF, 0xFF), ref(2, 0, 0), -1},
        {"references then by id", ref(3, 1, 2), ref(3, 1, 1), 1},
        {"numbers by value", num("10.5"), num("10.50"), 0},
        {"null before anything", korvane::testing::null_cell(), korvane::testing::undefined_cell(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare_cells(c.a, c.b), c.expected);
        // Swapping the sides must give the exact opposite. A sort relies on this, since an order
        // that contradicts itself has no defined result.
        EXPECT_EQ(compare_cells(c.b, c.a), -c.expected);
    }
}

// A key read once into memory orders as its cells do; each key keeps its strings and byte strings
// apart from the other's, and a key read again forgets what it held before.
TEST(ResultValueOrderTest, KeysReadIntoMemoryOrderAsTheirCells) {
    // Whether the keys hash: a number compares by value (10.5 equals 10.50), so a key holding one
    // does not; equal keys that hash have one hash.
    struct Case {
        const char* name;
        TestCell a;
        TestCell b;
        bool aHashes;
        bool bHashes;
    };
    const Case cases[] = {
        {"numeric before datetime", num("999999"), day(1900, 1, 1), false, true},
        {"strings ignore case", str(u"Abc"), str(u"aBC"), true, true},
        {"strings by letters", str(u"abc"), str(u"ABD"), true, true},
        {"a prefix first", str(u"ab"), str(u"abc"), true, true},
        {"bytes exactly", bin({1, 2}), bin({1, 3}), true, true},
        {"equal bytes", bin({7, 7}), bin({7, 7}), true, true},
        {"references by table first", ref(1, 0xFF, 0xFF), ref(2, 0, 0), true, true},
        {"references then by id", ref(3, 1, 2), ref(3, 1, 1), true, true},
        {"equal references", ref(3, 1, 2), ref(3, 1, 2), true, true},
        {"equal dates", day(2025, 3, 1), day(2025, 3, 1), true, true},
        {"numbers by value", num("10.5"), num("10.50"), false, false},
        {"null before anything", korvane::testing::null_cell(), korvane::testing::undefined_cell(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The compared cells stand in the second column, in row 1 of one set and row 0 of the
        // other, behind strings of different length. A key that took the wrong row, column or
        // string position would give another result.
        auto first = make_records(2, {{str(u"x"), num("1")}, {str(u"long prefix"), c.a}});
        auto second = make_records(2, {{str(u"long prefix text"), c.b}, {str(u"y"), num("2")}});
        // The expected order comes from the direct comparison of the cells, so the test holds keys
        // to that order and not to a second list of results.
        const int expected = compare_values_by_type(first.get(), 1, 1, second.get(), 0, 1);
        RowKeyCells a;
        RowKeyCells b;
        // The first read loads two cells that the next one must replace completely. The arguments
        // are row, first column and number of cells, so afterwards the key holds just the cell
        // c.a.
        a.read(first.get(), 0, 0, 2);
        a.read(first.get(), 1, 1, 1);
        b.read(second.get(), 0, 1, 1);
        EXPECT_EQ(a.compare(b), expected);
        EXPECT_EQ(b.compare(a), -expected);
        EXPECT_EQ(a.compare(a), 0);
        // The ordering functor must follow compare, or a sorted container would order keys
        // differently from a direct comparison.
        EXPECT_EQ(RowKeyCellsLess()(a, b), expected < 0);
        size_t hashA = 0;
        size_t hashB = 0;
        // The return value tells whether the key can be hashed; the hash itself goes to the
        // argument.
        EXPECT_EQ(a.hash(hashA), c.aHashes);
        EXPECT_EQ(b.hash(hashB), c.bHashes);
        // Equal keys must share a hash, so "Abc" and "aBC" have to hash without regard to case.
        // Different keys may collide, and nothing is asked of their hashes.
        if (expected == 0 && c.aHashes && c.bHashes) {
            EXPECT_EQ(hashA, hashB);
            EXPECT_TRUE(RowKeyCellsEqual()(a, b));
            EXPECT_EQ(RowKeyCellsHash()(a), RowKeyCellsHash()(b));
        }
    }
}

TEST(ResultValueOrderTest, KeysComparedCellByCellAndAKeyWithoutReaderFirst) {
    auto records = make_records(2, {{str(u"a"), num("2")}, {str(u"A"), num("1")}, {str(u"b"), num("0")}});
    RowKeyCells a;
    RowKeyCells b;
    RowKeyCells c;
    a.read(records.get(), 0, 0, 2);
    b.read(records.get(), 1, 0, 2);
    c.read(records.get(), 2, 0, 2);
    EXPECT_EQ(a.compare(b), 1);   // equal letters, then 2 > 1
    EXPECT_EQ(b.compare(c), -1);  // "A" < "b" without regard to case
    // Reading b again with one cell drops its number. Compared with a, which still holds two
    // cells, the result is 0: the missing second cell does not order the keys.
    b.read(records.get(), 1, 0, 1);
    EXPECT_EQ(a.compare(b), 0);  // the first cell only
    RowKeyCells none;
    RowKeyCells alsoNone;
    // With a null reader the key holds nothing, whatever the cell count says, and equals a key
    // that was never read. Both sort before a key with a reader.
    none.read(nullptr, 0, 0, 2);
    EXPECT_EQ(none.compare(a), -1);
    EXPECT_EQ(a.compare(none), 1);
    EXPECT_EQ(none.compare(alsoNone), 0);
    size_t hashNone = 0;
    size_t hashAlsoNone = 0;
    // Keys without a reader do hash, and to the same value, because they compare as equal.
    EXPECT_TRUE(none.hash(hashNone));
    EXPECT_TRUE(alsoNone.hash(hashAlsoNone));
    EXPECT_EQ(hashNone, hashAlsoNone);
}

TEST(ResultValueOrderTest, AnUnreadCellSortsBeforeAReadOneOfTheSameCode) {
    core::InterfacePtr<UnreadNumbers> records(new UnreadNumbers());
    records->begin({u"a", u"b"});
    // Both columns hold 1, so a difference between them can come only from the failed read of
    // column 1.
    records->putNumeric(core::Numeric(1));
    records->putNumeric(core::Numeric(1));
    records->endRow();
    EXPECT_EQ(compare_values_by_type(records.get(), 0, 1, records.get(), 0, 0), -1);
    EXPECT_EQ(compare_values_by_type(records.get(), 0, 0, records.get(), 0, 1), 1);
    // Two unread cells are equal; otherwise the order would not be consistent for a sort.
    EXPECT_EQ(compare_values_by_type(records.get(), 0, 1, records.get(), 0, 1), 0);
}

TEST(ResultValueOrderTest, RowsOrderBySpecsWithDirectionAndReversal) {
    auto records = make_records(2, {{num("1"), str(u"b")}, {num("1"), str(u"a")}, {num("2"), str(u"a")}});
    std::vector<OrderColumnSpec> specs(2);
    specs[0].rowReader = core::InterfacePtr<IRecordReader>(records.get());
    specs[0].column = 0;
    specs[1].rowReader = core::InterfacePtr<IRecordReader>(records.get());
    specs[1].column = 1;
    // The last two arguments are the first spec and the one past the last. With 1 and 1 no spec is
    // compared, so rows that differ in both columns count as equal.
    EXPECT_EQ(compare_rows(specs, 0, 2, 1, 1), 0);  // an empty range
    // Rows 0 and 1 tie on the number 1, so the second spec decides: "b" comes after "a".
    EXPECT_GT(compare_rows(specs, 0, 1, 0, 2), 0);
    EXPECT_LT(compare_rows(specs, 1, 2, 0, 2), 0);
    // The direction belongs to one spec: 1 against 2 turns round, while the second column would
    // still sort ascending.
    specs[0].flags = 1;  // descending
    EXPECT_GT(compare_rows(specs, 1, 2, 0, 2), 0);
    specs[0].reversed = true;  // both flags: ascending again
    EXPECT_LT(compare_rows(specs, 1, 2, 0, 2), 0);

    // The order holds a pointer to the specs, so they must outlive it, and changes to them take
    // effect. Here the first column is ascending again, which gives (1, a), (1, b), (2, a), or
    // rows 1, 0, 2.
    RowOrderLess less{&specs, 0, 2};
    ResultTreeLevel level;
    for (int32_t row : {0, 1, 2}) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
    sort_level_rows(level, less);
    std::vector<int32_t> order;
    for (const ResultRowRef& node : level.nodes) order.push_back(node.row);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 2}));
}

// A level sorted by keys wider than the cells a sort entry carries: the later cells decide the
// ties of the earlier ones; strings ignore case, byte strings compare exactly; equal rows keep
// their order.
TEST(ResultValueOrderTest, ALevelSortsByEveryCellOfItsKeys) {
    auto records = make_records(4, {{num("1"), str(u"B"), bin({2}), str(u"x")},
                                    {num("1"), str(u"b"), bin({1}), str(u"y")},
                                    {num("1"), str(u"a"), bin({9}), str(u"z")},
                                    {num("1"), str(u"B"), bin({1}), str(u"W")},
                                    {num("0"), str(u"z"), bin({0}), str(u"v")},
                                    {num("1"), str(u"b"), bin({1}), str(u"w")}});
    std::vector<OrderColumnSpec> specs(4);
    for (int32_t c = 0; c < 4; ++c) {
        specs[c].rowReader = core::InterfacePtr<IRecordReader>(records.get());
        specs[c].column = c;
    }
    // Each call starts from a new level with rows 0 to 5 in order, so an earlier sort cannot hide
    // whether ties keep their places.
    auto sorted = [&](size_t first, size_t last) {
        ResultTreeLevel level;
        for (int32_t row = 0; row < 6; ++row) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
        sort_level_rows(level, RowOrderLess{&specs, first, last});
        std::vector<int32_t> order;
        for (const ResultRowRef& node : level.nodes) order.push_back(node.row);
        return order;
    };
    // Row 4 leads with the number 0, then row 2 with "a". Among the "b" rows, byte 1 puts 1, 3 and
    // 5 before row 0 with byte 2. The last cell sets "W" and "w" before "y", and as those two are
    // equal, 3 stays ahead of 5.
    EXPECT_EQ(sorted(0, 4), (std::vector<int32_t>{4, 2, 3, 5, 1, 0}));
    EXPECT_EQ(sorted(0, 3), (std::vector<int32_t>{4, 2, 1, 3, 5, 0}));
    // Only the second column counts: "a" in row 2, the four "b" rows in their first order, then
    // "z" in row 4.
    EXPECT_EQ(sorted(1, 2), (std::vector<int32_t>{2, 0, 1, 3, 5, 4}));
    specs[3].flags = 1;  // the last cell descending
    // Descending moves row 1 with "y" ahead of 3 and 5, but the tie between those two keeps its
    // order and is not reversed.
    EXPECT_EQ(sorted(0, 4), (std::vector<int32_t>{4, 2, 1, 3, 5, 0}));
}

TEST(ResultValueOrderTest, CellValuesCompareAndWriteByKind) {
    CellValue none, number, date, text, upper;
    number.kind = cell_numeric;
    number.number = core::Numeric(5);
    date.kind = cell_datetime;
    date.date = core::Date(2001, 1, 1);
    text.kind = cell_string;
    text.text = u"abc";
    upper.kind = cell_string;
    upper.text = u"ABC";
    EXPECT_EQ(none.compare(none), 0);
    // A value without a kind sorts first; between two kinds the kind decides, so the number 5
    // precedes a date.
    EXPECT_EQ(none.compare(number), -1);
    EXPECT_EQ(number.compare(none), 1);
    EXPECT_EQ(number.compare(date), -1);
    EXPECT_EQ(text.compare(upper), 0);

    CellValue rowVersion;
    rowVersion.kind = cell_rowversion;
    auto records = RecordBuffer::create();
    records->begin({u"a", u"b", u"c", u"d"});
    // Each write fills the next column of the open row, so the order of this list is the order of
    // the columns. The row version was given no content and reads back as N.
    for (const CellValue* value : {&number, &date, &text, &rowVersion}) value->write(*records);
    records->endRow();
    EXPECT_EQ(korvane::testing::row_texts(*records), (std::vector<std::string>{"5 20010101 abc N"}));
}

// The tree: A, B {B1, B2 {B21}}, C, rows 0 to 5 in that order.
struct Tree {
    // Row numbers follow the walk with parents first, so a full walk reads 0 to 5. Levels are
    // shared pointers, and a null pointer marks a row without children.
    Tree() {
        auto b2 = std::make_shared<ResultTreeLevel>();
        b2->nodes.push_back(ResultRowRef{4, nullptr, 0, 0});
        auto b = std::make_shared<ResultTreeLevel>();
        b->nodes.push_back(ResultRowRef{2, nullptr, 0, 0});
        b->nodes.push_back(ResultRowRef{3, b2, 0, 0});
        top.nodes.push_back(ResultRowRef{0, nullptr, 0, 0});
        top.nodes.push_back(ResultRowRef{1, b, 0, 0});
        top.nodes.push_back(ResultRowRef{5, nullptr, 0, 0});
    }
    // Counts top rows only, from 0 to 2. The steps are not checked, so a larger index would run
    // past the end.
    ResultRowRef& node(int32_t index) {
        auto it = top.nodes.begin();
        std::advance(it, index);
        return *it;
    }
    ResultTreeLevel top;
};

// "row:depth" of every row the mode shows.
std::string walk(ResultTreeLevel& level, int32_t mode) {
    std::string text;
    // The end is made for the same level and mode as the beginning, and the loop stops when the
    // two compare equal.
    const ResultTreeIterator end = ResultTreeIterator::end(&level, mode);
    for (ResultTreeIterator it = ResultTreeIterator::begin(&level, mode); !(it == end); it.seek()) {
        if (!text.empty()) text += ' ';
        text += std::to_string(it.currentNode().row) + ":" + std::to_string(it.depth());
    }
    return text;
}

TEST(ResultTreeIteratorTest, ModesChooseTheRowsShownAndEntered) {
    struct Case {
        const char* name;
        int32_t mode;
        uint16_t flagsOfB;
        const char* expected;
    };
    // The flags go to B alone. In the last case B is entered but not shown, and its children still
    // stand at depth 1. B2 lacks the flag, so it is shown but not entered, and row 4 is missing.
    const Case cases[] = {
        {"every row, parents first", 0x00, 0, "0:0 1:0 2:1 3:1 4:2 5:0"},
        {"one level, every row shown", 0x12, 0, "0:0 1:0 5:0"},
        {"one level, totals only", 0x02, row_group_total, "1:0"},
        {"hidden row skipped with its children", 0x21, row_hidden, "0:0 5:0"},
        {"hidden row shown but not entered", 0x20, row_hidden, "0:0 1:0 5:0"},
        {"hidden flag ignored without 0x20", 0x01, row_hidden, "0:0 1:0 2:1 3:1 4:2 5:0"},
        {"totals only", 0x04, row_hierarchy_total, "1:0"},
        {"into hierarchy totals without showing them", 0x08, row_hierarchy_total, "0:0 2:1 3:1 5:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.node(1).flags = c.flagsOfB;
        EXPECT_EQ(walk(tree.top, c.mode), c.expected);
    }
}

TEST(ResultTreeIteratorTest, OneLevelModeNeverDescends) {
    Tree tree;
    // Marks the whole tree, so rows below the top pass the totals filter too. If the walk went
    // down, they would appear; unmarked, they would be rejected anyway and prove nothing. The
    // lambda captures itself by reference to recurse.
    std::function<void(ResultTreeLevel&)> markTotals = [&](ResultTreeLevel& level) {
        for (ResultRowRef& node : level.nodes) {
            node.flags = row_group_total;
            if (node.children) markTotals(*node.children);
        }
    };
    markTotals(tree.top);
    EXPECT_EQ(walk(tree.top, 0x02), "0:0 1:0 5:0");
}

TEST(ResultTreeIteratorTest, ALevelWhoseRowsAreAllRejectedBeginsAtItsEnd) {
    Tree tree;
    // No row carries a total flag, so begin passes over all of them and must stop at the end
    // instead of standing on a rejected row. An empty level behaves the same in mode 0.
    EXPECT_TRUE(ResultTreeIterator::begin(&tree.top, 0x02 | 0x04) == ResultTreeIterator::end(&tree.top, 0x06));
    ResultTreeLevel empty;
    EXPECT_TRUE(ResultTreeIterator::begin(&empty, 0) == ResultTreeIterator::end(&empty, 0));
}

TEST(ResultTreeIteratorTest, RowsInsideATransparentRowKeepTheDepthOfItsLevel) {
    // G0 (group total), T (transparent) {G1, G2 (group totals)}.
    auto inner = std::make_shared<ResultTreeLevel>();
    inner->nodes.push_back(ResultRowRef{2, nullptr, row_group_total, 1});
    inner->nodes.push_back(ResultRowRef{3, nullptr, row_group_total, 1});
    ResultTreeLevel top;
    top.nodes.push_back(ResultRowRef{0, nullptr, row_group_total, 1});
    top.nodes.push_back(ResultRowRef{1, inner, row_transparent, 0});
    // Mode 0x23 contains the one-level bit 0x02, yet the walk goes through T, because T is not
    // shown and its rows take its place at depth 0. In mode 0 T is an ordinary row and they stand
    // one deeper.
    EXPECT_EQ(walk(top, 0x23), "0:0 2:0 3:0");
    EXPECT_EQ(walk(top, 0x00), "0:0 1:0 2:1 3:1");
}

// Overall {G (group total) {D1}, T (transparent) {D2}}: the rows a walk shows below the unshown
// transparent row stand where G stands in every mode with 0x01, never a level below it.
TEST(ResultTreeIteratorTest, RowsBelowATransparentRowStandBesideItsPeers) {
    const struct {
        int32_t mode;
        const char* expected;
    } cases[] = {
        {0x21, "0:0 1:1 2:2 4:1"},
        {0x01, "0:0 1:1 2:2 4:1"},
        {0x25, "0:0 1:1"},
        {0x00, "0:0 1:1 2:2 3:1 4:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto group = std::make_shared<ResultTreeLevel>();
        group->nodes.push_back(ResultRowRef{2, nullptr, 0, 0});
        auto collected = std::make_shared<ResultTreeLevel>();
        collected->nodes.push_back(ResultRowRef{4, nullptr, 0, 0});
        auto inner = std::make_shared<ResultTreeLevel>();
        inner->nodes.push_back(ResultRowRef{1, group, row_group_total, 1});
        // T is a sibling of G. With T unshown, its detail row 4 gets the depth of G, which is 1,
        // while detail row 2 below G has depth 2.
        inner->nodes.push_back(ResultRowRef{3, collected, row_transparent, 1});
        ResultTreeLevel top;
        top.nodes.push_back(ResultRowRef{0, inner, row_overall_total, 0});
        EXPECT_EQ(walk(top, c.mode), c.expected);
    }
}

TEST(ResultTreeIteratorTest, ACopyOwnsItsChainAndAdvancesAlone) {
    Tree tree;
    ResultTreeIterator it = ResultTreeIterator::begin(&tree.top, 0);
    it.seek();
    it.seek();  // on B1, inside B
    ASSERT_EQ(it.currentNode().row, 2);
    ResultTreeIterator copy = it;
    EXPECT_TRUE(copy == it);
    // Two steps take the copy over B2 to B21, one level deeper. The original must stay on B1 at
    // depth 1, which fails if both share the positions of their levels.
    copy.seek();
    copy.seek();
    EXPECT_EQ(copy.currentNode().row, 4);
    EXPECT_EQ(copy.depth(), 2);
    EXPECT_EQ(it.currentNode().row, 2);
    EXPECT_EQ(it.depth(), 1);
    EXPECT_FALSE(copy == it);
}

TEST(ResultTreeIteratorTest, RecordsAheadAreTheFollowingOnesOfTheDeepestLevel) {
    Tree tree;
    auto ahead = [](const ResultTreeIterator& it, int distance) {
        std::string rows;
        // The rows are passed to the callback and joined without a separator, so "15" means rows 1
        // and 5.
        it.aheadInDeepest(distance, [&](const ResultRowRef& record) { rows += std::to_string(record.row); });
        return rows;
    };
    ResultTreeIterator it = ResultTreeIterator::begin(&tree.top, 0);
    EXPECT_EQ(ahead(it, 2), "15");  // on the level's first record: every one up to the distance
    EXPECT_EQ(ahead(it, 8), "15");  // the level ends first
    it.seek();                      // on B
    // Away from the first record, only the one exactly that far ahead is reported. With a constant
    // distance, a walk along a level thus meets each record once: at distance 1, A reports B and B
    // reports C.
    EXPECT_EQ(ahead(it, 1), "5");
    EXPECT_EQ(ahead(it, 2), "");  // the one two places on is past the end
    it.seek();                    // on B1, the first of B's records
    EXPECT_EQ(ahead(it, 8), "3");
    // The two steps go from B1 to B2 and then down to B21, the only row of its level.
    it.seek();
    it.seek();  // on B21, the last of its level
    EXPECT_EQ(ahead(it, 1), "");
    EXPECT_EQ(it.currentNode().row, 4);  // nothing moved
    EXPECT_EQ(it.depth(), 2);
}

TEST(ResultTreeLevelTest, ADeepCopySharesNoLevel) {
    Tree tree;
    auto copy = tree.top.deepCopy();
    ASSERT_EQ(copy->nodes.size(), 3u);
    // B is the top row with children, so it is the one that shows whether the levels below were
    // copied or shared.
    auto original = std::next(tree.top.nodes.begin());
    auto copied = std::next(copy->nodes.begin());
    EXPECT_NE(original->children, copied->children);
    // Emptying the copied level would empty the original too if both pointed to the same one.
    copied->children->nodes.clear();
    EXPECT_EQ(original->children->nodes.size(), 2u);
}

}  // namespace
}  // namespace korvane::query
