// The row object of tabular-part value tables and the factory of rows.
#include "metadata/classes/tabular/tabular_part_row.h"

#include "globalctx/service_accessors.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/itype.h"
#include "platform/core/result.h"
#include "platform/core/rows_collection.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {
// Gives script and collections access to one table line without holding its cell values: a row
// keeps its table and a line iterator, and reads and writes turn the iterator into the current row
// index and ask the table. Property numbers are the table's column indexes, which become column
// ids before a value is touched. The factory creates rows through the current process and hands
// them one cached type object, which getIType then answers with. A row has no columns until its
// table attaches it.
constexpr unsigned msg_row_deleted = 5054;
constexpr unsigned msg_row_table_read_only = 95;
}  // namespace

// IVTRowRO is not in the class's Implements list, so it is answered here with the IValueTableRow
// pointer. The result is untyped, hence the explicit cast to the right base.
void* TabularPartRow::findInterface(const core::GUID& riid) {
    if (riid == core::IVTRowRO::iid) return static_cast<core::IValueTableRow*>(this);
    return Implements::findInterface(riid);
}

// The iterator is copied and the row number is not: index() asks the iterator anew, so callers
// must not keep an index across changes to the table.
void TabularPartRow::attach(core::IValueTableBaseRO* table, const core::LineIterator& line) {
    table_ = core::InterfacePtr<core::IValueTableBaseRO>(table);
    line_ = line;
}

core::Value TabularPartRow::getValue(int32_t columnId) {
    return table_ ? table_->getValue(index(), columnId) : core::Value();
}

core::Value TabularPartRow::getValueAt(int32_t column) {
    return table_ ? table_->getValueAt(index(), column) : core::Value();
}

bool TabularPartRow::setValue(int32_t columnId, const core::Value& value) {
    return table_ && table_->setValue(index(), columnId, value);
}

// Unlike getValueAt, tells an empty cell from a missing one. With 3 columns the indexes 0 to 2 are
// accepted; on false, out is left as it was.
bool TabularPartRow::getCell(int32_t column, core::Value& out) {
    if (!table_ || column < 0 || column >= table_->columnCount() || index() < 0) return false;
    out = getValueAt(column);
    return true;
}

core::InterfacePtr<core::IK5Bookmark> TabularPartRow::bookmark() {
    return table_ ? table_->rowBookmarkAt(index()) : nullptr;
}

bool TabularPartRow::setCell(int32_t column, const core::Value& value) {
    return table_ && table_->setValueAt(index(), column, value);
}

int32_t TabularPartRow::columnCount() { return table_ ? table_->columnCount() : 0; }

// Pairs columns by position, not by id or name. With 3 columns here and 5 in the other row,
// indexes 0 to 2 are tried; a refused cell does not stop the loop.
void TabularPartRow::copyValues(core::IVTRowRO* other) {
    if (other == nullptr || columnCount() == 0) return;
    const auto otherCount = [&] {
        core::InterfacePtr<core::IValueTableBaseRO> table = other->table();
        return table ? table->columnCount() : 0;
    };
    // Both counts are read again after each step: a write may change a table.
    for (int32_t i = 0; i < columnCount() && i < otherCount(); ++i) setCell(i, other->getValueAt(i));
}

core::InterfacePtr<core::IValueIterator> TabularPartRow::createEnumerator() {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    auto collection = process->createObject<core::IRowsCollectionInit>(core::CLSID_RowsCollection);
    if (!collection) return nullptr;
    // A flat table's row has no rows of its own: the collection of its line is empty.
    collection->init(table_.get(), static_cast<core::IValueTableRow*>(line_.line()), -1);
    return core::query_interface<core::IValueIterator>(collection.get());
}

core::InterfacePtr<core::IType> TabularPartRow::getIType() {
    if (auto type = core::query_interface<core::IType>(typeObject_.get())) return type;
    return ValueImplBase::getIType();
}

// Compares lines, not cell values: two row objects attached to the same line are equal, while two
// lines with the same contents are not.
bool TabularPartRow::isEqual(core::IValue* other) {
    auto row = core::query_interface<ITabularPartRowAttach>(other);
    return row && *row->lineIterator() == line_;
}

bool TabularPartRow::tableReadOnly() {
    auto table = core::query_interface<ITabularPartValueTable>(table_.get());
    return table && table->isReadOnly();
}

void TabularPartRow::checkLine() {
    if (!line_.isValid()) throw core::ContextException(load_message(msg_row_deleted));
}

// columnCode returns its text by value, so the text is stored in the row to keep the returned
// pointer valid.
const char16_t* TabularPartRow::getPropName(int32_t prop, int32_t lang) {
    if (!table_) return nullptr;
    const int32_t id = table_->columnID(prop);
    if (id == -1) return nullptr;
    propName_ = table_->columnCode(id, lang);
    return propName_.c_str();
}

bool TabularPartRow::isPropWritable(int32_t prop) {
    if (!table_ || tableReadOnly()) return false;
    const int32_t id = table_->columnID(prop);
    // LineNumber's id is -2, so it passes the -1 test and is refused by isColumnWritable.
    return id != -1 && table_->isColumnWritable(id);
}

// Ids and indexes differ: stored column 0 has property number 1, because LineNumber takes 0.
// Returning the id itself would name the wrong property.
int32_t TabularPartRow::findProp(core::wstring_view name) {
    if (!table_) return -1;
    const int32_t id = table_->columnIDByName(name);
    return id == -1 ? -1 : table_->columnIndex(id);
}

bool TabularPartRow::getPropVal(int32_t prop, core::GenericValue& out) {
    checkLine();
    if (!table_) return false;
    const int32_t id = table_->columnID(prop);
    if (id == -1) return false;
    out = getValue(id);
    return true;
}

// A deleted line is reported before a read-only table. Writing LineNumber throws nothing: the
// table refuses it and the answer is false.
bool TabularPartRow::setPropVal(int32_t prop, const core::GenericValue& value) {
    checkLine();
    if (!table_) return false;
    if (tableReadOnly()) throw core::ContextException(load_message(msg_row_table_read_only));
    const int32_t id = table_->columnID(prop);
    return id != -1 && setValue(id, value);
}

// ---- the factory ----

core::InterfacePtr<core::IUnknown> TabularPartRowFactory::typeObject() {
    // A failed creation leaves the pointer empty, so the next call tries again. Once made, the
    // object stays even if init gives another class id, so init has to come first.
    if (!typeObject_)
        if (core::SCOM_Process* process = core::current_process())
            typeObject_ = process->createObject<core::IUnknown>(typeClassId_);
    return typeObject_;
}

core::HRESULT TabularPartRowFactory::createInstance(core::IUnknown* outer, const core::GUID& riid, void** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // COM aggregation rule: the outer object must receive the inner object's own IUnknown, so no
    // other interface may be requested at creation.
    if (outer != nullptr && riid != core::IUnknown::iid) return core::CLASS_E_NOAGGREGATION;
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return core::E_FAIL;
    core::InterfacePtr<core::IUnknown> row;
    const core::HRESULT made = process->createObject(CLSID_TabularPartRow, outer, core::IUnknown::iid, row.putVoid());
    if (made < 0 || !row) return made < 0 ? made : core::E_FAIL;
    core::InterfacePtr<core::IUnknown> type = typeObject();
    if (auto setter = core::query_interface<ITypeObjectSetter>(row.get())) setter->setTypeObject(type.get());
    // detach passes the row's reference to the caller. Without an outer object, queryInterface
    // takes a reference of its own and the local one is released on return.
    if (outer != nullptr) {
        *out = row.detach();
        return core::S_OK;
    }
    return row->queryInterface(riid, out);
}

core::HRESULT TabularPartRowFactory::lockServer(bool lock) {
    if (lock) core::lock_module();
    else core::unlock_module();
    return core::S_OK;
}

}  // namespace korvane
