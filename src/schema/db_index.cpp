// A logical index of a schema table.
#include "schema/db_index.h"

#include <cassert>

#include "schema/name_fold.h"

namespace korvane {

// Keeps an index's fields in an ordered list and a map by folded name, and finds new ones by name
// through the owner table, so init or setOwner has to come before addFieldByName.
core::InterfacePtr<DBIndex> DBIndex::create() { return core::InterfacePtr<DBIndex>(new DBIndex()); }

IDBField* DBIndex::fieldByName(const core::wstring& name) const {
    auto it = fieldsByName_.find(fold_name(name));
    return it == fieldsByName_.end() ? nullptr : it->second;
}

void DBIndex::init(core::wstring name, IDBTable* owner) {
    name_ = std::move(name);
    owner_ = owner;
    unique_ = false;
}

void DBIndex::addField(IDBField* field) {
    assert(field != nullptr);
    // The map decides: a second field of the same folded name enters neither collection, which
    // keeps the two in step.
    auto [it, inserted] = fieldsByName_.emplace(fold_name(field->name()), field);
    if (inserted) fields_.emplace_back(field);
}

bool DBIndex::addFieldByName(const core::wstring& name) {
    if (fieldByName(name) != nullptr || owner_ == nullptr) return false;
    IDBField* field = owner_->fieldByName(name);
    if (field == nullptr) return false;
    addField(field);
    return true;
}

bool DBIndex::hasNoDefinedComponent() const {
    // One defined alternative in one field is enough for false.
    for (const auto& field : fields_)
        for (const SqlTypeComponent& c : field->type())
            if (c.isDefined()) return false;
    return true;
}

}  // namespace korvane
