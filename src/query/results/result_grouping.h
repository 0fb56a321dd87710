// One grouping of a query result with TOTALS: its description as the run fills it, its own record
// set and record tree as the totals computation builds them, and a plain back pointer to the
// result that owns it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "interfaces/query_result.h"
#include "interfaces/record_set.h"
#include "platform/core/date.h"
#include "platform/core/object.h"
#include "platform/core/wstring.h"
#include "query/compiler/result_tree.h"
#include "query/results/value_list_order.h"

namespace korvane::query {

class QueryResultData;
class GroupRowHandle;    // a row handle of this grouping's own record set
struct RowKeyMapHolder;  // the group map the totals computation makes
class GroupKeyClasses;   // the rows' keys numbered for the selections' builds

// The PERIODS settings of a TOTALS BY item.
struct GroupingPeriod {
    core::Date start;
    core::Date end;
    int32_t unit = 0;  // the query language's period unit, 0 none
};

// A further cell copied into each grouping row: its record set, its cell, and the number of cells
// of its item (only on the item's first cell; 1 on the others). `groupedValue`: the cell holds the
// grouped reference itself (of which the key cell reads the key), so a row made for a reference
// holds that reference here too.
struct GroupingExtraCell {
    int32_t rowSet = 0;
    int32_t cell = 0;
    int32_t count = 1;
    bool groupedValue = false;
};

class ResultGrouping final : public core::Implements<IResultGrouping, IGroupingDescription> {
public:
    ResultGrouping();
    ~ResultGrouping() override;

    static core::InterfacePtr<ResultGrouping> create();

    // ---- members, as the run and the totals computation fill them
    int32_t key = 0;  // the groupingKey: the TOTALS item's position
    core::wstring name;
    core::InterfacePtr<IRecordReader> recordReader;
    core::InterfacePtr<IRecordWriter> recordWriter;
    // Per element of the result's row sets: a cell there -> the cell of this grouping's record set.
    std::vector<std::map<int32_t, int32_t>> cellMap;
    std::shared_ptr<ResultTreeLevel> ownTree;
    bool overall = false;
    bool hierarchy = false;
    bool keepsDetailRecords = false;
    int32_t levelCount = 1;  // the descriptionWord: the levels of ownTree
    int32_t column = 0;
    int32_t rowSetIndex = -1;
    int32_t firstCell = -1;
    int32_t cellCount = 1;
    int32_t parentRowSet = -1;
    int32_t parentCell = -1;
    std::vector<GroupingExtraCell> extraCells;
    std::vector<int32_t> extraColumns;
    int32_t sameFieldColumn = 0;
    bool pairedInMemory = false;
    int32_t groupMapWord = -1;
    std::shared_ptr<RowKeyMapHolder> groupMap;
    // Made by the first selection that groups records by this grouping (grouped_selection.h).
    std::shared_ptr<GroupKeyClasses> keyClasses;
    GroupingPeriod period;
    bool keepsValues = false;
    std::set<int32_t> nullKeyRows;

    // The result that owns this grouping (not counted); null once detached.
    QueryResultData* result() const { return result_; }
    void setResult(QueryResultData* result) { result_ = result; }
    // Forgets the result and the rows indexed by key values; called when the result goes.
    void detachResult();
    bool hasNullKeyRow(int32_t row) const { return nullKeyRows.count(row) != 0; }

    // The cell of this grouping's record set that stands for cell `cell` of row set `rowSetIndex`
    // of the result: the reader and that cell, true; false when the cell is not mapped. A row set
    // beyond cellMap is the range error "vector".
    bool mapCell(int32_t rowSetIndex, int32_t cell, IRecordReader*& reader, int32_t& outCell) const;
    // Makes this grouping's record set anew (replacing the earlier reader and writer), with a
    // column for each key cell, the parent cell (hierarchy only) and each extra cell.
    void createLevelRows();
    // Appends a grouping row copied from row `row` of the result's row sets (every reader of the
    // result moves to that row): the key cells, the parent cell of a hierarchy grouping, the extra
    // cells. With keepsValues, a row whose key cells are all NULL is recorded in nullKeyRows.
    // Answers the new row's number in this grouping's record set.
    int32_t addRow(QueryResultData& result, int32_t row);
    // The handle of a row of this grouping's record set: the living one, or a new one.
    core::InterfacePtr<GroupRowHandle> handleForRow(int32_t row);

    // Row handles by row (not counted: a handle leaves these when it goes).
    std::set<GroupRowHandle*> handleSet;
    std::map<int32_t, GroupRowHandle*> handleMap;
    std::map<int32_t, ResultRowRef> parentRecords;
    bool handlesByKeyReady = false;
    std::map<GroupValueCells, core::InterfacePtr<core::IUnknown>, ValueListLess> handlesByKey;

    // IResultGrouping
    int32_t groupingKey() override { return key; }
    void columnInfo(ResultColumnDescription& out) override;
    int32_t descriptionWord() override { return levelCount; }
    int32_t extraColumnCount() override;
    int32_t extraColumnIndex(int32_t index) override { return index; }
    void extraColumnInfo(int32_t index, ResultColumnDescription& out) override;
    void childHandles(core::IUnknown* handle, std::vector<core::InterfacePtr<core::IUnknown>>& out) override;
    core::InterfacePtr<core::IUnknown> keyValues(core::IUnknown* handle) override;
    core::InterfacePtr<core::IUnknown> handleByKey(core::IUnknown* keyValues) override;
    bool valueAtHandle(core::IUnknown* handle, core::Value& out) override;
    bool sameFieldValueAtHandle(core::IUnknown* handle, core::Value& out) override;
    bool extraValueAtHandle(core::IUnknown* handle, int32_t index, core::Value& out) override;
    core::IUnknown* reserved15() override { return nullptr; }
    int32_t reserved16() override { return -100; }
    void reserved17(core::IUnknown** out) override {
        if (out) *out = nullptr;
    }
    int32_t hierarchyKind() override;

    // IGroupingDescription
    void describe(GroupingDescription& out) override;

private:
    friend class GroupRowHandle;

    // Takes a handle that goes out of the handle set and map.
    void forgetHandle(GroupRowHandle* handle);
    // Fills parentRecords from ownTree when it is empty (hierarchy groupings).
    void buildParentRecords();
    // The key cells of a row of the own record set; false when there is no such row.
    bool readKeyValues(int32_t row, GroupValueCells& out);
    // The value of result column `valueColumn` at the row of a handle.
    bool valueAtRow(core::IUnknown* handle, int32_t valueColumn, core::Value& out);

    QueryResultData* result_ = nullptr;
};

}  // namespace korvane::query
