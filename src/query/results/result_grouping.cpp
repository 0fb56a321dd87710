// ResultGrouping: one grouping of a result with TOTALS. Its own record set (made by
// createLevelRows, filled by addRow), the row handles it hands out, the values at those handles,
// the rows under a row of a hierarchy grouping and the index of its rows by key values.
#include "query/results/result_grouping.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/core/exception.h"
#include "query/results/group_row_handle.h"
#include "query/results/query_result_data.h"
#include "query/results/result_values.h"

namespace korvane::query {

namespace {

// A row handle as the component faces hand it out.
core::InterfacePtr<core::IUnknown> handle_face(const core::InterfacePtr<GroupRowHandle>& handle) {
    // A null handle stays null, so callers can wrap the result of handleForRow without a test of
    // their own.
    if (!handle) return nullptr;
    return core::InterfacePtr<core::IUnknown>(static_cast<IGroupRowHandle*>(handle.get()));
}

// A bad index throws, but a valid index can still give null when that slot holds no reader, so
// addRow tests the pointer it gets. The pointer is borrowed: result.rowSets keeps the reference.
IRecordReader* row_set_at(QueryResultData& result, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= result.rowSets.size()) throw std::out_of_range("vector");
    return result.rowSets[static_cast<size_t>(index)].get();
}

// Every record of a tree, in the order of the tree iterator with mode word 0.
template <class Visit>
void for_each_record(ResultTreeLevel* tree, Visit visit) {
    // A grouping without a tree counts as one without records.
    if (tree == nullptr) return;
    for (auto it = ResultTreeIterator::begin(tree, 0); !it.atEnd(); it.seek()) visit(it.currentNode());
}

}  // namespace

ResultGrouping::ResultGrouping() = default;

ResultGrouping::~ResultGrouping() {
    // A handle that outlives its grouping keeps its row and loses its grouping.
    for (GroupRowHandle* handle : handleSet) handle->grouping_.detach();
}

// Makes the object through the component interface and casts back to the class. The new pointer is
// made while `face` still holds its reference; a failed creation gives null, not an exception.
core::InterfacePtr<ResultGrouping> ResultGrouping::create() {
    core::InterfacePtr<IResultGrouping> face;
    if (core::create_instance<ResultGrouping>(nullptr, IResultGrouping::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    return core::InterfacePtr<ResultGrouping>(static_cast<ResultGrouping*>(face.get()));
}

// Cuts the link to the result. From then on valueAtRow returns false, extraColumnCount gives 0 and
// the descriptions keep only names, while keyValues still works because it reads the grouping's
// own rows. Clearing handlesByKey releases the handles the index held, each of which points back
// here through grouping_.
void ResultGrouping::detachResult() {
    result_ = nullptr;
    handlesByKey.clear();
    keyClasses.reset();
}

// ---- the own record set

bool ResultGrouping::mapCell(int32_t rowSetIndex, int32_t cell, IRecordReader*& reader, int32_t& outCell) const {
    // Translates a cell of the result's row sets into the cell of this grouping's record set that
    // holds its copy. A row set index outside cellMap throws; a cell that is not mapped returns
    // false and leaves both outputs as they were.
    if (rowSetIndex < 0 || static_cast<size_t>(rowSetIndex) >= cellMap.size()) throw std::out_of_range("vector");
    const auto& map = cellMap[static_cast<size_t>(rowSetIndex)];
    auto found = map.find(cell);
    if (found == map.end()) return false;
    reader = recordReader.get();
    outCell = found->second;
    return true;
}

// Sizes the buffer for the cells addRow copies: the key cells, one parent cell for a hierarchy,
// then the extra cells. With two key cells, a hierarchy and three extras that is 1 + 2 + 3 = 6
// columns. It must run before addRow, which throws without a reader and writer.
void ResultGrouping::createLevelRows() {
    const int32_t columns = (hierarchy ? 1 : 0) + cellCount + static_cast<int32_t>(extraCells.size());
    RecordBufferFaces faces = new_record_buffer(columns);
    recordWriter = std::move(faces.writer);
    recordReader = std::move(faces.reader);
}

int32_t ResultGrouping::addRow(QueryResultData& result, int32_t row) {
    if (!recordWriter || !recordReader) throw core::Exception(u"query result: the grouping has no record set");
    // Every row set is moved to the row first, since the key, the parent and the extra cells may
    // each come from a different one.
    for (const auto& reader : result.rowSets) {
        if (reader) reader->seek(row);
    }
    IRecordReader* keys = row_set_at(result, rowSetIndex);
    if (keys == nullptr) throw std::out_of_range("vector");
    if (keepsValues) {
        // A type cell that leads a composite key is not part of the value.
        const ResultColumn* described =
            column >= 0 && static_cast<size_t>(column) < result.columns.size() ? result.columns[column].get() : nullptr;
        // With a type column and cellCount 3, cells 1 and 2 alone decide: if both are NULL the row
        // counts as a NULL key, even though cell 0 holds a type code.
        const int32_t first = described && described->isTypeColumn ? 1 : 0;
        bool allNull = true;  // also when the key has no cell after its type cell
        for (int32_t i = first; i < cellCount && allNull; ++i) allNull = keys->typeKind(firstCell + i) == cell_null;
        // The row is not ended yet, so the current count is the index it will get: with four
        // finished rows, 4 is inserted here and 4 is returned at the end.
        if (allNull) nullKeyRows.insert(recordReader->rowCount());
    }
    // The key cells go first because readKeyValues reads them back from cell 0 on. The order of
    // the copies below must match the layout counted in createLevelRows.
    for (int32_t i = 0; i < cellCount; ++i) recordWriter->copyValue(keys, firstCell + i, 0);
    if (hierarchy) {
        IRecordReader* parents = row_set_at(result, parentRowSet);
        if (parents == nullptr) throw std::out_of_range("vector");
        recordWriter->copyValue(parents, parentCell, 0);
    }
    for (const GroupingExtraCell& extra : extraCells) {
        IRecordReader* source = row_set_at(result, extra.rowSet);
        if (source == nullptr) throw std::out_of_range("vector");
        recordWriter->copyValue(source, extra.cell, 0);
    }
    recordWriter->endRow();
    return recordReader->rowCount() - 1;
}

// ---- row handles

core::InterfacePtr<GroupRowHandle> ResultGrouping::handleForRow(int32_t row) {
    // While a handle for the row is registered, the same object is handed out again. handleMap and
    // handleSet hold plain pointers and do not keep it alive; forgetHandle takes it out of both.
    auto found = handleMap.find(row);
    if (found != handleMap.end()) return core::InterfacePtr<GroupRowHandle>(found->second);
    core::InterfacePtr<IGroupRowHandleObject> face;
    if (core::create_instance<GroupRowHandle>(nullptr, IGroupRowHandleObject::iid, face.putVoid()) < 0 || !face)
        throw std::bad_alloc();
    core::InterfacePtr<GroupRowHandle> handle(static_cast<GroupRowHandle*>(face.get()));
    handle->row_ = row;
    handle->grouping_ = core::InterfacePtr<ResultGrouping>(this);
    handleSet.insert(handle.get());
    handleMap[row] = handle.get();
    return handle;
}

void ResultGrouping::forgetHandle(GroupRowHandle* handle) {
    handleSet.erase(handle);
    auto found = handleMap.find(handle->row());
    // The map entry goes only if it still names this handle, so another handle registered for the
    // same row stays.
    if (found != handleMap.end() && found->second == handle) handleMap.erase(found);
}

void ResultGrouping::buildParentRecords() {
    // Built once, on first need, and only for a hierarchy with a tree. Later calls return as soon
    // as the map has entries.
    if (!hierarchy || !ownTree || !parentRecords.empty()) return;
    for_each_record(ownTree.get(), [&](const ResultRowRef& record) {
        // Only records with children are kept, so a row missing here has nothing below it. If a
        // row occurs more than once with children, the first record met wins.
        if (record.hasChildren()) parentRecords.emplace(record.row, record);
    });
}

bool ResultGrouping::readKeyValues(int32_t row, GroupValueCells& out) {
    // On failure `out` is untouched. On success its values are replaced, but listKind is left to
    // the caller.
    if (!recordReader || !recordReader->seek(row)) return false;
    out.values.assign(static_cast<size_t>(std::max(cellCount, 0)), CellValue{});
    for (int32_t i = 0; i < cellCount; ++i) readCell(*recordReader, i, out.values[static_cast<size_t>(i)]);
    return true;
}

// ---- IResultGrouping

namespace {

const ResultColumn* result_column(const QueryResultData* result, int32_t index) {
    if (!result || index < 0 || static_cast<size_t>(index) >= result->columns.size()) return nullptr;
    return result->columns[index].get();
}

// Without a column, the width and value type in `out` stay as the caller set them.
void describe_column(const core::wstring& name, const ResultColumn* column, ResultColumnDescription& out) {
    out.name = name;
    out.title = name;
    out.tooltip = name;
    if (column) {
        out.width = column->width;
        out.valueType = column->valueType;
    }
}

}  // namespace

void ResultGrouping::columnInfo(ResultColumnDescription& out) {
    describe_column(name, result_column(result_, column), out);
    out.kind = ResultColumnDescription::grouping_column;
    out.pairRole = pairedInMemory ? ResultColumnDescription::pair_in_memory : ResultColumnDescription::no_pair;
}

int32_t ResultGrouping::extraColumnCount() { return result_ ? static_cast<int32_t>(extraColumns.size()) : 0; }

void ResultGrouping::extraColumnInfo(int32_t index, ResultColumnDescription& out) {
    if (!result_ || index < 0 || static_cast<size_t>(index) >= extraColumns.size()) return;
    const ResultColumn* extra = result_column(result_, extraColumns[index]);
    describe_column(extra ? extra->name : core::wstring(), extra, out);
    out.kind = ResultColumnDescription::detail_column;
}

void ResultGrouping::childHandles(core::IUnknown* handle, std::vector<core::InterfacePtr<core::IUnknown>>& out) {
    // A null handle asks for the top level. Handles are appended, so what `out` already holds is
    // kept.
    if (handle == nullptr) {
        // The one row of an OVERALL grouping needs no record tree.
        if (overall) {
            out.push_back(handle_face(handleForRow(0)));
            return;
        }
        if (!ownTree) return;
        for (const ResultRowRef& record : ownTree->nodes) out.push_back(handle_face(handleForRow(record.row)));
        return;
    }
    if (!hierarchy || !ownTree) return;
    const std::optional<int32_t> row = row_of_handle(handle);
    if (!row) return;
    buildParentRecords();
    auto found = parentRecords.find(*row);
    if (found == parentRecords.end() || !found->second.children) return;
    out.reserve(out.size() + found->second.children->nodes.size());
    for (const ResultRowRef& child : found->second.children->nodes) out.push_back(handle_face(handleForRow(child.row)));
}

core::InterfacePtr<core::IUnknown> ResultGrouping::keyValues(core::IUnknown* handle) {
    // The key is read from the grouping's own rows: the result is not needed.
    const std::optional<int32_t> row = row_of_handle(handle);
    if (!row) return nullptr;
    buildParentRecords();
    core::InterfacePtr<GroupValueList> list = newGroupValueList();
    if (!list) throw std::bad_alloc();
    if (!overall) {
        auto found = parentRecords.find(*row);
        // Marks the key of a hierarchy total. handleByKey puts the same 2 into its index, so a key
        // made here carries the mark its record has there. This needs buildParentRecords to have
        // run.
        if (found != parentRecords.end() && (found->second.flags & row_hierarchy_total) != 0) list->listKind = 2;
        if (!readKeyValues(*row, *list)) return nullptr;
    }
    return core::InterfacePtr<core::IUnknown>(static_cast<IGroupValueList*>(list.get()));
}

core::InterfacePtr<core::IUnknown> ResultGrouping::handleByKey(core::IUnknown* keyValues) {
    const GroupValueList* key = as_group_value_list(keyValues);
    if (key == nullptr) return nullptr;
    if (overall) return handle_face(handleForRow(0));
    // A key with a different number of values cannot belong to this grouping, so the index is not
    // even built for it.
    if (key->values.size() != static_cast<size_t>(std::max(cellCount, 0))) return nullptr;
    if (!handlesByKeyReady) {
        handlesByKeyReady = true;
        for_each_record(ownTree.get(), [&](const ResultRowRef& record) {
            GroupValueCells cells;
            cells.listKind = (record.flags & row_hierarchy_total) != 0 ? 2 : 0;
            if (!readKeyValues(record.row, cells)) return;
            // When two records have equal keys, emplace keeps the handle of the first in tree
            // order. The index owns its handles, so they live on between calls.
            handlesByKey.emplace(std::move(cells), handle_face(handleForRow(record.row)));
        });
    }
    auto found = handlesByKey.find(static_cast<const GroupValueCells&>(*key));
    return found == handlesByKey.end() ? nullptr : found->second;
}

bool ResultGrouping::valueAtRow(core::IUnknown* handle, int32_t valueColumn, core::Value& out) {
    const std::optional<int32_t> row = row_of_handle(handle);
    if (!row || !result_) return false;
    if (overall) {
        // An overall grouping has row 0 only, and its value there is an empty Value with success.
        if (*row != 0) return false;
        out = core::Value();
        return true;
    }
    return value_at_grouping_row(*this, *row, valueColumn, out);
}

bool ResultGrouping::valueAtHandle(core::IUnknown* handle, core::Value& out) { return valueAtRow(handle, column, out); }

bool ResultGrouping::sameFieldValueAtHandle(core::IUnknown* handle, core::Value& out) {
    return valueAtRow(handle, sameFieldColumn, out);
}

bool ResultGrouping::extraValueAtHandle(core::IUnknown* handle, int32_t index, core::Value& out) {
    if (index < 0 || static_cast<size_t>(index) >= extraColumns.size()) return false;
    // `index` is a position in extraColumns; the entry there is the result column to read. With
    // extraColumns {4, 7}, index 1 reads column 7.
    return valueAtRow(handle, extraColumns[static_cast<size_t>(index)], out);
}

// Gives 1 without a hierarchy, 2 for a hierarchy that keeps its detail records and 3 for one that
// does not.
int32_t ResultGrouping::hierarchyKind() {
    if (!hierarchy) return 1;
    return keepsDetailRecords ? 2 : 3;
}

void ResultGrouping::describe(GroupingDescription& out) {
    out.name = name;
    out.title = name;
    out.tooltip = name;
    // The value type is set only while the result is attached and the column index is valid;
    // otherwise the caller's stays.
    if (const ResultColumn* described = result_column(result_, column)) out.valueType = described->valueType;
    out.descriptionWord = levelCount;
    out.overall = overall;
}

}  // namespace korvane::query
