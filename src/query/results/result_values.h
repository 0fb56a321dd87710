// Reading the values of a query result: the readers that find the record set, row and cell of a
// result column at a position (the current record of a selection, a row handle, a grouping row, the
// current rows of a whole result), the cell rules they share (conversion, composite values, nested
// results), and the totals cells with the finishing of difference pairs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "query/compiler/expr_node_ref.h"
#include "query/compiler/result_tree.h"

namespace core {
class IValueTableRow;
class IValueTreeRow;
}  // namespace core

namespace korvane::query {

class QueryResultData;
class ResultGrouping;
class ResultSelection;
class TotalsAccumulator;

// The running total of one totals column of a result.
struct TotalsCell {
    ExprNodeRef node;  // the column's aggregate
    int32_t rowSet = -1;
    int32_t firstCell = -1;
    std::shared_ptr<TotalsAccumulator> accumulator;
    bool isPaired = false;  // member of a first-and-last pair
    bool isFirstOfPair = false;
    int32_t pairSlot = 0;
    bool firstOfDiff = false;  // first member of a difference pair
    bool secondOfDiff = false;
    int32_t partnerIndex = 0;  // the cell of the other member of its difference pair
    int32_t codeIndex = 0;     // the side code that finishes its pair
};

// The flags that make a record of a result tree a totals record (0x0023), and those that make it
// no detail record (0x0033: totals records and placeholders).
inline constexpr uint16_t totals_record_flags = row_group_total | row_hierarchy_total | row_overall_total;
inline constexpr uint16_t non_detail_flags = totals_record_flags | row_transparent;
// A filler record whose carried values are all numeric zero (always with 0x0040).
inline constexpr uint16_t row_carried_zero = 0x0100;
inline bool is_detail_record(const ResultRowRef& record) { return (record.flags & non_detail_flags) == 0; }

// Replaces the accumulated values of the members of difference pairs by the pair's sides: with
// side code 0 the first member gets a - b and the second 0; code 1 the first 0 and the second
// a - b; code 2 a - b, or 0 when it is negative; any other code NULL (a the member's own total, b
// its partner's, both as they stood before finishing; a value that is no number counts as 0).
void finish_difference_pairs(std::vector<TotalsCell>& cells, const std::vector<int32_t>& sideCodes);

// One totals cell per totals column of the result, each with a new accumulator of the column's
// aggregate; with `withPairs` the first-and-last pair fields are copied too.
std::vector<TotalsCell> make_totals_cells(const QueryResultData& result, bool withPairs);
// Adds the totals columns of `record` of `selection` (its cells where the selection finds them).
void accumulate_record(ResultSelection& selection, const ResultRowRef& record, std::vector<TotalsCell>& cells);
// The accumulated value of a cell as a script value; false without an accumulator.
bool totals_cell_value(QueryResultData& result, const TotalsCell& cell, core::Value& out);

// Where the cells of a column lie at one position.
struct CellPlace {
    IRecordReader* reader = nullptr;
    int32_t row = -1;
    int32_t cell = -1;
};

// The script values of the references last converted at a few cell numbers. A walk reads the
// same references again and again (a group's keys in the group record and in each of its detail
// records), and a reference cell converts from the reference alone, so an equal reference takes
// the value made before (the same object: a reference value does not change once made) instead
// of a new one from the connection. Kept by a selection, which one thread walks at a time.
class ReferenceValueMemo {
public:
    // The value made for `ref` when it was the last reference converted at a cell of this number.
    const core::Value* find(int32_t cell, const TableRecordRef& ref) const {
        const Entry& entry = entries_[slot(cell)];
        return entry.filled && entry.cell == cell && entry.ref == ref ? &entry.value : nullptr;
    }
    void keep(int32_t cell, const TableRecordRef& ref, const core::Value& value) {
        Entry& entry = entries_[slot(cell)];
        entry.cell = cell;
        entry.ref = ref;
        entry.value = value;
        entry.filled = true;
    }

private:
    struct Entry {
        bool filled = false;
        int32_t cell = -1;
        TableRecordRef ref;
        core::Value value;
    };
    static size_t slot(int32_t cell) { return static_cast<size_t>(cell) & 3; }
    std::array<Entry, 4> entries_;
};

// Finds cell `cell` of row set `rowSet` at a position; false when nothing holds it.
class CellLocator {
public:
    virtual bool locate(int32_t rowSet, int32_t cell, CellPlace& out) = 0;
    // Where the references read through this locator are remembered; none by default.
    virtual ReferenceValueMemo* referenceMemo() { return nullptr; }

protected:
    ~CellLocator() = default;
};

// Where the selection finds cell `cell` of row set `rowSet` at `record` of its tree (asking the
// parents at their current records when the record is a totals record it cannot place).
bool locate_record_cell(ResultSelection& selection, const ResultRowRef& record, int32_t rowSet, int32_t cell,
                        CellPlace& out);

// Converts the cell of the reader at its current row through the result's connection. Without a
// connection the simple kinds (NULL, UNDEFINED, Boolean, Numeric, Date, String) convert as the
// connection converts them and any other kind raises DataBaseException with a clear text.
void convert_cell(QueryResultData& result, IRecordReader& reader, int32_t cell, core::Value& out);

// The value of column `column` of `result` where the locator finds its cells (NULL when they
// cannot be found). A nested-table column gives a nested result over `nestedRow` (-1: no rows).
void read_column_value(QueryResultData& result, int32_t column, CellLocator& locator, int32_t nestedRow,
                       core::Value& out);

// A new result over the nested rows held in column `column` at `row` of the result's first record
// set; without rows when `row` is -1. It shares the result's connection.
core::InterfacePtr<QueryResultData> nested_result(QueryResultData& result, int32_t column, int32_t row);

// A new in-memory record set (made through the current process) begun with `columnCount`
// unnamed columns: its writing and its reading faces.
struct RecordBufferFaces {
    core::InterfacePtr<IRecordWriter> writer;
    core::InterfacePtr<IRecordReader> reader;
};
RecordBufferFaces new_record_buffer(int32_t columnCount);

// The readers. Each answers false only when there is no position at all.
bool value_at_current_record(ResultSelection& selection, int32_t column, core::Value& out);
bool value_at_row_handle(ResultSelection& selection, int32_t column, core::IUnknown* handle, core::Value& out);
bool value_at_grouping_row(ResultGrouping& grouping, int32_t row, int32_t column, core::Value& out);
// Every visible column of the current rows of the result's record sets, into the cells of `target`
// (a nested result as a value table).
void row_values(QueryResultData& result, core::IValueTableRow& target);

// Writes every visible column of the selection's current record into the cells of `target`
// (NULL where nothing can be read; a nested result as a value table).
void copy_record(QueryResultData& result, core::IValueTableRow& target, ResultSelection& selection);
// The same into a value-tree row: each value is converted once, by the tree's column.
void copy_record(QueryResultData& result, core::IValueTreeRow& target, ResultSelection& selection);

// The value of a column at the record of grouping `grouping` that encloses the current record (or
// the record of `handle`): read in the first selection, from `selection` up through its parents,
// whose grouping list holds the grouping. False when none does.
bool enclosing_grouping_value(ResultSelection& selection, int32_t grouping, int32_t column, core::Value& out,
                              core::IUnknown* handle);

// The side codes of the difference pairs at `record` of `selection`, one per side-code entry of
// the result; `groupingRows` maps a grouping number to the row of its record on the record's path.
// False when the result has no difference pairs.
bool side_codes(QueryResultData& result, ResultSelection& selection, const ResultRowRef& record,
                const std::map<int32_t, int32_t>& groupingRows, std::vector<int32_t>& out);

}  // namespace korvane::query
