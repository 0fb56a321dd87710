// The physical schema: adding, removing and renaming tables, numbering them, checking references
// and names, and creating the physical structure of new tables.
#include "schema/db_schema.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "schema/db_error_raise.h"
#include "schema/name_fold.h"

namespace korvane {

// Keeps the top-level tables in one counted list and two uncounted lookup maps, by folded name and
// by number, which have to change together. References between tables are held by table name, so
// removing, replacing or renaming a table also walks the fields of the others through DBTable. The
// physical side follows through the target passed in by the caller. createTables ties these
// together: it checks the whole batch, replaces or numbers and adds each table, checks references,
// then creates physical tables and, after them, indexes.
core::InterfacePtr<DBSchema> DBSchema::create() { return core::InterfacePtr<DBSchema>(new DBSchema()); }

IDBTable* DBSchema::tableByNumber(int32_t number) const {
    auto it = tablesByNumber_.find(number);
    return it == tablesByNumber_.end() ? nullptr : it->second;
}

IDBTable* DBSchema::tableByName(const core::wstring& name) const {
    auto it = tablesByName_.find(fold_name(name));
    return it == tablesByName_.end() ? nullptr : it->second;
}

void DBSchema::addTable(IDBTable* table) {
    assert(table != nullptr);
    // The name map decides: when the name is taken, the number map and the list stay untouched. A
    // caller that means to replace a table has to remove the old one first.
    if (!tablesByName_.emplace(fold_name(table->name()), table).second) return;
    tablesByNumber_[table->tableNumber()] = table;
    tables_.emplace_back(table);
}

void DBSchema::detachTable(IDBTable* table) {
    core::InterfacePtr<IDBTable> keep(table);  // alive until the maps no longer name it
    tablesByName_.erase(fold_name(table->name()));
    auto byNumber = tablesByNumber_.find(table->tableNumber());
    // addTable overwrites the entry of a number already in use, so the entry may belong to another
    // table by now and is erased only if it still points to this one.
    if (byNumber != tablesByNumber_.end() && byNumber->second == table) tablesByNumber_.erase(byNumber);
    // The table has to be in the list: the result of find is erased without a test for the end.
    tables_.erase(std::find(tables_.begin(), tables_.end(), keep));
}

void DBSchema::makeReferencesDangling(const core::wstring& target) {
    for (const auto& table : tables_) DBTable::from(table.get())->makeReferencesDangling(target);
}

void DBSchema::removeTable(PhysicalStructureTarget* target, const core::wstring& name, int generation,
                           bool keepReferences) {
    IDBTable* table = tableByName(name);
    if (table == nullptr) return;
    // The list may hold the last count on the table, and its name is still read after detachTable.
    core::InterfacePtr<IDBTable> keep(table);
    dropPhysicalTables(target, table, {}, generation);
    detachTable(table);
    if (!keepReferences) makeReferencesDangling(keep->name());
}

void DBSchema::removeAllTables(PhysicalStructureTarget* target, int generation) {
    for (const auto& table : tables_) dropPhysicalTables(target, table.get(), {}, generation);
    tables_.clear();
    tablesByName_.clear();
    tablesByNumber_.clear();
    // Numbering starts over: the next table without a number gets 1.
    lastTableNumber_ = 0;
}

bool DBSchema::renameTable(PhysicalStructureTarget* target, const core::wstring& oldName, const core::wstring& newName,
                           int generation) {
    if (names_equal(oldName, newName)) return true;
    IDBTable* table = tableByName(oldName);
    if (table == nullptr) return false;
    core::InterfacePtr<IDBTable> keep(table);
    // A table already using the new name has to leave the maps first, or the emplace below would
    // insert nothing and the name would still lead to the old table.
    if (IDBTable* replaced = tableByName(newName)) {
        core::InterfacePtr<IDBTable> gone(replaced);
        dropPhysicalTables(target, replaced, {}, generation);
        detachTable(replaced);
        // This runs before references to the old name are rewritten. The other way round, the
        // references that had just followed the renamed table would match the new name and become
        // dangling too.
        makeReferencesDangling(gone->name());
    }
    // A copy, because name() returns a reference to the string that setName replaces, while the
    // old name is still needed for the references and the physical renames.
    const core::wstring previous = table->name();
    tablesByName_.erase(fold_name(previous));
    DBTable::from(table)->setName(newName);
    tablesByName_.emplace(fold_name(newName), table);
    for (const auto& each : tables_) DBTable::from(each.get())->renameReferences(previous, newName);
    renamePhysicalTables(target, table, previous, newName);
    renameOwnerReferenceColumns(target, table, previous);
    return true;
}

void DBSchema::assignTableNumber(IDBTable* table) {
    if (table->tableNumber() != 0) {
        // With a last number of 3, a table that brings 5 raises it to 5, and the next table
        // without a number gets 6.
        lastTableNumber_ = std::max(lastTableNumber_, table->tableNumber());
        return;
    }
    ++lastTableNumber_;
    DBTable::from(table)->setTableNumber(lastTableNumber_);
}

void DBSchema::checkReferences(IDBTable* table, bool upgrade) {
    for (const auto& field : table->fields()) {
        for (SqlTypeComponent& c : DBField::from(field.get())->mutableType()) {
            if (c.kind != sql_ref) continue;
            // Other reference kinds name no table to look up; they leave the target null and match
            // neither test below.
            IDBTable* refTarget =
                c.refKind == ref_table || c.refKind == ref_dangling ? tableByName(c.refTable) : nullptr;
            const bool qualifies = refTarget != nullptr && selfRefField(refTarget) != nullptr;
            if (c.refKind == ref_table && !qualifies) raise_db_error1(nullptr, 330, c.refTable);
            // A dangling reference keeps its table name, which is what lets it be restored once a
            // suitable table of that name exists.
            if (upgrade && c.refKind == ref_dangling && qualifies) c.refKind = ref_table;
        }
    }
    for (const auto& nestedTable : table->tables()) checkReferences(nestedTable.get(), upgrade);
}

int32_t DBSchema::createTables(PhysicalStructureTarget* target,
                               const std::vector<core::InterfacePtr<IDBTable>>& newTables, int generation,
                               const std::vector<int32_t>& numbers) {
    // A number asked for must be free: a second table under one number would take the stored
    // references of the first. The table that a new one of the same name replaces frees its own.
    std::unordered_map<int32_t, const IDBTable*> asked;
    // This pass only reads, so each -3 is answered before the schema or the target has been
    // touched.
    for (size_t i = 0; i < newTables.size(); ++i) {
        const IDBTable* table = newTables[i].get();
        if (DBTable::from(table)->hasIndexWithoutDefinedComponent()) return -3;
        const int32_t given = i < numbers.size() ? numbers[i] : 0;
        if (given != 0 || table->tableNumber() == 0) continue;
        if (!asked.emplace(table->tableNumber(), table).second) return -3;
        const IDBTable* holder = tableByNumber(table->tableNumber());
        // A holder with the same name is no conflict, since the loop below replaces that table.
        if (holder != nullptr && !names_equal(holder->name(), table->name())) return -3;
    }
    for (size_t i = 0; i < newTables.size(); ++i) {
        IDBTable* table = newTables[i].get();
        const int32_t given = i < numbers.size() ? numbers[i] : 0;
        if (IDBTable* existing = tableByName(table->name())) {
            if (generation == new_generation) {
                // Without a number given, the replacement takes over the old one: a new table for
                // one numbered 7 becomes 7 as well. The number is read before removeTable, which
                // may release the existing table.
                DBTable::from(table)->setTableNumber(given != 0 ? given : existing->tableNumber());
                // References are kept because a table of the same name is added right below.
                removeTable(target, table->name(), generation, true);
            } else {
                // Here references to the replaced table become dangling, and the check after the
                // loop does not restore them, as it upgrades only for new_generation.
                removeTable(target, table->name(), generation, false);
                assignTableNumber(table);
            }
        } else if (given != 0) {
            DBTable::from(table)->setTableNumber(given);
        } else {
            assignTableNumber(table);
        }
        addTable(table);
    }
    // Checked only after the whole batch is in, so that new tables may refer to each other in any
    // order.
    for (const auto& table : newTables) checkReferences(table.get(), generation == new_generation);
    for (const auto& table : tables_) DBTable::from(table.get())->clearParent();

    std::vector<PhysicalTable> physicalTables;
    std::vector<PhysicalIndex> physicalIndexes;
    for (const auto& table : newTables) collectPhysicalTables(table.get(), {}, generation, physicalTables);
    for (const auto& table : newTables) collectPhysicalIndexes(table.get(), {}, generation, physicalIndexes);
    // Without a target the schema itself has still been changed; only the physical creation is
    // left out.
    if (target == nullptr) return 0;
    for (const PhysicalTable& t : physicalTables) target->createTable(t);
    for (const PhysicalIndex& index : physicalIndexes) target->createIndex(index);
    return 0;
}

namespace {
// Where a name was first used: the path of table names from the outermost one, joined by ".".
struct NameWalk {
    // Fields and nested tables share this one map, so a field and a nested table of the same name
    // clash too.
    std::unordered_map<core::wstring, core::wstring> registeredAt;  // folded name -> place path

    // False at the first name used twice, with that name and the two places.
    bool walk(const IDBTable* table, const core::wstring& path, core::wstring& place, core::wstring& name) {
        auto take = [&](const core::wstring& each) {
            auto [it, inserted] = registeredAt.emplace(fold_name(each), path);
            if (inserted) return true;
            // With a field Code in table Orders and another in its nested table Lines, the place
            // reads "Orders, Orders.Lines" and the name is "Code".
            place = it->second + u", " + path;
            name = each;
            return false;
        };
        for (const auto& field : table->fields())
            if (!take(field->name())) return false;
        for (const auto& nestedTable : table->tables())
            if (!take(nestedTable->name())) return false;
        // Descends only after all names of this level are registered, so a clash with a deeper
        // level gives the outer place first.
        for (const auto& nestedTable : table->tables())
            if (!walk(nestedTable.get(), path + u"." + nestedTable->name(), place, name)) return false;
        return true;
    }
};
}  // namespace

bool DBSchema::checkUniqueNames(core::wstring& place, core::wstring& name) const {
    for (const auto& table : tables_) {
        // A fresh map for each top-level table: two separate tables may use the same names.
        NameWalk names;
        if (!names.walk(table.get(), table->name(), place, name)) return false;
    }
    return true;
}

}  // namespace korvane
