// A schema table: its collections, its checked additions and the reference walks over it.
#include "schema/db_table.h"

#include <cassert>

#include "schema/db_error_raise.h"
#include "schema/name_fold.h"

namespace korvane {

namespace {
// Holds a table's fields, nested tables and indexes, each as a counted list in order of adding and
// a map by folded name, searched here with null for an unknown name. The plain add methods ignore
// a name already in their collection, while the checked ones test further rules first and then
// call them. The reference walks change fields in place and recurse into nested tables, so a
// caller starts them at the outermost table.
template <class Map>
auto find_folded(const Map& map, const core::wstring& name) -> typename Map::mapped_type {
    auto it = map.find(fold_name(name));
    return it == map.end() ? nullptr : it->second;
}

// The answer -1 covers a field with no type yet, where front() must not be called.
int32_t first_kind(const IDBField* field) { return field->type().empty() ? -1 : field->type().front().kind; }

// Looking at the first component is enough for types built by addTypeComponent, which lets REF
// SELF and ROWVERSION only stand alone.
bool first_is_self_ref(const IDBField* field) { return !field->type().empty() && field->type().front().isSelfRef(); }
}  // namespace

core::InterfacePtr<DBTable> DBTable::create() { return core::InterfacePtr<DBTable>(new DBTable()); }

IDBField* DBTable::fieldByName(const core::wstring& name) const { return find_folded(fieldsByName_, name); }

IDBTable* DBTable::tableByName(const core::wstring& name) const { return find_folded(tablesByName_, name); }

IDBIndex* DBTable::indexByName(const core::wstring& name) const { return find_folded(indexesByName_, name); }

void DBTable::setParent(IDBTable* parent) {
    nested_ = 1;
    parent_ = parent;
    // A copy of the name, not a link to it, so renameReferences has to update it when the parent
    // is renamed.
    parentName_ = parent != nullptr ? parent->name() : core::wstring();
}

void DBTable::setTableNumber(int32_t number) {
    // A number can be set once and then only repeated: 4 over 0 or over 4 passes, 5 over 4 raises
    // message 423 with the name, 5 and 4.
    if (tableNumber_ != 0 && tableNumber_ != number) raise_db_error_args(nullptr, 423, {name_, number, tableNumber_});
    tableNumber_ = number;
}

void DBTable::addField(IDBField* field) {
    assert(field != nullptr);
    // The map holds a bare pointer; the counted entry in the list keeps the field alive, so both
    // are added or neither.
    if (fieldsByName_.emplace(fold_name(field->name()), field).second) fields_.emplace_back(field);
}

void DBTable::addTable(IDBTable* table) {
    assert(table != nullptr);
    if (tablesByName_.emplace(fold_name(table->name()), table).second) tables_.emplace_back(table);
}

void DBTable::addIndex(IDBIndex* index) {
    assert(index != nullptr);
    if (indexesByName_.emplace(fold_name(index->name()), index).second) indexes_.emplace_back(index);
}

bool DBTable::addFieldChecked(IDBField* field) {
    if (fieldByName(field->name()) != nullptr) return false;
    // A table takes at most one self-reference field and one ROWVERSION field.
    for (const auto& existing : fields_) {
        if (first_is_self_ref(field) && first_is_self_ref(existing.get())) return false;
        if (first_kind(field) == sql_rowversion && first_kind(existing.get()) == sql_rowversion) return false;
    }
    if (tableByName(field->name()) != nullptr) return false;
    // Looks one level down only; DBSchema::checkUniqueNames walks all levels.
    for (const auto& nestedTable : tables_)
        if (nestedTable->fieldByName(field->name()) != nullptr) return false;
    addField(field);
    return true;
}

int32_t DBTable::addNestedTableChecked(IDBTable* table) {
    // The tests run in this order, so the first that fails picks the code. The parent link is not
    // set here; that takes a call to setParent.
    if (selfRefField(this) == nullptr) return -1;
    if (tableByName(table->name()) != nullptr || fieldByName(table->name()) != nullptr) return -2;
    if (DBTable::from(table)->hasIndexWithoutDefinedComponent()) return -3;
    addTable(table);
    return 0;
}

bool DBTable::addIndexChecked(IDBIndex* index) {
    if (indexByName(index->name()) != nullptr) return false;
    addIndex(index);
    return true;
}

bool DBTable::indexFieldsExist() const {
    for (const auto& index : indexes_)
        for (const auto& field : index->fields())
            if (fieldByName(field->name()) == nullptr) return false;
    return true;
}

bool DBTable::hasIndexWithoutDefinedComponent() const {
    // Covers this table's own indexes, not those of nested tables.
    for (const auto& index : indexes_)
        if (DBIndex::from(index.get())->hasNoDefinedComponent()) return true;
    return false;
}

void DBTable::renameReferences(const core::wstring& from, const core::wstring& to) {
    for (const auto& field : fields_) {
        for (SqlTypeComponent& c : DBField::from(field.get())->mutableType())
            if (c.kind == sql_ref && names_equal(c.refTable, from)) c.refTable = to;
    }
    for (const auto& nestedTable : tables_) {
        DBTable* inner = DBTable::from(nestedTable.get());
        if (names_equal(inner->parentName_, from)) inner->parentName_ = to;
        inner->renameReferences(from, to);
    }
}

void DBTable::makeReferencesDangling(const core::wstring& target) {
    for (const auto& field : fields_) {
        for (SqlTypeComponent& c : DBField::from(field.get())->mutableType()) {
            // A self or any reference names no other table.
            bool namesTable = c.kind == sql_ref && c.refKind != ref_self && c.refKind != ref_any;
            // Only the kind changes; the table name stays for DBSchema::checkReferences to look up
            // later.
            if (namesTable && names_equal(c.refTable, target)) c.refKind = ref_dangling;
        }
    }
    for (const auto& nestedTable : tables_) DBTable::from(nestedTable.get())->makeReferencesDangling(target);
}

void DBTable::setColumnPositions() {
    // In a nested table whose first field takes one column and whose second takes three, the
    // positions are 2 and 3, and a third field would start at 6. Positions are not updated by
    // later changes to fields or types, so this has to run again after them.
    int32_t position = nested_ ? 2 : 0;
    for (const auto& field : fields_) {
        DBField* f = DBField::from(field.get());
        f->setColumnPosition(position);
        position += f->physicalColumnCount();
    }
}

// Goes by the field's flag, not its type components. Null means that the table can neither be the
// target of a table reference nor take nested tables through addNestedTableChecked.
IDBField* selfRefField(const IDBTable* table) {
    for (const auto& field : table->fields())
        if (field->isSelfRef()) return field.get();
    return nullptr;
}

}  // namespace korvane
