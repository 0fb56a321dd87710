// Reading the values of a query result. Relies on the result's members as the run fills them
// (query_result_data.h), on the selection's current record and maps (result_selection.h) and on
// the groupings' cell maps into their own record sets (result_grouping.h).
#include "query/results/result_values.h"

#include <algorithm>
#include <cassert>

#include "interfaces/result_selection.h"
#include "interfaces/table_source.h"
#include "platform/core/context_exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/core/value_tree.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/totals_value.h"
#include "query/results/query_result_data.h"
#include "query/results/result_grouping.h"
#include "query/results/result_selection.h"
#include "query/results/results_support.h"

namespace korvane::query {

namespace {

// An unshown record can still pass as a detail record here, because row_unshown is tested
// separately; callers that read a row must check both.
bool is_detail(const ResultRowRef& record) { return (record.flags & non_detail_mask) == 0; }

// The cell of a grouping's own record set that stands for cell `cell` of row set `rowSet`.
// A row set the grouping has no map for holds no cell of it.
bool grouping_cell(const ResultGrouping& grouping, int32_t rowSet, int32_t cell, int32_t& out) {
    // The map is chosen by row set number, so a negative or too large number is refused before
    // mapCell uses it. The reader that mapCell hands back is dropped: callers read through the
    // grouping's own recordReader and need only the cell number.
    if (rowSet < 0 || static_cast<size_t>(rowSet) >= grouping.cellMap.size()) return false;
    IRecordReader* reader = nullptr;
    return grouping.mapCell(rowSet, cell, reader, out);
}

// Translates a cell number through the map of its row set. On false `out` keeps its old value, so
// a caller may use it only after true.
bool mapped_cell(const std::vector<std::map<int32_t, int32_t>>& maps, int32_t rowSet, int32_t cell, int32_t& out) {
    if (rowSet < 0 || static_cast<size_t>(rowSet) >= maps.size()) return false;
    const auto& map = maps[static_cast<size_t>(rowSet)];
    auto found = map.find(cell);
    if (found == map.end()) return false;
    out = found->second;
    return true;
}

// Locates a cell at one record of a selection; `parentRecord` gives the record to look at in the
// parent when this selection cannot place the cell.
class SelectionRecordLocator final : public CellLocator {
public:
    // Decides which record is read in a parent once the walk leaves the starting selection: the
    // one the parent stands on now, or the one named by the child's row handle. The second keeps
    // reads by handle independent of where the parent has moved since.
    enum class Position { current_record, row_handle };

    // Both the selection and the record are held by address, not copied, so they must outlive the
    // locator.
    SelectionRecordLocator(ResultSelection& selection, const ResultRowRef* record, Position position)
        : selection_(selection), record_(record), position_(position) {}

    // The memo is the starting selection's, even when the cell is then found in one of its
    // parents.
    ReferenceValueMemo* referenceMemo() override { return &selection_.referenceMemo(); }

    // Tries the record in its own selection, then climbs one parent at a time until a selection
    // places the cell, a shown detail record ends the search, or no parent or record is left.
    bool locate(int32_t rowSet, int32_t cell, CellPlace& out) override {
        ResultSelection* selection = &selection_;
        const ResultRowRef* record = record_;
        while (selection != nullptr && record != nullptr) {
            // Row -1 marks a record with no row to read, and it ends the whole search: the parents
            // are not asked.
            if (record->row == -1) return false;
            if (locateHere(*selection, *record, rowSet, cell, out)) return true;
            // A detail record reads its row; one made of carried values that its values source
            // does not hold reads the enclosing record, as a total record does.
            if (is_detail(*record) && (record->flags & row_unshown) == 0) return false;
            ResultSelection* parent = selection->parentSelection();
            if (parent == nullptr) return false;
            // The handle must come from the child, so this runs before `selection` moves up. A
            // missing record makes the loop end and the cell count as not found.
            record = position_ == Position::current_record ? parent->currentRecord()
                                                           : handleRecord(*parent, selection->rowHandle());
            selection = parent;
        }
        return false;
    }

    // Finds the record by the row number inside the handle. The result points into the selection's
    // handleRecords map and lasts no longer than that entry; null means the handle has no row or
    // the row is not in the map.
    static const ResultRowRef* handleRecord(ResultSelection& selection, core::IUnknown* handle) {
        std::optional<int32_t> row = row_of_handle(handle);
        if (!row) return nullptr;
        auto found = selection.handleRecords().find(*row);
        return found == selection.handleRecords().end() ? nullptr : &found->second;
    }

private:
    static bool locateHere(ResultSelection& selection, const ResultRowRef& record, int32_t rowSet, int32_t cell,
                           CellPlace& out) {
        QueryResultData* result = selection.result();
        if (result == nullptr) return false;
        if (is_detail(record)) {
            // A shown detail record needs no cell map: its row and the requested cell apply
            // directly to the result's row set. A row set number outside the list throws from
            // at(), while an empty entry gives false with `out` already overwritten.
            if ((record.flags & row_unshown) == 0) {
                out = {result->rowSets.at(static_cast<size_t>(rowSet)).get(), record.row, cell};
                return out.reader != nullptr;
            }
            // The carried values of an unshown record lie in the values source of its grouping,
            // under that source's own cell numbers, so the cell is translated first. Failure here
            // lets locate go on to the parent.
            const ValuesSource* source = selection.valuesSourceOf(record.grouping);
            int32_t sourceCell = -1;
            if (source == nullptr || !source->reader || !mapped_cell(source->cellMaps, rowSet, cell, sourceCell))
                return false;
            out = {source->reader.get(), record.row, sourceCell};
            return true;
        }
        int32_t bufferCell = -1;
        // The selection's own buffer comes before the groupings: when it holds the cell,
        // record.row is already the right row and no path has to be walked.
        if (selection.recordBuffer() != nullptr && mapped_cell(selection.cellMaps(), rowSet, cell, bufferCell)) {
            out = {selection.recordBuffer(), record.row, bufferCell};
            return true;
        }
        // The nearest grouping on the record's path (its own first, then those enclosing it) whose
        // rows hold the cell.
        const std::vector<int32_t>& list = selection.groupingList();
        // Follows the `up` links from the record's own step outwards. If step 3 has up 1 and step
        // 1 has up -1, steps 3 and 1 are tried, in that order, and the loop ends.
        for (int32_t step = selection.stepOfBufferRow(record.row); step >= 0;) {
            const ResultSelection::GroupingStep& at = selection.groupingStep(step);
            // Moving to the enclosing step before any test lets the `continue` lines below go on
            // outwards; advanced later, they would repeat the same step for ever.
            step = at.up;
            const int32_t code = list.at(static_cast<size_t>(at.position));
            // A code in the grouping list that is no index into the result's groupings has no
            // record set to read, so the walk passes over it.
            if (code < 0 || static_cast<size_t>(code) >= result->groupings.size()) continue;
            ResultGrouping& grouping = *result->groupings[static_cast<size_t>(code)];
            int32_t groupingCell = -1;
            if (!grouping_cell(grouping, rowSet, cell, groupingCell) || !grouping.recordReader) continue;
            // The row is the one stored in the step, not record.row, which counts rows of the
            // selection's buffer and means nothing in the grouping's record set.
            out = {grouping.recordReader.get(), at.row, groupingCell};
            return true;
        }
        return false;
    }

    ResultSelection& selection_;
    const ResultRowRef* record_;
    Position position_;
};

// The cells of a grouping's own record set.
class GroupingRowLocator final : public CellLocator {
public:
    GroupingRowLocator(ResultGrouping& grouping, int32_t row) : grouping_(grouping), row_(row) {}

    // There is no fallback to an enclosing grouping or a parent: a cell this grouping has no map
    // entry for is not found, and its column reads as NULL.
    bool locate(int32_t rowSet, int32_t cell, CellPlace& out) override {
        int32_t groupingCell = -1;
        if (!grouping_.recordReader || !grouping_cell(grouping_, rowSet, cell, groupingCell)) return false;
        out = {grouping_.recordReader.get(), row_, groupingCell};
        return true;
    }

private:
    ResultGrouping& grouping_;
    int32_t row_;
};

// The current rows of the result's record sets.
class CurrentRowsLocator final : public CellLocator {
public:
    explicit CurrentRowsLocator(QueryResultData& result) : result_(result) {}

    // The row is taken from the reader's own position, so read_plain_cell finds the reader already
    // there and does not seek.
    bool locate(int32_t rowSet, int32_t cell, CellPlace& out) override {
        IRecordReader* reader = result_.rowSets.at(static_cast<size_t>(rowSet)).get();
        if (reader == nullptr) return false;
        out = {reader, reader->position(), cell};
        return true;
    }

private:
    QueryResultData& result_;
};

// Reads the cell where the locator places it; NULL when it cannot be placed.
bool read_plain_cell(QueryResultData& result, CellLocator& locator, int32_t rowSet, int32_t cell, core::Value& out) {
    // False means the cell could not be placed or its row could not be reached. A cell that was
    // read and holds NULL gives true, so callers that must tell the two apart need the return
    // value, not `out`.
    CellPlace place;
    if (!locator.locate(rowSet, cell, place) || place.reader == nullptr) {
        out = core::Value::null();
        return false;
    }
    // A reference met last at this cell number takes the value made then (read without a seek).
    ReferenceValueMemo* memo = result.connection ? locator.referenceMemo() : nullptr;
    TableRecordRef ref;
    core::InterfacePtr<IRecordRowAccess> byRow;
    // Only a reader offering IRecordRowAccess can name the reference at a row without moving. For
    // other readers `remembered` stays false and the cell is converted in the ordinary way.
    if (memo != nullptr) byRow = core::query_interface<IRecordRowAccess>(place.reader);
    const bool remembered = byRow && byRow->referenceAt(place.row, place.cell, ref);
    if (remembered) {
        // A hit returns before the seek, so the reader may still stand on another row; nobody may
        // count on its position after this function.
        if (const core::Value* known = memo->find(place.cell, ref)) {
            out = *known;
            return true;
        }
    }
    // The seek is skipped when the reader is already on the row. Otherwise the reader is left on
    // the new row and its former position is not restored.
    if (place.reader->position() != place.row && !place.reader->seek(place.row)) {
        out = core::Value::null();
        return false;
    }
    convert_cell(result, *place.reader, place.cell, out);
    // Stored only when referenceAt filled `ref`; with any other cell there is no reference to
    // compare with later.
    if (remembered) memo->keep(place.cell, ref, out);
    return true;
}

// The empty record set of a nested result that has no rows.
core::InterfacePtr<IRecordReader> empty_record_set(int32_t columnCount) {
    return new_record_buffer(columnCount).reader;
}

// A nested result stands in a cell or a row as the value table of its rows.
core::Value nested_as_table(const core::Value& value) {
    // A value that is not a nested result passes through unchanged, so this can be applied to
    // every column without checking its kind first.
    auto data = value.getObject<IQueryResultData>();
    if (!data) return value;
    core::InterfacePtr<core::IUnknown> table;
    data->unload(table, 0);
    return core::Value(table);
}

}  // namespace

// Works on the row where the reader stands and does not seek; the caller must have positioned it.
void convert_cell(QueryResultData& result, IRecordReader& reader, int32_t cell, core::Value& out) {
    if (result.connection) {
        // With a connection every kind of cell goes this way, and the switch below is not reached.
        result.connection->columnToValue(out, &reader, cell);
        return;
    }
    // Without the infobase's object manager only the kinds that need no stored objects convert.
    switch (reader.typeKind(cell)) {
        case cell_null: out = core::Value::null(); return;
        case cell_undefined: out = core::Value(); return;
        case cell_boolean: {
            bool flag = false;
            reader.getBoolean(cell, flag);
            out = core::Value(flag);
            return;
        }
        case cell_numeric: {
            core::Numeric number;
            reader.getNumeric(cell, number);
            out = core::Value(number);
            return;
        }
        case cell_datetime: {
            core::Date date;
            reader.getDateTime(cell, date);
            out = core::Value(date);
            return;
        }
        case cell_string: {
            core::wstring text;
            reader.getString(cell, text);
            out = core::Value(std::move(text));
            return;
        }
        default:
            throw core::ContextException(
                u"The query result cannot read a value of this kind: the result has no "
                u"connection to an infobase that converts it");
    }
}

// Chooses by the shape of the column, in this order: nested table, one cell per kind, single plain
// cell, composite value built by a type reader. The order matters, because each branch assumes the
// earlier shapes are ruled out.
void read_column_value(QueryResultData& result, int32_t column, CellLocator& locator, int32_t nestedRow,
                       core::Value& out) {
    const ResultColumn& descriptor = *result.columns.at(static_cast<size_t>(column));
    // A nested column does not ask the locator at all; nestedRow alone decides which rows it
    // shows.
    if (!descriptor.nestedColumns.empty()) {
        out = core::Value(nested_result(result, column, nestedRow).query<core::IValue>());
        return;
    }
    const int32_t rowSet = descriptor.rowSetIndex;
    // Such a column spreads its value over neighbouring cells, and the first one that is not NULL
    // wins. With firstCell 4 and three kind cells, cells 4, 5 and 6 are tried; if 4 is NULL and 5
    // holds a value, 6 is not read.
    if (descriptor.kindCellCount > 1) {
        out = core::Value::null();
        for (int32_t cell = 0; cell < descriptor.kindCellCount; ++cell) {
            core::Value value;
            if (read_plain_cell(result, locator, rowSet, descriptor.firstCell + cell, value) && !value.isNull()) {
                out = std::move(value);
                return;
            }
        }
        return;
    }
    if (descriptor.typeReaders.empty()) {
        read_plain_cell(result, locator, rowSet, descriptor.firstCell, out);
        return;
    }
    core::InterfacePtr<IRefColumn> typeReader;
    int32_t firstValueCell = descriptor.firstCell;
    // The first cell holds the type code and the value's components follow it: with firstCell 7
    // the code is in cell 7 and the components start at cell 8. Without a type column the
    // components start at firstCell itself.
    if (descriptor.isTypeColumn) {
        core::Value code;
        read_plain_cell(result, locator, rowSet, descriptor.firstCell, code);
        firstValueCell = descriptor.firstCell + 1;
        // A NULL code selects no type reader, so the cell after it is read as a plain value. A
        // code cell that could not be placed also arrives here, since read_plain_cell sets it to
        // NULL.
        if (code.typeCode() == core::Type::Null) {
            read_plain_cell(result, locator, rowSet, firstValueCell, out);
            return;
        }
        std::optional<int64_t> number = code.toNumeric().tryToInt64();
        auto found = number ? descriptor.typeReaders.find(static_cast<int32_t>(*number)) : descriptor.typeReaders.end();
        // The comparison rejects codes that do not fit 32 bits. Without it 4294967297 would be cut
        // down to 1 and pick the type reader of code 1.
        if (number && *number == static_cast<int32_t>(*number) && found != descriptor.typeReaders.end())
            typeReader = found->second.query<IRefColumn>();
    } else {
        // With no code to choose by, the first registered type reader serves every row.
        typeReader = descriptor.typeReaders.begin()->second.query<IRefColumn>();
    }
    // Set before the early returns below, so an unknown type code, a component that cannot be read
    // and an empty first component all give NULL.
    out = core::Value::null();
    if (!typeReader) return;
    // The type reader fixes how many cells make up the value: with three presentation columns and
    // firstValueCell 8, cells 8, 9 and 10 are read.
    const size_t components = typeReader->presentationColumns().size();
    std::vector<core::Value> values(components);
    for (size_t i = 0; i < components; ++i)
        if (!read_plain_cell(result, locator, rowSet, firstValueCell + static_cast<int32_t>(i), values[i])) return;
    // The first component decides whether there is a value at all. The count is tested first
    // because values[0] does not exist when there are no components.
    if (components == 0 || values[0].isNull()) return;
    typeReader->presentationValue(out, values);
}

// The nested result is built once for each column and row and then shared, so repeated reads of
// one cell give the same object. Row -1 has its own entry, holding the empty result.
core::InterfacePtr<QueryResultData> nested_result(QueryResultData& result, int32_t column, int32_t row) {
    const ResultColumn& descriptor = *result.columns.at(static_cast<size_t>(column));
    // The reference is kept so the finished result can be stored through it at the end. If
    // building throws before that, the entry stays empty and the next call builds again.
    auto& cached = result.nestedResults[column][row];
    if (cached) return cached;
    auto nested = QueryResultData::create(result.definition());
    if (!nested) throw core::Exception(u"query result: the QueryResult type is not available");
    nested->connection = result.connection;
    for (const auto& inner : descriptor.nestedColumns) {
        // The descriptor is copied because its row set index changes: the nested result has a
        // single row set, number 0. Changing the shared descriptor instead would redirect the
        // outer result's column as well.
        auto copy = std::make_shared<ResultColumn>(*inner);
        copy->rowSetIndex = 0;
        nested->columns.push_back(std::move(copy));
    }
    nested->visibleColumnCount = descriptor.nestedVisibleCount;
    core::InterfacePtr<IRecordReader> rows;
    if (row != -1) {
        IRecordReader& first = *result.rowSets.at(0);
        // This moves the outer result's first record set to `row` and leaves it there. A failed
        // seek leaves `rows` empty, which the fallback below turns into an empty record set.
        if (first.seek(row)) first.getTable(descriptor.firstCell, rows);
    }
    // A position without nested rows still gives a result that can be walked: one without rows.
    if (!rows) rows = empty_record_set(0);
    nested->rowSets.push_back(rows);
    cached = nested;
    return nested;
}

// False means there is no result or no current record. A cell that cannot be found still gives
// true, with NULL in `out`.
bool value_at_current_record(ResultSelection& selection, int32_t column, core::Value& out) {
    QueryResultData* result = selection.result();
    const ResultRowRef* record = selection.currentRecord();
    if (result == nullptr || record == nullptr) return false;
    SelectionRecordLocator locator(selection, record, SelectionRecordLocator::Position::current_record);
    // In a grouped result the row of a non-detail record does not number the main record set, so
    // using it would show the nested rows of an unrelated record; -1 gives a nested result without
    // rows. In a result without groupings the row is used as it is.
    const int32_t nestedRow = (!is_detail(*record) && !result->groupings.empty()) ? -1 : record->row;
    read_column_value(*result, column, locator, nestedRow, out);
    return true;
}

// Does the same as value_at_current_record for the record a handle names, and climbs through the
// parents by row handles, so the selection's current position plays no part.
bool value_at_row_handle(ResultSelection& selection, int32_t column, core::IUnknown* handle, core::Value& out) {
    QueryResultData* result = selection.result();
    const ResultRowRef* record = SelectionRecordLocator::handleRecord(selection, handle);
    if (result == nullptr || record == nullptr) return false;
    SelectionRecordLocator locator(selection, record, SelectionRecordLocator::Position::row_handle);
    const int32_t nestedRow = (!is_detail(*record) && !result->groupings.empty()) ? -1 : record->row;
    read_column_value(*result, column, locator, nestedRow, out);
    return true;
}

// Both faces belong to one object, so rows written through the writer are read through the reader.
// A negative column count is taken as 0.
RecordBufferFaces new_record_buffer(int32_t columnCount) {
    RecordBufferFaces faces;
    // Without a current process nothing is created, and the check of the writer below reports it
    // with the same exception as an unavailable class.
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(CLSID_RecordBuffer, nullptr, IRecordWriter::iid, faces.writer.putVoid());
    if (!faces.writer) throw core::Exception(u"query result: the record set class is not available");
    faces.writer->begin(std::vector<core::wstring>(static_cast<size_t>(std::max(columnCount, 0))));
    faces.reader = faces.writer.query<IRecordReader>();
    if (!faces.reader) throw core::Exception(u"query result: the record set class is not available");
    return faces;
}

// Reads only from the grouping's own record set at `row`; no selection or parent is involved.
bool value_at_grouping_row(ResultGrouping& grouping, int32_t row, int32_t column, core::Value& out) {
    QueryResultData* result = grouping.result();
    if (result == nullptr) return false;
    GroupingRowLocator locator(grouping, row);
    // A grouping row is no row of the main record set: a nested column there has no rows.
    read_column_value(*result, column, locator, -1, out);
    return true;
}

void row_values(QueryResultData& result, core::IValueTableRow& target) {
    CurrentRowsLocator locator(result);
    for (int32_t i = 0; i < result.visibleColumnCount; ++i) {
        const ResultColumn& descriptor = *result.columns.at(static_cast<size_t>(i));
        int32_t nestedRow = -1;
        // Nested rows are read from the first record set, so its present position is the row to
        // use. The seek inside nested_result then goes to that same row and does not disturb the
        // other columns.
        if (!descriptor.nestedColumns.empty()) nestedRow = result.rowSets.at(0)->position();
        core::Value value;
        read_column_value(result, i, locator, nestedRow, value);
        target.setValueAt(i, nested_as_table(value));
    }
}

namespace {

template <class Row>
void copy_record_into(QueryResultData& result, Row& target, ResultSelection& selection) {
    for (int32_t i = 0; i < result.visibleColumnCount; ++i) {
        core::Value value;
        // A failed read leaves no value, so NULL is written explicitly and each visible column of
        // the target receives something.
        if (!value_at_current_record(selection, i, value)) value = core::Value::null();
        // The choice between the two row interfaces is made at compile time: setValueAt where the
        // target has it, setCell otherwise. Column i goes to cell i, so the target needs at least
        // visibleColumnCount cells in the same order.
        if constexpr (requires { target.setValueAt(i, value); }) target.setValueAt(i, nested_as_table(value));
        else target.setCell(i, nested_as_table(value));
    }
}

}  // namespace

void copy_record(QueryResultData& result, core::IValueTableRow& target, ResultSelection& selection) {
    copy_record_into(result, target, selection);
}

void copy_record(QueryResultData& result, core::IValueTreeRow& target, ResultSelection& selection) {
    copy_record_into(result, target, selection);
}

// A null handle means reading at the current records all the way up; a given handle applies only
// to the starting selection, and each parent uses the row handle of its child.
bool enclosing_grouping_value(ResultSelection& selection, int32_t grouping, int32_t column, core::Value& out,
                              core::IUnknown* handle) {
    ResultSelection* current = &selection;
    core::IUnknown* currentHandle = handle;
    while (current != nullptr) {
        const auto& list = current->groupingList();
        // The search ends at the first selection that lists the grouping, even if the value cannot
        // be read there; its answer is returned and no parent further up is tried.
        if (std::find(list.begin(), list.end(), grouping) != list.end()) {
            return currentHandle != nullptr ? value_at_row_handle(*current, column, currentHandle, out)
                                            : value_at_current_record(*current, column, out);
        }
        // In a parent the record is the one of the child's row handle.
        if (handle != nullptr) currentHandle = current->rowHandle();
        current = current->parentSelection();
    }
    return false;
}

// Adds exactly one code per entry of pairValues, in the same order, because TotalsCell::codeIndex
// points into the list by position. Every failure below therefore adds a 2 instead of leaving the
// entry out. When the result has no difference pairs, `out` is not touched.
bool side_codes(QueryResultData& result, ResultSelection& selection, const ResultRowRef& record,
                const std::map<int32_t, int32_t>& groupingRows, std::vector<int32_t>& out) {
    if (!result.pairsBFound) return false;
    out.clear();
    out.reserve(result.pairValues.size());
    const auto& list = selection.groupingList();
    // A grouping not in the list gets the list's size, a position behind all listed ones. With the
    // list {2, 0, 5} and a record of grouping 0, grouping 2 encloses it (0 < 1), while 5 (position
    // 2) and an unlisted 7 (position 3) do not.
    auto positionOf = [&](int32_t grouping) {
        return static_cast<size_t>(std::find(list.begin(), list.end(), grouping) - list.begin());
    };
    // A value that yields no integer becomes code 2, which finishes the pair as its difference, or
    // 0 when that is negative.
    auto asCode = [](const core::Value& value) {
        std::optional<int64_t> code = value.toNumeric().tryToInt64();
        return code ? static_cast<int32_t>(*code) : 2;
    };
    for (const PairValue& entry : result.pairValues) {
        // In a fixed entry `value` is the code itself; in the others it is a grouping number, and
        // the code is read from column selectIndex at that grouping's record.
        if (entry.fixed) {
            out.push_back(entry.value);
            continue;
        }
        const int32_t grouping = entry.value;
        const int32_t column = entry.selectIndex;
        const bool enclosedHere = grouping == record.grouping || positionOf(grouping) < positionOf(record.grouping);
        if (!enclosedHere) {
            ResultSelection* parent = selection.parentSelection();
            core::Value value;
            // The tests rely on their order: the parent must exist, then it must fix the grouping
            // for this selection's row handle, and only then does a value read from it belong to
            // this record.
            if (parent == nullptr || !parent->fixesGrouping(grouping, true, selection.rowHandle()) ||
                !enclosing_grouping_value(*parent, grouping, column, value, selection.rowHandle())) {
                out.push_back(2);
                continue;
            }
            out.push_back(asCode(value));
            continue;
        }
        auto row = groupingRows.find(grouping);
        core::Value value;
        // The row must be known and the grouping number valid before the groupings are indexed;
        // the value is read last.
        if (row == groupingRows.end() || grouping < 0 || static_cast<size_t>(grouping) >= result.groupings.size() ||
            !value_at_grouping_row(*result.groupings[static_cast<size_t>(grouping)], row->second, column, value)) {
            out.push_back(2);
            continue;
        }
        out.push_back(asCode(value));
    }
    return true;
}

// The cells keep the order of totalsColumns, since partnerIndex is used as an index into this
// list. Reordering or dropping cells would join the wrong members of a pair.
std::vector<TotalsCell> make_totals_cells(const QueryResultData& result, bool withPairs) {
    std::vector<TotalsCell> cells;
    cells.reserve(result.totalsColumns.size());
    for (const TotalsColumn& column : result.totalsColumns) {
        TotalsCell cell;
        cell.node = column.aggregate;
        cell.rowSet = column.rowSetIndex;
        cell.firstCell = column.firstCell;
        // A column without an aggregate keeps its place but has no accumulator, and the functions
        // that add up, finish or read totals skip such a cell.
        if (cell.node) cell.accumulator = cell.node->createAccumulator();
        if (withPairs) {
            cell.isPaired = column.isPaired;
            cell.isFirstOfPair = column.isFirstOfPair;
            cell.pairSlot = column.pairSlot;
        }
        // The difference pair fields are copied whatever `withPairs` says, and just one of the two
        // flags is set, so each member knows its side.
        if (column.isPairedB) {
            cell.firstOfDiff = column.isFirstOfPairB;
            cell.secondOfDiff = !column.isFirstOfPairB;
            cell.partnerIndex = column.partnerIndex;
        }
        // The side code of the column's storage group, when the result has one for it.
        if (column.itemWord > 0 && static_cast<size_t>(column.itemWord) < result.pairValues.size())
            cell.codeIndex = column.itemWord;
        cells.push_back(std::move(cell));
    }
    return cells;
}

void accumulate_record(ResultSelection& selection, const ResultRowRef& record, std::vector<TotalsCell>& cells) {
    SelectionRecordLocator locator(selection, &record, SelectionRecordLocator::Position::current_record);
    for (TotalsCell& cell : cells) {
        if (!cell.node || !cell.accumulator) continue;
        CellPlace place;
        // A cell that cannot be placed, or whose row cannot be reached, adds nothing and its
        // accumulator stays as it was. The seek is needed because accumulateRow receives only the
        // reader and the cell number, not the row.
        if (!locator.locate(cell.rowSet, cell.firstCell, place) || place.reader == nullptr ||
            !place.reader->seek(place.row))
            continue;
        cell.node->accumulateRow(place.reader, place.cell, cell.accumulator.get());
    }
}

// Only finds the place: the reader is not moved, so the caller must seek to out.row before
// reading. The reader is a borrowed pointer.
bool locate_record_cell(ResultSelection& selection, const ResultRowRef& record, int32_t rowSet, int32_t cell,
                        CellPlace& out) {
    SelectionRecordLocator locator(selection, &record, SelectionRecordLocator::Position::current_record);
    return locator.locate(rowSet, cell, out);
}

// On false `out` is left as it was. Without a connection a null factory is passed on to toValue.
bool totals_cell_value(QueryResultData& result, const TotalsCell& cell, core::Value& out) {
    if (!cell.node || !cell.accumulator) return false;
    TotalsValue value;
    cell.node->accumulatorResult(cell.accumulator.get(), value);
    auto factory = result.connection ? result.connection.query<ITotalsReferenceFactory>() : nullptr;
    value.toValue(factory.get(), out);
    return true;
}

void finish_difference_pairs(std::vector<TotalsCell>& cells, const std::vector<int32_t>& sideCodes) {
    // Reads the stored total without changing it; a missing accumulator or a total that is not
    // numeric counts as zero.
    auto numberOf = [](const TotalsCell& cell) {
        if (!cell.accumulator || cell.accumulator->result.kind != totalsNumeric) return core::Numeric();
        return cell.accumulator->result.numeric;
    };
    // Results are gathered here and written only after the loop, because each member needs its
    // partner's unfinished total. With totals 10 and 4 and code 1 the first becomes 0 and the
    // second 4 - 10 = -6; written at once, the second would see 0 and give 4.
    std::vector<std::pair<size_t, TotalsValue>> finished;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TotalsCell& cell = cells[i];
        if (!cell.firstOfDiff && !cell.secondOfDiff) continue;
        if (!cell.accumulator) continue;
        // A partner index outside the list makes b zero, so the difference is the member's own
        // total.
        const bool partnerKnown = cell.partnerIndex >= 0 && static_cast<size_t>(cell.partnerIndex) < cells.size();
        const core::Numeric a = numberOf(cell);
        const core::Numeric b =
            partnerKnown ? numberOf(cells[static_cast<size_t>(cell.partnerIndex)]) : core::Numeric();
        const bool codeKnown = cell.codeIndex >= 0 && static_cast<size_t>(cell.codeIndex) < sideCodes.size();
        // An index without a side code gives -1, which none of the branches below accept, so the
        // member ends as an empty TotalsValue.
        const int32_t code = codeKnown ? sideCodes[static_cast<size_t>(cell.codeIndex)] : -1;
        const core::Numeric difference = a - b;
        TotalsValue value;
        value.kind = totalsNumeric;
        if (code == 0) {
            value.numeric = cell.firstOfDiff ? difference : core::Numeric();
        } else if (code == 1) {
            value.numeric = cell.firstOfDiff ? core::Numeric() : difference;
        } else if (code == 2) {
            // Each member is cut off at zero separately: totals 10 and 4 give 6 for the first and,
            // from 4 - 10, 0 for the second.
            value.numeric = difference < core::Numeric() ? core::Numeric() : difference;
        } else {
            value = TotalsValue();
        }
        finished.emplace_back(i, std::move(value));
    }
    // Cells without an accumulator were skipped above, so every index gathered here has one to
    // write to.
    for (auto& [index, value] : finished) cells[index].accumulator->result = std::move(value);
}

}  // namespace korvane::query
