// The platform's value table: columns, rows, search, sort, totals, grouping, data sources, events.
#include "platform/core/value_table_ds.h"

#include <algorithm>
#include <cassert>

#include "platform/core/case_fold.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/locale.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/script_args.h"
#include "platform/core/sort_direction.h"
#include "platform/core/structure.h"
#include "platform/core/text.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_array.h"
#include "platform/core/value_compare.h"
#include "platform/core/value_table_line.h"
#include "platform/core/vt_context_def_base.h"

namespace core {

namespace {

// A column object: a view of one column by id, valid while the table lives.
class TableColumn final : public Implements<IVTColumnRO> {
public:
    int32_t id() override { return id_; }
    // The object keeps its id after the column is deleted; from then on the index is -1 and the
    // name empty.
    int32_t index() override { return table_ ? table_->columnIndex(id_) : -1; }
    wstring name(int32_t lang) override { return table_ ? table_->columnCode(id_, lang) : wstring(); }
    TypeDomainPattern valueType() override { return description().type; }
    wstring title() override { return description().title; }
    int32_t width() override { return description().width; }
    bool info(VTColumnInfo& out) override { return table_ && table_->columnInfo(id_, out); }
    InterfacePtr<IValueTableBaseRO> table() override { return table_; }

    void bind(IValueTableBaseRO* table, int32_t id) {
        table_ = InterfacePtr<IValueTableBaseRO>(table);
        id_ = id;
    }

private:
    // When the column is gone, info fails and leaves the result untouched, so type, title and
    // width read as the defaults of VTColumnInfo.
    VTColumnInfo description() {
        VTColumnInfo result;
        info(result);
        return result;
    }
    InterfacePtr<IValueTableBaseRO> table_;
    int32_t id_ = -1;
};

constexpr ContextMethodDef vt_methods[] = {
    {{u"Count", u"Количество"}, 0, true},
    {{u"IndexOf", u"Индекс"}, 1, true},
    {{u"Add", u"Добавить"}, 0, true},
    {{u"Insert", u"Вставить"}, 1, true},
    {{u"Delete", u"Удалить"}, 1, false},
    {{u"Clear", u"Очистить"}, 0, false},
    {{u"Move", u"Сдвинуть"}, 2, false},
    {{u"Find", u"Найти"}, 2, true, core::param_set({1})},
    {{u"FindRows", u"НайтиСтроки"}, 1, true},
    {{u"Total", u"Итог"}, 1, true},
    {{u"Sort", u"Сортировать"}, 1, false},
    {{u"LoadColumn", u"ЗагрузитьКолонку"}, 2, false},
    {{u"UnloadColumn", u"ВыгрузитьКолонку"}, 1, true},
    {{u"Get", u"Получить"}, 1, true},
};
// This guards the number of entries, not their order. The order has to follow the vt_ constants as
// well, because call switches on them.
static_assert(std::size(vt_methods) == vt_method_count);

}  // namespace

const ContextTables vt_context_tables{nullptr, 0, vt_methods, vt_method_count};

ValueTableDS::ValueTableDS() {
    setTypeId(type_id_value_table);
    setTables(&vt_context_tables);
    // A sink subscribes to each event interface separately. beforeRowDelete and cellChanged go out
    // through the second point, the other events through the first.
    events_ = &addConnectionPoint(ValueTableEvents::iid);
    events2_ = &addConnectionPoint(ValueTableEvents2::iid);
}

ValueTableDS::~ValueTableDS() {
    // The page may outlive the table (line iterators hold it): its rows leave it detached.
    core_.page().clear();
    // Edits that were neither finished nor cancelled still hold their copies of the cells, which
    // are given up here.
    for (auto& edited : editing_) release_contained_values(edited.second);
}

HRESULT ValueTableDS::finalConstruct() { return fillNameCaches(); }

void* ValueTableDS::findInterface(const GUID& riid) {
    // The ids of the reading, changing and writing interfaces are answered with the one
    // IValueTableBase pointer. IK5DataSource is likewise answered with the editing interface
    // below, and other ids go to Implements.
    if (riid == IID_ValueTableBaseRO || riid == IID_ValueTableBaseRW || riid == IID_ValueTableWriter)
        return static_cast<IValueTableBase*>(this);
    if (riid == IK5DataSource::iid) return static_cast<IK5DataSourceEdit*>(this);
    return Implements::findInterface(riid);
}

// --- columns ---

int32_t ValueTableDS::columnCount() { return core_.columnCount(); }

// Makes a new object on each call, so two objects for the same column are different pointers;
// compare their ids instead.
InterfacePtr<IVTColumnRO> ValueTableDS::columnByID(int32_t id) {
    if (columnPosition(id) < 0) return nullptr;
    InterfacePtr<IVTColumnRO> column = make_object<TableColumn, IVTColumnRO>();
    if (column) static_cast<TableColumn*>(column.get())->bind(this, id);
    return column;
}

// An index out of range becomes the id -1. No column has it, since insertTableColumn replaces
// negative ids, and so the result is null.
InterfacePtr<IVTColumnRO> ValueTableDS::columnAt(int32_t index) { return columnByID(columnID(index)); }

bool ValueTableDS::columnInfo(int32_t id, VTColumnInfo& out) {
    const int32_t at = columnPosition(id);
    if (at < 0) return false;
    out = core_.columns()[static_cast<size_t>(at)].info;
    return true;
}

bool ValueTableDS::isColumnWritable(int32_t id) { return columnPosition(id) >= 0; }
int32_t ValueTableDS::columnIndex(int32_t id) { return columnPosition(id); }

int32_t ValueTableDS::columnIDByName(wstring_view name) { return core_.columnIDByName(name); }

int32_t ValueTableDS::columnID(int32_t index) {
    if (index < 0 || index >= columnCount()) return -1;
    return core_.columns()[static_cast<size_t>(index)].id;
}

wstring ValueTableDS::columnCode(int32_t id, int32_t lang) { return core_.columnCode(id, lang); }

int32_t ValueTableDS::addColumn(const VTColumnInfo& info, int32_t position, int32_t id) {
    id = core_.insertTableColumn(position, info, id);
    // Sends the id that was really assigned, as the caller may have passed -1 to have one chosen.
    // A refused column sends nothing.
    if (id >= 0) notifyColumnAdded(id);
    return id;
}

bool ValueTableDS::deleteColumn(int32_t id) {
    if (!core_.removeColumn(id)) return false;
    notifyColumnDeleted(id);
    return true;
}

const std::vector<wstring>& ValueTableDS::columnNamesForScripts() { return core_.columnNamesForScripts(); }

// --- rows ---

int32_t ValueTableDS::rowCount() { return core_.page().count(); }

InterfacePtr<IValueTableRow> ValueTableDS::row(int32_t index) {
    if (index < 0 || index >= rowCount()) return nullptr;
    return InterfacePtr<IValueTableRow>(core_.page().lineAt(index));
}

// An unknown id becomes position -1, which getValueAt answers with a default Value.
Value ValueTableDS::getValue(int32_t row, int32_t id) { return getValueAt(row, columnPosition(id)); }

Value ValueTableDS::getValueAt(int32_t row, int32_t column) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return Value();
    return core_.page().lineAt(row)->cells[static_cast<size_t>(column)];
}

// Reads through core_ and not through rowCount and columnCount, which are not const.
Value ValueTableDS::storedValueAt(int32_t row, int32_t column) const {
    if (row < 0 || row >= core_.page().count() || column < 0 || column >= core_.columnCount()) return Value();
    return core_.page().lineAt(row)->cells[static_cast<size_t>(column)];
}

InterfacePtr<IK5Bookmark> ValueTableDS::rowBookmarkAt(int32_t row) {
    if (row < 0 || row >= rowCount()) return nullptr;
    return InterfacePtr<IK5Bookmark>(core_.page().lineAt(row));
}

int32_t ValueTableDS::findValue(const Value& value, const std::vector<int32_t>& ids) {
    std::vector<int32_t> positions;
    // No ids means a search in all columns. That differs from a list of unknown ids alone: those
    // are skipped below, nothing is left to search, and the result is -1.
    if (ids.empty())
        for (int32_t i = 0; i < columnCount(); ++i) positions.push_back(i);
    for (int32_t id : ids)
        if (int32_t at = columnPosition(id); at >= 0) positions.push_back(at);
    const auto& lines = core_.page().lines();
    // Rows are the outer loop, so the topmost row with a match in one of the columns wins,
    // whatever the order of the ids.
    for (size_t r = 0; r < lines.size(); ++r)
        for (int32_t at : positions)
            if (lines[r]->cells[static_cast<size_t>(at)] == value) return static_cast<int32_t>(r);
    return -1;
}

InterfacePtr<IValueArray> ValueTableDS::findRows(const std::vector<VTFindParam>& conditions) {
    InterfacePtr<IValueArray> found = make_value_array();
    if (!found) return nullptr;
    std::vector<std::pair<int32_t, Value>> tests;
    for (const VTFindParam& c : conditions) {
        const int32_t at = columnPosition(c.id);
        if (at < 0) return found;  // a condition on no column holds for no row
        tests.emplace_back(at, c.value);
    }
    for (auto& line : core_.page().lines()) {
        // Starts as true, so an empty list of conditions selects each row. With conditions a row
        // has to meet them all.
        bool all = true;
        for (const auto& [at, value] : tests) all = all && line->cells[static_cast<size_t>(at)] == value;
        if (all) found->append(Value(InterfacePtr<IValueTableRow>(line.get())));
    }
    return found;
}

Value ValueTableDS::columnTotal(int32_t id) {
    const int32_t at = columnPosition(id);
    if (at < 0) return Value();
    // Cells that give no number are left out of the sum. A table without numbers thus gives a
    // default Numeric, while an unknown column gives a default Value.
    Numeric total;
    for (auto& line : core_.page().lines())
        if (std::optional<Numeric> n = line->cells[static_cast<size_t>(at)].getNumeric()) total = total + *n;
    return Value(total);
}

void ValueTableDS::insertLine(int32_t index) {
    // Callers check the index beforehand; an assert is gone in builds with NDEBUG.
    assert(index >= 0 && index <= rowCount());
    InterfacePtr<ValueTableLine> line = core_.newLine(this);
    core_.page().insert(index, line);
    changed();
    // Sent after the row is in its place, so a sink can already read it through the table.
    notifyRowAdded(line.get());
}

void ValueTableDS::removeLine(int32_t index) {
    assert(index >= 0 && index < rowCount());
    ValueTableLine* line = core_.page().lineAt(index);
    // Comes first, while the row is still on the page and a sink can read its cells and position.
    notifyBeforeRowDelete(line);
    // The snapshots are keyed by the address of the line. An entry left behind could be taken for
    // one of a later line at the same address.
    editing_.erase(line);
    // Holds the line to the end of the method. The event after it carries the former index, as the
    // row is no longer in the table.
    InterfacePtr<ValueTableLine> removed = core_.page().remove(index);
    changed();
    notifyRowDeleted(index);
}

void ValueTableDS::setRowCount(int32_t count) {
    // Rows then go from the end or are appended there, one by one, so the remaining rows keep
    // their index and each step sends its own events.
    if (count < 0) raise_bad_index();
    while (rowCount() > count) removeLine(rowCount() - 1);
    while (rowCount() < count) insertLine(rowCount());
}

InterfacePtr<IValueTableRow> ValueTableDS::add() {
    insertLine(rowCount());
    return row(rowCount() - 1);
}

InterfacePtr<IValueTableRow> ValueTableDS::insert(int32_t index) {
    // An index equal to the row count is allowed and appends.
    if (index < 0 || index > rowCount()) raise_bad_index();
    insertLine(index);
    return row(index);
}

void ValueTableDS::deleteRow(int32_t index) {
    if (index < 0 || index >= rowCount()) raise_bad_index();
    removeLine(index);
}

void ValueTableDS::clear() {
    core_.page().clear();
    // Goes together with the rows, because the keys point to lines of this table. There is no
    // event per row here, just the single one for the whole table.
    editing_.clear();
    changed();
    notifyTableCleared();
}

void ValueTableDS::moveRow(int32_t index, int32_t offset) {
    if (index < 0 || index >= rowCount()) raise_bad_index();
    // Summed in 64 bits against overflow. The target is the row's index after the move: with 3
    // rows, index 2 and offset -2 give 0, while an offset of 1 gives 3 and is refused.
    const int64_t target = static_cast<int64_t>(index) + offset;
    if (target < 0 || target >= rowCount()) raise_bad_offset();
    // Tested after the range checks, so a bad index is reported even with offset 0. No move means
    // no event and no changed().
    if (offset == 0) return;
    InterfacePtr<ValueTableLine> line(core_.page().lineAt(index));
    core_.page().move(index, static_cast<int32_t>(target));
    changed();
    // The sink gets the former index as an argument, since the line itself now carries the new
    // position.
    notifyRowMoved(line.get(), index);
}

bool ValueTableDS::setValue(int32_t row, int32_t id, const Value& value) {
    return setValueAt(row, columnPosition(id), value);
}

bool ValueTableDS::setValueAt(int32_t row, int32_t column, const Value& value) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
    ValueTableLine* line = core_.page().lineAt(row);
    // Stored in the converted form, so reading the cell back may give something other than the
    // argument.
    line->cells[static_cast<size_t>(column)] = core_.converted(static_cast<size_t>(column), value);
    // The event for the cell comes before the one for its row, and sinks see the new value in
    // both. changed() is not called, as the rows stay the same and in the same order.
    notifyCellChanged(line, core_.columns()[static_cast<size_t>(column)].id);
    notifyRowChanged(line);
    return true;
}

void ValueTableDS::loadFrom(IValueTableBaseRO* source, int32_t kind) {
    // Loading a table from itself would empty the source in prepare before a row was read.
    if (source == nullptr || source == static_cast<IValueTableBaseRO*>(this)) return;
    // The lock nests with the one inside prepare: the count goes 1, 2, 1 and reaches 0 at the end,
    // so sinks get one refresh instead of an event per column and row.
    lockNotification(true);
    prepare(0);
    // These are positions in the source, not column ids. Entry c belongs to column c of this
    // table, because prepare left no columns and accepted ones are appended.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < source->columnCount(); ++i) {
        VTColumnInfo info;
        const int32_t id = source->columnID(i);
        if (!source->columnInfo(id, info)) continue;
        // Kind 0 keeps the ids of the source; other kinds number the columns anew from 0. A column
        // that is refused is left out together with its cells: if the second of three is refused,
        // ids is {0, 2}.
        if (addColumn(info, -1, kind == 0 ? id : -1) >= 0) ids.push_back(i);
    }
    for (int32_t r = 0; r < source->rowCount(); ++r) {
        insertLine(rowCount());
        ValueTableLine* line = core_.page().lineAt(rowCount() - 1);
        // Cells are written directly, past setValueAt and its events, hence the explicit
        // conversion.
        for (size_t c = 0; c < ids.size(); ++c) line->cells[c] = core_.converted(c, source->getValueAt(r, ids[c]));
    }
    lockNotification(false);
    notifyListRefreshed();
}

void ValueTableDS::sortTable(const std::vector<VTSortParam>& keys) {
    std::vector<std::pair<size_t, bool>> order;  // column position, descending
    for (const VTSortParam& k : keys)
        if (int32_t at = columnPosition(k.id); at >= 0)
            order.emplace_back(static_cast<size_t>(at), k.direction == sort_descending);
    // Keys with an unknown column were skipped above. Without a usable key the rows keep their
    // order, and no event is sent.
    if (order.empty()) return;
    const Locale locale = Locale::global();
    core_.page().sort([&](const ValueTableLine& a, const ValueTableLine& b) {
        for (const auto& [at, descending] : order) {
            // The first key that differs decides; later keys count among rows equal so far. With
            // Name descending and Qty ascending, rows of the same name stand by rising Qty.
            const int c = compare_values(a.cells[at], b.cells[at], locale);
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        // Rows equal in all keys must compare as false in both directions, as a strict ordering
        // demands.
        return false;
    });
    changed();
    notifyListRefreshed();
}

// The argument has no effect. Columns go from the last to the first, so no cells have to shift,
// and the id counter is reset once no id is in use.
void ValueTableDS::prepare(int32_t) {
    lockNotification(true);
    clear();
    while (core_.columnCount() > 0) deleteColumn(core_.columns().back().id);
    core_.resetColumnIds();
    lockNotification(false);
    // Under the outer lock of loadFrom this sends nothing; called on its own, prepare ends in one
    // refresh.
    notifyListRefreshed();
}

InterfacePtr<IValueArray> ValueTableDS::unloadColumn(int32_t id) { return core_.unloadColumn(id); }

bool ValueTableDS::loadColumn(IValueArray* values, int32_t id) {
    if (!core_.loadColumn(values, id)) return false;
    // One refresh stands for all changed cells; there are no events per cell or row.
    notifyListRefreshed();
    return true;
}

bool ValueTableDS::groupBy(const std::vector<int32_t>& groupIds, const std::vector<int32_t>& totalIds) {
    std::vector<size_t> groups, totals;
    for (int32_t id : groupIds) {
        // A column cannot be both a group and a total. The checks run before the first change, so
        // false leaves the table as it was.
        if (columnPosition(id) < 0 || std::find(totalIds.begin(), totalIds.end(), id) != totalIds.end()) return false;
        groups.push_back(static_cast<size_t>(columnPosition(id)));
    }
    for (int32_t id : totalIds) {
        if (columnPosition(id) < 0) return false;
        totals.push_back(static_cast<size_t>(columnPosition(id)));
    }
    lockNotification(true);
    // Has to run before columns are deleted, because groups and totals hold positions in the full
    // set of columns.
    core_.page().groupBy(groups, totals);
    changed();
    // Collected first, because deleteColumn changes the vector this loop walks. Ids are kept
    // instead of positions, which shift with each deletion.
    std::vector<int32_t> drop;
    for (const ValueTableCore::Column& c : core_.columns())
        if (std::find(groupIds.begin(), groupIds.end(), c.id) == groupIds.end() &&
            std::find(totalIds.begin(), totalIds.end(), c.id) == totalIds.end())
            drop.push_back(c.id);
    for (int32_t id : drop) deleteColumn(id);
    lockNotification(false);
    notifyListRefreshed();
    return true;
}

// --- notifications ---

void ValueTableDS::lockNotification(bool lock) {
    // A counter and not a flag, so methods that lock can call one another. An unlock without a
    // lock is ignored.
    if (lock) ++notificationLocks_;
    else if (notificationLocks_ > 0) --notificationLocks_;
}

bool ValueTableDS::notifyNecessary() {
    // Tests both points together, so an event may be fired at a point without sinks when the other
    // one has some. Events that occur under a lock are dropped, not kept for later; hence the
    // refresh after each bulk change.
    return notificationLocks_ == 0 && (events()->sinkCount() > 0 || events2()->sinkCount() > 0);
}

void ValueTableDS::notifyRowAdded(ValueTableLine* line) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->rowAdded(line); });
}
void ValueTableDS::notifyRowDeleted(int32_t index) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->rowDeleted(index); });
}
void ValueTableDS::notifyRowChanged(ValueTableLine* line) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->rowChanged(line); });
}
void ValueTableDS::notifyRowMoved(ValueTableLine* line, int32_t fromIndex) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->rowMoved(line, fromIndex); });
}
void ValueTableDS::notifyListRefreshed() {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->listRefreshed(); });
}
void ValueTableDS::notifyColumnAdded(int32_t id) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->columnAdded(id); });
}
void ValueTableDS::notifyColumnDeleted(int32_t id) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->columnDeleted(id); });
}
void ValueTableDS::notifyColumnChanged(int32_t id) {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->columnChanged(id); });
}
void ValueTableDS::notifyTableCleared() {
    if (notifyNecessary()) events()->fire<ValueTableEvents>([&](ValueTableEvents* s) { s->tableCleared(); });
}
void ValueTableDS::notifyBeforeRowDelete(ValueTableLine* line) {
    if (notifyNecessary()) events2()->fire<ValueTableEvents2>([&](ValueTableEvents2* s) { s->beforeRowDelete(line); });
}
void ValueTableDS::notifyCellChanged(ValueTableLine* line, int32_t columnId) {
    if (notifyNecessary())
        events2()->fire<ValueTableEvents2>([&](ValueTableEvents2* s) { s->cellChanged(line, columnId); });
}

// --- data sources ---

int32_t ValueTableDS::indexOfLine(const ValueTableLine* line) const {
    // A line that belongs to another table or has no owner gives -1, even if it carries a
    // position.
    return line != nullptr && line->owner == this ? line->position : -1;
}

bool ValueTableDS::getLineInfo(IK5Bookmark* bookmark, LineInfo& out) {
    ValueTableLine* line = lineOf(bookmark);
    // Reset even when the lookup fails, so the caller does not see old data.
    out = LineInfo{};
    if (line == nullptr) return false;
    out.index = line->position;
    out.bookmark = InterfacePtr<IK5Bookmark>(bookmark);
    return true;
}

bool ValueTableDS::getCellValue(IK5Bookmark* bookmark, int32_t column, GenericValue& out) {
    ValueTableLine* line = lineOf(bookmark);
    // The column is an id here, not a position, so it stays valid when other columns come or go.
    const int32_t at = columnPosition(column);
    if (line == nullptr || at < 0) return false;
    out = line->cells[static_cast<size_t>(at)];
    return true;
}

InterfacePtr<IK5Bookmark> ValueTableDS::getLinkedBookmark(IK5Bookmark* bookmark, LinkType link) {
    // First and Last need no bookmark, so a reader can start with null. In an empty table they ask
    // for the rows 0 and -1, and rowBookmarkAt turns both into null.
    switch (link) {
        case LinkType::First: return rowBookmarkAt(0);
        case LinkType::Last: return rowBookmarkAt(rowCount() - 1);
        case LinkType::Parent: return nullptr;
        default: break;
    }
    ValueTableLine* line = lineOf(bookmark);
    if (line == nullptr) return nullptr;
    if (link == LinkType::Previous) return rowBookmarkAt(line->position - 1);
    if (link == LinkType::Next) return rowBookmarkAt(line->position + 1);
    // Link types not handled above lead to the row itself.
    return rowBookmarkAt(line->position);
}

InterfacePtr<IK5Bookmark> ValueTableDS::addLine(IK5Bookmark* before) {
    int32_t at = rowCount();
    // Null appends. A bookmark that leads to no line adds nothing and gives null.
    if (before != nullptr) {
        ValueTableLine* line = lineOf(before);
        if (line == nullptr) return nullptr;
        // Read before the insertion, which pushes this line down by one. The new row takes the
        // position, and its bookmark is returned.
        at = line->position;
    }
    insertLine(at);
    return rowBookmarkAt(at);
}

bool ValueTableDS::startEditLine(IK5Bookmark* bookmark) {
    ValueTableLine* line = lineOf(bookmark);
    if (line == nullptr) return false;
    // Edits go straight into the row, and this copy of the cells is what cancelEditLine puts back.
    editing_.emplace(line, line->cells);  // a second start keeps the first snapshot
    return true;
}

InterfacePtr<IK5Bookmark> ValueTableDS::finishEditLine(IK5Bookmark* bookmark) {
    ValueTableLine* line = lineOf(bookmark);
    // The row already holds the edited values, so finishing just drops the snapshot. Without a
    // running edit, as on a second finish, the result is null.
    if (line == nullptr || editing_.erase(line) != 1) return nullptr;
    return InterfacePtr<IK5Bookmark>(bookmark);
}

bool ValueTableDS::cancelEditLine(IK5Bookmark* bookmark) {
    ValueTableLine* line = lineOf(bookmark);
    if (line == nullptr) return false;
    auto it = editing_.find(line);
    if (it == editing_.end()) return false;
    // A snapshot with a different number of cells is dropped unused, because a row must keep one
    // cell per column.
    if (it->second.size() == line->cells.size()) line->cells = std::move(it->second);
    editing_.erase(it);
    // Also needed when sinks have followed the edit cell by cell: the values they were shown may
    // no longer be there.
    notifyRowChanged(line);
    return true;
}

bool ValueTableDS::deleteLine(IK5Bookmark* bookmark) {
    ValueTableLine* line = lineOf(bookmark);
    if (line == nullptr) return false;
    removeLine(line->position);
    return true;
}

bool ValueTableDS::setCellValue(IK5Bookmark* bookmark, int32_t column, const GenericValue& value) {
    ValueTableLine* line = lineOf(bookmark);
    // Goes through setValue, so conversion and events are the same as for other writes. No
    // startEditLine is needed, but without it there is nothing to cancel.
    return line != nullptr && setValue(line->position, column, value);
}

bool ValueTableDS::getColumnInfo(int32_t id, ColumnInfo& out) {
    VTColumnInfo info;
    if (!columnInfo(id, info)) return false;
    out = ColumnInfo{info.name0, info.name1, info.title, info.width, info.type, 0};
    return true;
}

InterfacePtr<IK5Bookmark> ValueTableDS::getLineByScrollPos(double position, IK5Bookmark*) {
    const size_t count = static_cast<size_t>(rowCount());
    if (count == 0) return nullptr;
    if (!(position >= 0)) position = 0;  // also NaN
    // The position is a fraction of the table: with 10 rows 0.5 leads to row 5, and 1.0 gives 10,
    // which is cut to the last row, 9.
    const double at = position * static_cast<double>(count);
    // Compared as doubles before the cast, because converting a double too large for size_t is
    // undefined.
    const size_t index = at >= static_cast<double>(count) ? count - 1 : static_cast<size_t>(at);
    return rowBookmarkAt(static_cast<int32_t>(index));
}

double ValueTableDS::getScrollPos(IK5Bookmark* bookmark, IK5Bookmark*) {
    ValueTableLine* line = lineOf(bookmark);
    if (line == nullptr) return 0;
    // The row count is not 0 here, since the line is one of the rows. The result stays below 1:
    // the last of 10 rows gives 0.9.
    return static_cast<double>(line->position) / static_cast<double>(rowCount());
}

bool ValueTableDS::getBookmarkRange(InterfacePtr<IK5Bookmark>& first, InterfacePtr<IK5Bookmark>& last) {
    // In an empty table both bookmarks become null and the result is false.
    first = rowBookmarkAt(0);
    last = rowBookmarkAt(rowCount() - 1);
    return rowCount() > 0;
}

// --- collections, copy, script ---

bool ValueTableDS::item(Value& out, int32_t index) {
    InterfacePtr<IValueTableRow> r = row(index);
    if (!r) return false;
    out = Value(r);
    return true;
}

InterfacePtr<IValueIterator> ValueTableDS::createEnumerator() { return make_enumerator(this); }

// The iterator shares ownership of the page, so the page can live on after the table is gone.
LineIterator ValueTableDS::rootLine() const { return LineIterator::root(core_.rootPage()); }

LineIterator ValueTableDS::lineIterator(int32_t index) const {
    ValueTableLine* line = core_.page().lineAt(index);
    // An index without a line gives an empty iterator.
    if (line == nullptr) return {};
    return LineIterator(core_.rootPage(), InterfacePtr<ValueTableLine>(line));
}

HRESULT ValueTableDS::clone(IUnknown** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    InterfacePtr<IValueTableBase> copy = make_value_table();
    if (!copy) return E_OUTOFMEMORY;
    // Kind 0 keeps the column ids, so an id taken from this table finds the same column in the
    // copy.
    copy->loadFrom(this, 0);
    *out = copy.detach();
    return S_OK;
}

int32_t ValueTableDS::columnIDByValue(const Value& value, int32_t& error) {
    // 0 stands for a name or a column of this table, 1 for a value of neither kind, 2 for a column
    // of another table. An unknown name returns -1 with error 0, so callers have to test the id as
    // well.
    error = 0;
    if (std::optional<wstring> name = value.getString()) return columnIDByName(trim_whitespace(*name));
    if (InterfacePtr<IVTColumnRO> column = value.getObject<IVTColumnRO>()) {
        InterfacePtr<IValueTableBaseRO> owner = column->table();
        if (owner.get() != static_cast<IValueTableBaseRO*>(this)) {
            error = 2;
            return -1;
        }
        return column->id();
    }
    error = 1;
    return -1;
}

bool ValueTableDS::call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) {
    // A row argument is a row object of this table or its index.
    auto rowArg = [&](size_t i) -> int32_t {
        // The row object is tried first. A row of another table is refused, as its index would
        // point to an unrelated row here.
        if (InterfacePtr<IValueTableRow> r = script_arg(params, i).getObject<IValueTableRow>()) {
            InterfacePtr<IValueTableBaseRO> owner = r->table();
            if (owner.get() != static_cast<IValueTableBaseRO*>(this))
                parameter_value_mismatch(static_cast<int32_t>(i), u"");
            return r->index();
        }
        return script_index_arg(params, i, rowCount());
    };
    auto columnArg = [&](size_t i) -> int32_t {
        int32_t error = 0;
        const int32_t id = columnIDByValue(script_arg(params, i), error);
        // A value of the wrong kind is a type error; a foreign column or an unknown name is a
        // value error.
        if (error == 1) parameter_type_mismatch(static_cast<int32_t>(i), u"");
        if (error == 2 || id < 0) parameter_value_mismatch(static_cast<int32_t>(i), u"");
        return id;
    };
    // A list of column names separated by commas.
    auto columnList = [&](size_t i) -> std::vector<int32_t> {
        std::vector<int32_t> ids;
        for (const wstring& piece : string_tokenize(script_string_arg(params, i), u","))
            if (wstring name = trim_whitespace(piece); !name.empty()) {
                const int32_t id = columnIDByName(name);
                if (id < 0) parameter_value_mismatch(static_cast<int32_t>(i), u"");
                ids.push_back(id);
            }
        return ids;
    };
    switch (method) {
        case vt_count: set_script_result(result, Value(rowCount())); return true;
        case vt_index_of: {
            InterfacePtr<IValueTableRow> r = script_arg(params, 0).getObject<IValueTableRow>();
            if (!r) parameter_type_mismatch(0, u"");
            // A row of another table gives -1 here, where rowArg reports an error.
            const bool mine = r->table().get() == static_cast<IValueTableBaseRO*>(this);
            set_script_result(result, Value(mine ? r->index() : -1));
            return true;
        }
        case vt_add: set_script_result(result, Value(add())); return true;
        case vt_insert:
            // One more than the row count, since a row may be inserted at the end: 3 rows have the
            // 4 places 0 to 3.
            set_script_result(result, Value(insert(script_index_arg(params, 0, static_cast<int64_t>(rowCount()) + 1))));
            return true;
        case vt_delete: deleteRow(rowArg(0)); return true;
        case vt_clear: clear(); return true;
        case vt_move: {
            const int32_t index = rowArg(0);
            const int64_t offset = script_int_arg(params, 1);
            // Checked before the cast, which could turn a huge offset into a small valid one.
            // moveRow then tests the target against the rows.
            if (offset < INT32_MIN || offset > INT32_MAX) raise_bad_offset();
            moveRow(index, static_cast<int32_t>(offset));
            return true;
        }
        case vt_find: {
            std::vector<int32_t> ids;
            // Without the second argument ids stays empty and findValue searches all columns. A
            // text of nothing but commas and blanks ends up the same way.
            if (!script_arg(params, 1).isUndefined()) ids = columnList(1);
            const int32_t found = findValue(script_arg(params, 0), ids);
            // Nothing found gives a default Value rather than an error.
            set_script_result(result, found < 0 ? Value() : Value(row(found)));
            return true;
        }
        case vt_find_rows: {
            InterfacePtr<IStructure> filter = script_arg(params, 0).getObject<IStructure>();
            if (!filter) parameter_type_mismatch(0, u"");
            std::vector<VTFindParam> conditions;
            // Each entry is one condition, with the key as column name. An unknown name is an
            // error here, so findRows gets known columns and its empty result means that no row
            // matched.
            for (int32_t i = 0; i < filter->count(); ++i) {
                wstring key;
                Value value;
                filter->itemAt(i, key, value);
                const int32_t id = columnIDByName(key);
                if (id < 0) parameter_value_mismatch(0, u"");
                conditions.push_back({id, value});
            }
            set_script_result(result, Value(findRows(conditions)));
            return true;
        }
        case vt_total: set_script_result(result, columnTotal(columnArg(0))); return true;
        case vt_sort: {
            // "Name DESC, Qty": columns with an optional direction word (ASC/DESC, Возр/Убыв).
            std::vector<VTSortParam> keys;
            for (const wstring& piece : string_tokenize(script_string_arg(params, 0), u",")) {
                std::vector<wstring> words = string_tokenize(trim_whitespace(piece), u" ");
                if (words.empty()) continue;
                const int32_t id = columnIDByName(words[0]);
                // A piece has at most a name and one direction word; more words are an error, as
                // is an unknown column.
                if (id < 0 || words.size() > 2) parameter_value_mismatch(0, u"");
                int32_t direction = sort_ascending;
                if (words.size() == 2) {
                    if (equals_nocase(words[1], u"DESC") || equals_nocase(words[1], u"Убыв"))
                        direction = sort_descending;
                    else if (!equals_nocase(words[1], u"ASC") && !equals_nocase(words[1], u"Возр"))
                        parameter_value_mismatch(0, u"");
                }
                // The order of the pieces is the order of the keys: "Name DESC, Qty" gives Name
                // descending, then Qty ascending.
                keys.push_back({id, direction});
            }
            sortTable(keys);
            return true;
        }
        case vt_load_column: {
            InterfacePtr<IValueArray> values = script_arg(params, 0).getObject<IValueArray>();
            if (!values) parameter_type_mismatch(0, u"");
            // The array comes first and the column second. columnArg refuses an unknown column
            // before a cell is touched.
            loadColumn(values.get(), columnArg(1));
            return true;
        }
        case vt_unload_column: set_script_result(result, Value(unloadColumn(columnArg(0)))); return true;
        case vt_get: set_script_result(result, Value(row(script_index_arg(params, 0, rowCount())))); return true;
        default: return false;
    }
}

HRESULT create_value_table_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ValueTableDS>(outer, riid, out);
}

InterfacePtr<IValueTableBase> make_value_table() { return make_object<ValueTableDS, IValueTableBase>(); }

}  // namespace core
