// The order of the cells and rows of a query result, values held outside a record set, and the
// result tree with the iterator that walks it in the modes the query result offers.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/wstring.h"
#include "query/compiler/order_column_spec.h"

namespace korvane::query {

// Orders two cells of record sets: first by the cell's type code, then by value for codes 2 to 8
// (strings without regard to letter case, byte strings exactly, references by table number then
// id bytes). A cell whose getter reads nothing orders before a read cell of the same code.
int compare_values_by_type(IRecordReader* readerA, int32_t rowA, int32_t columnA, IRecordReader* readerB, int32_t rowB,
                           int32_t columnB);

// The key cells of one row read once into memory and ordered exactly as compare_values_by_type
// orders the cells themselves, so that a row looked up among many keys reads its cells once. A key
// read without a reader orders before every key read with one and equals the others without.
class RowKeyCells {
public:
    RowKeyCells();
    RowKeyCells(const RowKeyCells& other);
    RowKeyCells(RowKeyCells&& other) noexcept;
    RowKeyCells& operator=(const RowKeyCells& other);
    RowKeyCells& operator=(RowKeyCells&& other) noexcept;
    ~RowKeyCells();

    // Replaces the key by cells [firstCell, firstCell + count) of row `row` (the reader is moved
    // there; a row it cannot seek is read where it stands, as the comparison of cells does).
    void read(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count);
    int compare(const RowKeyCells& other) const;
    // A hash of the key for keys that compare equal exactly when their cells are alike (no
    // number among them: 10.5 and 10.50 are equal); false for a key that holds a number.
    bool hash(size_t& out) const;

private:
    friend class RowKeyStore;
    struct Cell;
    std::vector<Cell> cells_;
    core::wstring units_;         // the strings, folded for case, end to end
    std::vector<uint8_t> bytes_;  // the byte strings, end to end
    core::wstring text_;          // the string being read (not copied with the key)
    bool withReader_ = false;
};

// Keys kept side by side for as long as their owner: the cells of every key in one array and
// their texts end to end, so that a kept key costs its cells and texts and no containers of its
// own (a grouping keeps one per group of its result). Ordered as RowKeyCells::compare orders the
// keys themselves.
class RowKeyStore {
public:
    RowKeyStore();
    RowKeyStore(const RowKeyStore&) = delete;
    RowKeyStore& operator=(const RowKeyStore&) = delete;
    ~RowKeyStore();

    // Keeps a copy of the key; answers its number (the count of keys kept before it).
    int32_t add(const RowKeyCells& key);
    int32_t size() const { return static_cast<int32_t>(kept_.size()); }
    int compare(int32_t a, int32_t b) const;
    int compare(int32_t a, const RowKeyCells& b) const;

private:
    struct Kept {
        uint32_t firstCell;
        uint32_t cellCount;
        uint32_t firstUnit;
        uint32_t firstByte;
        bool withReader;
    };
    std::vector<Kept> kept_;
    std::vector<RowKeyCells::Cell> cells_;
    core::wstring units_;
    std::vector<uint8_t> bytes_;
};

struct RowKeyCellsLess {
    bool operator()(const RowKeyCells& a, const RowKeyCells& b) const { return a.compare(b) < 0; }
};

// Keys that hash (RowKeyCells::hash) by their hash and compare.
struct RowKeyCellsHash {
    size_t operator()(const RowKeyCells& key) const {
        size_t out = 0;
        key.hash(out);
        return out;
    }
};
struct RowKeyCellsEqual {
    bool operator()(const RowKeyCells& a, const RowKeyCells& b) const { return a.compare(b) == 0; }
};

// Orders two rows by specs [first, last): each spec's reader and column; `reversed` and bit 0 of
// the flags each reverse that column's order.
int compare_rows(const std::vector<OrderColumnSpec>& specs, int32_t rowA, int32_t rowB, size_t first, size_t last);

// Row indexes ordered by compare_rows.
struct RowOrderLess {
    const std::vector<OrderColumnSpec>* specs = nullptr;
    size_t first = 0;
    size_t last = 0;
    bool operator()(int32_t a, int32_t b) const { return compare_rows(*specs, a, b, first, last) < 0; }
};

// A value held outside a record set; only the slot of its kind is meaningful.
struct CellValue {
    int32_t kind = cell_null;
    core::Numeric number;
    core::Date date;
    core::wstring text;
    std::vector<uint8_t> bytes;
    TableRecordRef ref;
    bool flag = false;

    int compare(const CellValue& other) const;
    // Writes the value into the writer's current column; kinds without a setter write NULL.
    void write(IRecordWriter& writer) const;
    // Reads the cell of a record set (the reader positioned on its row).
    static CellValue read(IRecordReader& reader, int32_t column);
};

// Row flags of the result tree.
enum ResultRowFlag : uint16_t {
    row_group_total = 0x01,
    row_hierarchy_total = 0x02,
    row_transparent = 0x10,
    row_overall_total = 0x20,
    row_unshown = 0x40,
    row_built = 0x80,
    row_hidden = 0x200,
};

struct ResultTreeLevel;

// One row of the tree. Copies share the child level. The members lie so that a record is 24
// bytes (a level's node 40): a walk of a large result goes through millions of them.
struct ResultRowRef {
    ResultRowRef() = default;
    ResultRowRef(int32_t row, std::shared_ptr<ResultTreeLevel> children, uint16_t flags, uint16_t grouping)
        : row(row), flags(flags), grouping(grouping), children(std::move(children)) {}

    int32_t row = -1;  // -1: the node stands for no data row
    uint16_t flags = 0;
    uint16_t grouping = 0;
    std::shared_ptr<ResultTreeLevel> children;

    bool hasChildren() const;
};
static_assert(sizeof(ResultRowRef) == 24);

// A level of the tree: its rows in order. std::list is doubly linked and closed by a sentinel, so
// positions stay valid while other rows move, and its sort is a stable merge sort.
struct ResultTreeLevel {
    std::list<ResultRowRef> nodes;

    ResultTreeLevel() = default;
    ResultTreeLevel(const ResultTreeLevel&) = default;
    ResultTreeLevel(ResultTreeLevel&&) = default;
    ResultTreeLevel& operator=(const ResultTreeLevel&) = default;
    ResultTreeLevel& operator=(ResultTreeLevel&&) = default;
    // Takes apart, in a loop, the levels below that no one else holds: a tree as deep as a
    // TOTALS BY list is long goes without a call per level.
    ~ResultTreeLevel();

    // A new level with a copy of every node whose child levels are copied too (in a loop, as
    // deep as the tree is).
    std::shared_ptr<ResultTreeLevel> deepCopy() const;
    bool empty() const { return nodes.empty(); }
};

// A node of the tree the totals computation builds, before it becomes result nodes.
struct TotalsTreeNode {
    int32_t row = -1;
    uint16_t flags = 0;
    std::vector<TotalsTreeNode> children;
};

// Appends a copy of a row of the result's record set as its new last row; answers its index.
class ResultRowCopier {
public:
    virtual ~ResultRowCopier() = default;
    virtual int32_t copyRow(int32_t row) = 0;
};

// The copier of a record set that is both reader and writer (a RecordBuffer).
class RecordSetRowCopier final : public ResultRowCopier {
public:
    RecordSetRowCopier(IRecordReader* reader, IRecordWriter* writer) : reader_(reader), writer_(writer) {}
    int32_t copyRow(int32_t row) override;

private:
    IRecordReader* reader_;
    IRecordWriter* writer_;
};

// Appends one detail row per row of the record set, in row order (row i, flags 0, grouping 0, no
// children); answers the number of rows.
int32_t fillRowList(IRecordReader* rows, ResultTreeLevel& level);

// Sorts a level's rows with a stable merge sort by the order given, reading each row's cells once.
void sort_level_rows(ResultTreeLevel& level, const RowOrderLess& less);

// A position in a result tree; mode bits as the query result uses them (0x01 totals/transparent
// rules, 0x02 one level, 0x04 descend only into totals, 0x08 only into hierarchy totals, 0x10,
// 0x20 hide rows flagged 0x200). The level must outlive the iterator; the tree must not change
// while it walks. The levels entered are a stack of its own (a copy copies it), walked in loops:
// a tree as deep as a TOTALS BY list is long costs no stack, and a step costs the same at any
// depth.
class ResultTreeIterator {
public:
    ResultTreeIterator(ResultTreeLevel* level, bool atEnd, int32_t mode);

    static ResultTreeIterator begin(ResultTreeLevel* level, int32_t mode);
    static ResultTreeIterator end(ResultTreeLevel* level, int32_t mode);

    // Next shown row (step, then skip). Must not be called at the end.
    void seek();
    void step();
    void skip();
    bool atEnd() const { return levels_.front().current == levels_.front().level->nodes.end(); }

    // The row the deepest level entered stands on.
    ResultRowRef& currentNode() const;
    // Calls `f` with the record `distance` places after the current one in the deepest level
    // entered, or, on the level's first record, with every record up to that one (a walk asks
    // for the rows it will read soon). Moves nothing.
    template <class F>
    void aheadInDeepest(int distance, F&& f) const {
        const Entered& deepest = levels_.back();
        const auto end = deepest.level->nodes.end();
        const bool first = deepest.current == deepest.level->nodes.begin();
        auto at = deepest.current;
        for (int i = 1; i <= distance && at != end; ++i)
            if (++at != end && (first || i == distance)) f(*at);
    }
    // Levels entered below the top; levels entered through transparent rows do not count when
    // the mode has bit 0x01 (their rows show at the depth of the level that holds that row).
    int32_t depth() const;

    // Calls `f` with the row each level above the deepest stands on (the current row's
    // ancestors), from the top down.
    template <class F>
    void eachEntered(F&& f) const {
        for (size_t i = 0; i + 1 < levels_.size(); ++i) f(static_cast<const ResultRowRef&>(*levels_[i].current));
    }

    friend bool operator==(const ResultTreeIterator& a, const ResultTreeIterator& b);

private:
    struct Entered {
        ResultTreeLevel* level;
        std::list<ResultRowRef>::iterator current;
    };

    bool rejected(const ResultRowRef& row) const;
    bool hidden(const ResultRowRef& row) const;
    bool mayEnter(const ResultRowRef& row) const;
    // One move at the deepest level: into the children of its row, or past the row.
    void stepDeepest();
    // Leaves the levels that reached their ends and passes rejected rows until a shown row or
    // the end of the top level; with `skipTop` false it stops as soon as the top level is the
    // deepest (a step does not skip at the top).
    void settle(bool skipTop);
    void enter(ResultRowRef& row);
    void leave();

    std::vector<Entered> levels_;  // the top level first; each further one the children of the row before
    int32_t counted_ = 0;          // levels entered that depth() counts
    int32_t mode_ = 0;
};

}  // namespace korvane::query
