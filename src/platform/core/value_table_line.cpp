// The rows of the value table: cells, reads and writes through the owning table, script face.
#include "platform/core/value_table_line.h"

#include "platform/core/context_def_noncached.h"
#include "platform/core/generic_value.h"
#include "platform/core/value_table_ds.h"

namespace core {

// A row keeps its own cells, and the row object is also its bookmark, its event item and its
// script object. Reads by column index or property number come straight from the cells. Reads by
// column id and every write go to the owning table, together with the row's current position. The
// table pointer is not counted and is cleared when the row is detached, so each method tests it
// before following it.
ValueTableLine::ValueTableLine() { setTypeId(type_id_value_table_row); }

ValueTableLine::~ValueTableLine() { release_contained_values(cells); }

void* ValueTableLine::findInterface(const GUID& riid) {
    if (riid == IVTRowRO::iid) return static_cast<IValueTableRow*>(this);
    return Implements::findInterface(riid);
}

int32_t ValueTableLine::index() { return owner ? position : -1; }

Value ValueTableLine::getValue(int32_t columnId) { return owner ? owner->getValue(position, columnId) : Value(); }

Value ValueTableLine::getValueAt(int32_t column) {
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) return Value();
    return cells[static_cast<size_t>(column)];
}

InterfacePtr<IValueTableBaseRO> ValueTableLine::table() {
    return owner ? InterfacePtr<IValueTableBaseRO>(static_cast<IValueTableBaseRO*>(owner)) : nullptr;
}

bool ValueTableLine::setValue(int32_t columnId, const Value& value) {
    return owner && owner->setValue(position, columnId, value);
}

bool ValueTableLine::getCell(int32_t column, Value& out) {
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) return false;
    out = cells[static_cast<size_t>(column)];
    return true;
}

InterfacePtr<IK5Bookmark> ValueTableLine::bookmark() { return InterfacePtr<IK5Bookmark>(this); }

int32_t ValueTableLine::columnCount() { return owner ? owner->columnCount() : 0; }

void ValueTableLine::copyValues(IVTRowRO* other) {
    // A detached row has a column count of 0 and stops here too. With 3 columns here and 5 in the
    // other row, columns 0 to 2 are copied. A refused write is passed over and the remaining cells
    // are still tried.
    if (other == nullptr || columnCount() == 0) return;
    // Both counts are read again after each step: a write may change a table.
    for (int32_t i = 0; i < columnCount() && i < other->columnCount(); ++i) setCell(i, other->getValueAt(i));
}

// Writes by index, by script property and from copyValues all meet here; only the owner changes
// the cell.
bool ValueTableLine::setCell(int32_t column, const Value& value) {
    return owner && owner->setValueAt(position, column, value);
}

InterfacePtr<IValueTableRow> ValueTableLine::eventRow() { return InterfacePtr<IValueTableRow>(this); }

int32_t ValueTableLine::getNProps() { return owner ? owner->columnCount() : 0; }

const char16_t* ValueTableLine::getPropName(int32_t prop, int32_t lang) {
    if (!owner || prop < 0 || prop >= owner->columnCount() || (lang != 0 && lang != 1)) return nullptr;
    const std::vector<wstring>& names = owner->columnNamesForScripts();
    // Names lie in pairs, one per language: property 2 in language 1 is entry 2 * 2 + 1 = 5. The
    // pointer handed out belongs to that string and lasts no longer than it does.
    const size_t at = static_cast<size_t>(prop) * 2 + static_cast<size_t>(lang);
    return at < names.size() && !names[at].empty() ? names[at].c_str() : nullptr;
}

bool ValueTableLine::isPropWritable(int32_t prop) { return owner && prop >= 0 && prop < owner->columnCount(); }

int32_t ValueTableLine::findProp(wstring_view name) { return ContextDefNoncached::findProp(this, name); }

bool ValueTableLine::getPropVal(int32_t prop, GenericValue& out) {
    // On false the caller's value is left untouched.
    if (!owner || prop < 0 || static_cast<size_t>(prop) >= cells.size()) return false;
    out = cells[static_cast<size_t>(prop)];
    return true;
}

bool ValueTableLine::setPropVal(int32_t prop, const GenericValue& value) { return setCell(prop, value); }

}  // namespace core
