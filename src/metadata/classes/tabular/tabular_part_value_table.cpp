// The tabular-part value table: the LineNumber column in front of the stored ones, binding,
// the read-only flag and the edit controller, row and column objects, data sources and events.
#include "metadata/classes/tabular/tabular_part_value_table.h"

#include <algorithm>

#include "globalctx/service_accessors.h"
#include "metadata/classes/tabular/tabular_part_column.h"
#include "metadata/classes/tabular/tabular_part_value_table_def.h"
#include "platform/core/case_fold.h"
#include "platform/core/generic_value.h"
#include "platform/core/rows_collection.h"
#include "platform/core/scom_process.h"
#include "platform/core/term_string.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_line.h"

namespace korvane {

namespace {

// Presents a platform value table with one computed column, LineNumber, ahead of the stored ones.
// Outside this class stored column 0 has index 1, so the overrides shift indexes by one and call
// ValueTableDS by qualified name to avoid shifting twice. Ids are not shifted; LineNumber has its
// own reserved id. bindColumns must run first, since it supplies the columns, the row class and
// the context used later. Row objects are made on request, and edits arriving through the
// data-source methods pass mayEdit.
constexpr core::TermPair line_number_names{u"LineNumber", u"НомерСтроки"};
constexpr unsigned msg_line_number_title = 13;
constexpr int32_t line_number_width = 10;

core::VTColumnInfo line_number_info() {
    core::VTColumnInfo info;
    info.name0 = line_number_names.english;
    info.name1 = line_number_names.russian;
    info.type = core::TypeDomainPattern(core::type_id_number);
    info.title = load_message(msg_line_number_title);
    info.width = line_number_width;
    return info;
}

}  // namespace

TabularPartValueTable::TabularPartValueTable() {
    setTables(&tabular_part_table_methods());
    // Without a current process the table is still constructed, but definition_ stays empty.
    if (core::SCOM_Process* process = core::current_process())
        definition_ = process->createObject<core::IContextDefBase>(CLSID_TabularPartValueTableDef);
}

void* TabularPartValueTable::findInterface(const core::GUID& riid) {
    // No plain value table: Load of another tabular-part table refuses it by this id.
    if (riid == core::IValueTableBase::iid || riid == core::ICloneable::iid) return nullptr;
    // The answer is an untyped pointer, so the cast picks the base that these three ids share.
    if (riid == core::IID_ValueTableBaseRO || riid == core::IID_ValueTableBaseRW || riid == ITabularPartValueTable::iid)
        return static_cast<ITabularPartValueTable*>(this);
    if (riid == IContentOwner::iid) return static_cast<IContentOwner*>(this);
    return ValueTableDS::findInterface(riid);
}

// ---- columns ----

int32_t TabularPartValueTable::columnCount() { return storedColumns() + 1; }

// The id is not checked: an unknown one still gives a column object, whose index is then -1
// because it asks this table.
core::InterfacePtr<core::IVTColumnRO> TabularPartValueTable::columnByID(int32_t id) {
    core::InterfacePtr<core::IVTColumnRO> column = core::make_object<TabularPartColumn, core::IVTColumnRO>();
    if (column) static_cast<TabularPartColumn*>(column.get())->bind(tableInterface(), id);
    return column;
}

// With 2 stored columns columnCount is 3: index 0 is LineNumber, 1 and 2 are stored columns 0 and
// 1, and 3 gives null.
core::InterfacePtr<core::IVTColumnRO> TabularPartValueTable::columnAt(int32_t index) {
    if (index == 0) return columnByID(line_number_column);
    if (index < 0 || index >= columnCount()) return nullptr;
    return columnByID(ValueTableDS::columnID(index - 1));
}

bool TabularPartValueTable::columnInfo(int32_t id, core::VTColumnInfo& out) {
    if (id == line_number_column) {
        out = line_number_info();
        return true;
    }
    return ValueTableDS::columnInfo(id, out);
}

bool TabularPartValueTable::isColumnWritable(int32_t id) { return !readOnly_ && id != line_number_column; }

int32_t TabularPartValueTable::columnIndex(int32_t id) {
    if (id == line_number_column) return 0;
    const int32_t stored = ValueTableDS::columnIndex(id);
    // A missing column must stay -1. Adding one to it would give 0, which is LineNumber's index.
    return stored < 0 ? -1 : stored + 1;
}

// Stored columns are searched first, so an attribute with one of LineNumber's names hides it. Both
// language names are accepted whatever the script language, without regard to case.
int32_t TabularPartValueTable::columnIDByName(core::wstring_view name) {
    const int32_t stored = ValueTableDS::columnIDByName(name);
    if (stored >= 0) return stored;
    if (core::equals_nocase(name, line_number_names.english) || core::equals_nocase(name, line_number_names.russian))
        return line_number_column;
    return -1;
}

// -1 means no such column and differs from LineNumber's id, so callers must test for -1 and not
// for a negative number.
int32_t TabularPartValueTable::columnID(int32_t index) {
    if (index == 0) return line_number_column;
    if (index < 0 || index >= columnCount()) return -1;
    return ValueTableDS::columnID(index - 1);
}

core::wstring TabularPartValueTable::columnCode(int32_t id, int32_t lang) {
    if (id == line_number_column) return core::wstring(core::term_string(line_number_names, lang));
    return ValueTableDS::columnCode(id, lang);
}

// ---- rows and cells ----

core::InterfacePtr<core::IValueTableRow> TabularPartValueTable::row(int32_t index) {
    if (!isRow(index)) return nullptr;
    return createRowObject(lineIterator(index));
}

// The class id comes from bindColumns. An object that cannot be attached to a line is dropped and
// null returned, so callers do not receive a row without its table.
core::InterfacePtr<core::IValueTableRow> TabularPartValueTable::createRowObject(const core::LineIterator& line) {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    auto object = process->createObject<core::IUnknown>(rowClassId_);
    auto attach = core::query_interface<ITabularPartRowAttach>(object.get());
    if (!attach) return nullptr;
    attach->attach(tableInterface(), line);
    return core::query_interface<core::IValueTableRow>(object.get());
}

core::Value TabularPartValueTable::getValue(int32_t row, int32_t id) {
    if (!isRow(row)) return {};
    // Line numbers start at 1 and follow the position: row 0 reads as 1, and after a move or sort
    // the cell shows the new place.
    if (id == line_number_column) return core::Value(row + 1);
    // By position: the platform's own getValue would come back through the shifted getValueAt.
    return ValueTableDS::getValueAt(row, ValueTableDS::columnIndex(id));
}

core::Value TabularPartValueTable::getValueAt(int32_t row, int32_t column) {
    // Handles index 0 and below before the shift, so the call underneath gets a stored index of 0
    // or more. A negative index gives an empty value.
    if (column <= 0) return column == 0 && isRow(row) ? core::Value(row + 1) : core::Value();
    // Every bound cell is read here: the stored cell, checked without the virtual counts.
    return storedValueAt(row, column - 1);
}

// Writes through the base by stored position. Calling this class's setValueAt with that position
// would subtract one again and hit the neighbouring column.
bool TabularPartValueTable::setValue(int32_t row, int32_t id, const core::Value& value) {
    if (!isRow(row) || id == line_number_column) return false;
    const int32_t stored = ValueTableDS::columnIndex(id);
    return stored >= 0 && ValueTableDS::setValueAt(row, stored, value);
}

bool TabularPartValueTable::setValueAt(int32_t row, int32_t column, const core::Value& value) {
    if (!isRow(row) || column <= 0 || column >= columnCount()) return false;
    return ValueTableDS::setValueAt(row, column - 1, value);
}

// An empty id list is spelled out as the stored columns, and LineNumber is removed from a given
// list. So ids -2 and 3 search column 3, while -2 alone finds nothing.
int32_t TabularPartValueTable::findValue(const core::Value& value, const std::vector<int32_t>& ids) {
    std::vector<int32_t> stored;
    if (ids.empty()) {
        for (int32_t i = 0; i < storedColumns(); ++i) stored.push_back(ValueTableDS::columnID(i));
    } else {
        for (int32_t id : ids)
            if (id != line_number_column) stored.push_back(id);
    }
    // Only LineNumber named, or no stored column: nothing to search (the platform would take an
    // empty list for every column).
    if (stored.empty()) return -1;
    return ValueTableDS::findValue(value, stored);
}

core::InterfacePtr<core::IValueArray> TabularPartValueTable::findRows(
    const std::vector<core::VTFindParam>& conditions) {
    std::vector<core::VTFindParam> stored;
    // A condition on LineNumber is dropped and does not narrow the result, because the base
    // compares stored cells.
    for (const core::VTFindParam& c : conditions)
        if (c.id != line_number_column) stored.push_back(c);
    core::InterfacePtr<core::IValueArray> lines = ValueTableDS::findRows(stored);
    core::InterfacePtr<core::IValueArray> rows = core::make_value_array();
    // If the new array could not be made, the platform's own result is returned, which may itself
    // be null.
    if (!lines || !rows) return lines;
    // The platform's lines handed out as this table's row objects.
    for (int32_t i = 0; i < lines->count(); ++i) {
        core::Value line;
        lines->get(i, line);
        auto found = line.getObject<core::IVTRowRO>();
        // A line that no longer has a valid index is left out, so the result may be shorter than
        // the platform's.
        if (auto r = found ? row(found->index()) : nullptr) rows->append(core::Value(r));
    }
    return rows;
}

core::Value TabularPartValueTable::columnTotal(int32_t id) {
    if (id == line_number_column) return {};
    return ValueTableDS::columnTotal(id);
}

void TabularPartValueTable::loadFrom(core::IValueTableBaseRO* source, int32_t kind) {
    // Loading the table from itself changes nothing and returns before the base class starts.
    if (source == tableInterface()) return;
    ValueTableDS::loadFrom(source, kind);
}

// LineNumber keys are removed because the base sorts by stored cells and this column has none.
void TabularPartValueTable::sortTable(const std::vector<core::VTSortParam>& keys) {
    std::vector<core::VTSortParam> stored;
    for (const core::VTSortParam& k : keys)
        if (k.id != line_number_column) stored.push_back(k);
    ValueTableDS::sortTable(stored);
}

// ---- binding and grouping ----

void TabularPartValueTable::bindColumns(core::IUnknown* context, core::IUnknown* columnSource,
                                        const core::GUID& bindingId, const core::GUID& rowClassId,
                                        core::IUnknown* typeObject) {
    context_ = core::InterfacePtr<core::IUnknown>(context);
    typeObject_ = core::InterfacePtr<core::IUnknown>(typeObject);
    bindingId_ = bindingId;
    rowClassId_ = rowClassId;
    columnSource_ = core::query_interface<IMDColumnSource>(columnSource);
    // Context, type object and class ids are already kept at this point, so a table without a
    // column source can still make rows but has no stored columns.
    if (!columnSource_) return;
    const int32_t count = columnSource_->columnCount();
    for (int32_t i = 0; i < count; ++i) {
        MDColumnInfo column;
        // A column the source cannot describe is skipped, and its number stays unused as an id: if
        // column 1 is skipped out of three, the stored ids are 0 and 2.
        if (!boundColumnInfo(i, column)) continue;
        core::VTColumnInfo info;
        info.name0 = column.names[0];
        info.name1 = column.names[1];
        info.type = column.type;
        info.title = column.title;
        // Zero stands for no width of its own; unload replaces it with a default.
        info.width = 0;
        ValueTableDS::addColumn(info, i, i);
    }
}

// Here j counts the source's columns and not the table's. The source is asked at the time of the
// call, so its answer may differ from the columns stored at binding.
bool TabularPartValueTable::boundColumnInfo(int32_t j, MDColumnInfo& out) {
    if (!columnSource_) return false;
    core::CompositeID id;
    columnSource_->columnId(id, j);
    return columnSource_->fillColumnInfo(id, out, contextLanguageCode());
}

core::wstring TabularPartValueTable::contextLanguageCode() {
    core::wstring code;
    if (auto runtime = core::query_interface<IScriptRuntimeContext>(context_.get())) runtime->languageCode(code);
    return code;
}

// Follows context, environment and settings in turn and gives -1 if one of them is missing. unload
// relies on this to report a table without a usable script context.
int32_t TabularPartValueTable::scriptLanguage() {
    auto runtime = core::query_interface<IScriptRuntimeContext>(context_.get());
    core::InterfacePtr<IScriptEnvironment> environment = runtime ? runtime->environment() : nullptr;
    core::InterfacePtr<IScriptLanguageSettings> settings = environment ? environment->languageSettings() : nullptr;
    return settings ? settings->scriptLanguage() : -1;
}

// A column in both lists makes the call do nothing, without an error. The script path checks for
// this earlier and reports the column by name.
void TabularPartValueTable::groupBy(const std::vector<int32_t>& groupIds, const std::vector<int32_t>& totalIds) {
    for (int32_t id : groupIds)
        if (std::find(totalIds.begin(), totalIds.end(), id) != totalIds.end()) return;
    // The platform collapses the rows, drops the other columns and tells the sinks once.
    ValueTableDS::groupBy(groupIds, totalIds);
}

// ---- data sources ----

bool TabularPartValueTable::mayEdit() {
    if (readOnly_) return false;
    auto controller = core::query_interface<core::IEditController>(editController_.get());
    if (!controller) return true;
    core::wstring message;
    return controller->mayEdit(message);
}

bool TabularPartValueTable::getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) {
    // In the data-source methods column is an id, not an index, so it goes to the base unshifted.
    if (column != line_number_column) return ValueTableDS::getCellValue(line, column, out);
    core::LineInfo info;
    if (!getLineInfo(line, info)) return false;
    out = core::Value(info.index + 1);
    return true;
}

core::InterfacePtr<core::IK5Bookmark> TabularPartValueTable::addLine(core::IK5Bookmark* before) {
    return mayEdit() ? ValueTableDS::addLine(before) : nullptr;
}

bool TabularPartValueTable::startEditLine(core::IK5Bookmark* line) {
    return mayEdit() && ValueTableDS::startEditLine(line);
}

bool TabularPartValueTable::deleteLine(core::IK5Bookmark* line) { return mayEdit() && ValueTableDS::deleteLine(line); }

bool TabularPartValueTable::setCellValue(core::IK5Bookmark* line, int32_t column, const core::GenericValue& value) {
    // LineNumber is tested first, so the edit controller is not asked about a cell that cannot be
    // written.
    if (column == line_number_column || !mayEdit()) return false;
    return ValueTableDS::setCellValue(line, column, value);
}

bool TabularPartValueTable::getColumnInfo(int32_t id, core::ColumnInfo& out) {
    if (id != line_number_column) return ValueTableDS::getColumnInfo(id, out);
    const core::VTColumnInfo info = line_number_info();
    out = core::ColumnInfo{info.name0, info.name1, info.title, info.width, info.type, 1};
    return true;
}

// ---- events ----

void TabularPartValueTable::notifyColumnAdded(int32_t id) {
    // The count is raised before the base call, so code run by that notification already sees the
    // new columnCount().
    ++storedColumns_;
    ValueTableDS::notifyColumnAdded(id);
}

void TabularPartValueTable::notifyColumnDeleted(int32_t id) {
    // Lowered before the base call for the same reason. Index checks depend on this count, so an
    // override that bypasses these two methods would shift the valid range.
    --storedColumns_;
    ValueTableDS::notifyColumnDeleted(id);
}

// Notifications 10 and 11 also reach the sinks of the table's event point that answer the second
// event interface.
void TabularPartValueTable::notifyBeforeRowDelete(core::ValueTableLine* line) {
    // The notification test guards only this extra event; the base is called either way. The extra
    // event goes out first, ahead of the base's own handling.
    if (notifyNecessary())
        if (core::ConnectionPoint* point = connectionPoint(core::ValueTableEvents::iid))
            point->fire<core::ValueTableEvents2>([&](core::ValueTableEvents2* s) { s->beforeRowDelete(line); });
    ValueTableDS::notifyBeforeRowDelete(line);
}

void TabularPartValueTable::notifyCellChanged(core::ValueTableLine* line, int32_t columnId) {
    // Sinks of the second interface are reached through the connection point registered for the
    // first, so no separate point is looked up.
    if (notifyNecessary())
        if (core::ConnectionPoint* point = connectionPoint(core::ValueTableEvents::iid))
            point->fire<core::ValueTableEvents2>([&](core::ValueTableEvents2* s) { s->cellChanged(line, columnId); });
    ValueTableDS::notifyCellChanged(line, columnId);
}

// ---- collections and value ----

core::InterfacePtr<core::IValueIterator> TabularPartValueTable::createEnumerator() {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    auto collection = process->createObject<core::IRowsCollectionInit>(core::CLSID_RowsCollection);
    if (!collection) return nullptr;
    // The null parent asks for the table's own rows, whereas a row object passes its line here.
    collection->init(tableInterface(), nullptr, -1);
    return core::query_interface<core::IValueIterator>(collection.get());
}

core::InterfacePtr<core::IType> TabularPartValueTable::getIType() {
    // The type object given at binding takes precedence; the platform's type is used when there is
    // none or it is not an IType.
    if (auto type = core::query_interface<core::IType>(typeObject_.get())) return type;
    return ValueTableDS::getIType();
}

}  // namespace korvane
