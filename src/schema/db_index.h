// korvane::DBIndex: a logical index of a schema table, over fields of that table.
#pragma once

#include <unordered_map>

#include "interfaces/db_schema.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"

namespace korvane {

class DBIndex : public core::Implements<IDBIndex> {
public:
    static core::InterfacePtr<DBIndex> create();
    static DBIndex* from(IDBIndex* index) { return static_cast<DBIndex*>(index); }

    // IDBIndex
    const core::wstring& name() const override { return name_; }
    bool unique() const override { return unique_; }
    const std::vector<core::InterfacePtr<IDBField>>& fields() const override { return fields_; }
    IDBField* fieldByName(const core::wstring& name) const override;

    void init(core::wstring name, IDBTable* owner);
    void setName(core::wstring name) { name_ = std::move(name); }
    void setUnique() { unique_ = true; }
    void setUniqueFlag(bool unique) { unique_ = unique; }
    IDBTable* owner() const { return owner_; }
    void setOwner(IDBTable* owner) { owner_ = owner; }

    // Adds the field unless one of its name is there already.
    void addField(IDBField* field);
    // False when the index has the field already or the owner has no field of that name.
    bool addFieldByName(const core::wstring& name);
    // The brace-list form: {name, unique, {count, field name...}}. Loading needs the owner table:
    // a field name that it does not have raises ListStreamException.
    void saveTo(core::ListOutStream& out) const;
    void loadFrom(core::ListInStream& in);
    // True when none of the index's fields has a defined type alternative (no fields included).
    bool hasNoDefinedComponent() const;

private:
    core::wstring name_;
    std::vector<core::InterfacePtr<IDBField>> fields_;
    std::unordered_map<core::wstring, IDBField*> fieldsByName_;  // by folded name
    bool unique_ = false;
    IDBTable* owner_ = nullptr;  // not counted
};

}  // namespace korvane
