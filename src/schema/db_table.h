// korvane::DBTable: a schema table with its fields, nested tables and indexes.
#pragma once

#include <unordered_map>

#include "interfaces/db_schema.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "schema/db_field.h"
#include "schema/db_index.h"

namespace korvane {

class DBTable : public core::Implements<IDBTable> {
public:
    static core::InterfacePtr<DBTable> create();
    static DBTable* from(IDBTable* table) { return static_cast<DBTable*>(table); }
    static const DBTable* from(const IDBTable* table) { return static_cast<const DBTable*>(table); }

    // IDBTable
    const core::wstring& name() const override { return name_; }
    int32_t nested() const override { return nested_; }
    int32_t tableNumber() const override { return tableNumber_; }
    const std::vector<core::InterfacePtr<IDBField>>& fields() const override { return fields_; }
    IDBField* fieldByName(const core::wstring& name) const override;
    const std::vector<core::InterfacePtr<IDBTable>>& tables() const override { return tables_; }
    IDBTable* tableByName(const core::wstring& name) const override;
    const std::vector<core::InterfacePtr<IDBIndex>>& indexes() const override { return indexes_; }
    IDBIndex* indexByName(const core::wstring& name) const override;
    IDBTable* parent() const override { return parent_; }

    void setName(core::wstring name) { name_ = std::move(name); }
    // Makes this table a nested table of parent.
    void setParent(IDBTable* parent);
    void clearParent() { parent_ = nullptr; }
    const core::wstring& parentName() const { return parentName_; }
    void setParentName(core::wstring name) { parentName_ = std::move(name); }
    void setNestedFlag(int32_t nested) { nested_ = nested; }
    // Raises a statement error (message 423) when the table has another number already.
    void setTableNumber(int32_t number);

    // Unchecked additions: a name already present changes nothing.
    void addField(IDBField* field);
    void addTable(IDBTable* table);
    void addIndex(IDBIndex* index);

    // Checked additions (the statement side's rules); refusals change nothing.
    bool addFieldChecked(IDBField* field);
    // 0 added; -1 this table has no self-reference field; -2 the name is taken by a nested table or
    // a field; -3 the new table has an index over no defined type alternative.
    int32_t addNestedTableChecked(IDBTable* table);
    bool addIndexChecked(IDBIndex* index);
    bool indexFieldsExist() const;
    // True when an index of the table covers no defined type alternative (no fields included).
    bool hasIndexWithoutDefinedComponent() const;

    // The brace-list form: {name, "I" or "N", number, parent name, {fields}, {tables}, {indexes}}.
    void saveTo(core::ListOutStream& out) const;
    // depth counts the tables around this one; lists nested deeper than a schema can be are
    // refused.
    void loadFrom(core::ListInStream& in, int depth = 0);

    void markGenerated() { generated_ = true; }
    bool isGenerated() const { return generated_; }

    // A pointer that only the server statement side sets and reads.
    void* association() const { return association_; }
    void setAssociation(void* association) { association_ = association; }

    // Renames references: every REF component naming `from` (any letter case) names `to`.
    void renameReferences(const core::wstring& from, const core::wstring& to);
    // Every REF component naming `target` becomes dangling, in this table and its nested tables.
    void makeReferencesDangling(const core::wstring& target);
    // Sets each field's first physical column, as the physical structure counts them.
    void setColumnPositions();

private:
    core::wstring name_;
    int32_t nested_ = 0;
    int32_t tableNumber_ = 0;
    std::vector<core::InterfacePtr<IDBField>> fields_;
    std::unordered_map<core::wstring, IDBField*> fieldsByName_;
    std::vector<core::InterfacePtr<IDBTable>> tables_;
    std::unordered_map<core::wstring, IDBTable*> tablesByName_;
    std::vector<core::InterfacePtr<IDBIndex>> indexes_;
    std::unordered_map<core::wstring, IDBIndex*> indexesByName_;
    IDBTable* parent_ = nullptr;  // not counted: the parent owns this table
    core::wstring parentName_;
    void* association_ = nullptr;
    bool generated_ = false;
};

// The first field of the table, in field order, that holds REF SELF; null when there is none.
IDBField* selfRefField(const IDBTable* table);

}  // namespace korvane
