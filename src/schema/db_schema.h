// korvane::DBSchema: the physical schema, the top-level tables with their names and numbers.
#pragma once

#include <map>
#include <unordered_map>

#include "interfaces/db_schema.h"
#include "platform/core/cloneable.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "schema/db_table.h"
#include "schema/physical_structure.h"

namespace korvane {

class DBSchema : public core::Implements<IDBSchema, core::ISerializableObject, core::ICloneable> {
public:
    static core::InterfacePtr<DBSchema> create();
    static DBSchema* from(IDBSchema* schema) { return static_cast<DBSchema*>(schema); }

    // IDBSchema
    const std::vector<core::InterfacePtr<IDBTable>>& tables() const override { return tables_; }
    IDBTable* tableByNumber(int32_t number) const override;
    IDBTable* tableByName(const core::wstring& name) const override;

    // ISerializableObject: the brace-list form kept as the engine's object "DBSchema".
    const core::GUID* classId() override { return &CLSID_DBSchema; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    // ICloneable: an independent copy, made by saving and loading.
    core::HRESULT clone(core::IUnknown** out) override;

    // {last table number, {count, table...}}.
    void saveTo(core::ListOutStream& out) const;
    // Replaces the tables with those read. Malformed text, an index over a field the table does
    // not have, and a reference to a table that cannot be referred to raise ListStreamException.
    // checkReferences false: a copy of a schema held in memory, whose references stay as they were
    // (a new generation's steps may refer to a table they dropped until its commit checks them).
    void loadFrom(core::ListInStream& in, bool checkReferences = true);
    core::InterfacePtr<DBSchema> copy() const;

    int32_t lastTableNumber() const { return lastTableNumber_; }
    void setLastTableNumber(int32_t number) { lastTableNumber_ = number; }

    // Adds a table unless one of its name is present.
    void addTable(IDBTable* table);
    // Drops the table's physical tables and removes it; unless keepReferences, references to it
    // become dangling. An unknown name does nothing.
    void removeTable(PhysicalStructureTarget* target, const core::wstring& name, int generation, bool keepReferences);
    void removeAllTables(PhysicalStructureTarget* target, int generation);
    // False when oldName is absent; a table newName already present is replaced.
    bool renameTable(PhysicalStructureTarget* target, const core::wstring& oldName, const core::wstring& newName,
                     int generation);
    // A table with a number raises the last number to it; a table without one gets the next.
    void assignTableNumber(IDBTable* table);
    // Raises message 330 for a table reference whose target is absent or has no self-reference
    // field; with upgrade, dangling references whose target now qualifies become table references.
    void checkReferences(IDBTable* table, bool upgrade);

    // Adds a batch of new tables and creates their physical tables and indexes; numbers holds one
    // table number per new table (0 = none) or is empty. Answers -3 (nothing changed) when a table
    // has an index over no defined type alternative, or asks for a number (its own, given with
    // it) that another table holds or that two of the new tables ask for; else 0.
    int32_t createTables(PhysicalStructureTarget* target, const std::vector<core::InterfacePtr<IDBTable>>& newTables,
                         int generation, const std::vector<int32_t>& numbers);
    // False, with the name and the place text, when a table and its nested tables use a name twice.
    bool checkUniqueNames(core::wstring& place, core::wstring& name) const;

private:
    void detachTable(IDBTable* table);
    void makeReferencesDangling(const core::wstring& target);

    std::vector<core::InterfacePtr<IDBTable>> tables_;
    std::unordered_map<core::wstring, IDBTable*> tablesByName_;
    std::map<int32_t, IDBTable*> tablesByNumber_;
    int32_t lastTableNumber_ = 0;
};

}  // namespace korvane
