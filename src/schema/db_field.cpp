// A schema field and the rules that keep its composite type well formed.
#include "schema/db_field.h"

namespace korvane {

namespace {
bool is_unlimited_text(const SqlTypeComponent& c) {
    return (c.kind == sql_string || c.kind == sql_binary) && c.length == 0;
}

// A kind code of 0 counts as equal to every other, so such a component goes to the end.
bool kind_greater(int32_t existing, int32_t added) {
    if (existing == sql_kind_none || added == sql_kind_none) return false;
    return existing > added;
}
}  // namespace

core::InterfacePtr<DBField> DBField::create() { return core::InterfacePtr<DBField>(new DBField()); }

void DBField::init(core::wstring name, IDBTable* owner) {
    name_ = std::move(name);
    owner_ = owner;
    isSelfRef_ = false;
    nullable_ = false;
    columnPosition_ = 0;
}

bool DBField::addTypeComponent(const SqlTypeComponent& c) {
    if (!type_.empty() && (c.isSelfRef() || c.kind == sql_rowversion || is_unlimited_text(c))) return false;
    for (const SqlTypeComponent& existing : type_) {
        if (existing.kind == c.kind || existing.isSelfRef() || existing.kind == sql_rowversion) return false;
    }
    insertTypeComponent(c);
    return true;
}

void DBField::insertTypeComponent(const SqlTypeComponent& c) {
    auto at = type_.begin();
    while (at != type_.end() && !kind_greater(at->kind, c.kind)) ++at;
    type_.insert(at, c);
    if (c.isSelfRef()) isSelfRef_ = true;
}

bool DBField::setNullable() {
    for (const SqlTypeComponent& c : type_)
        if (c.isSelfRef() || c.kind == sql_rowversion) return false;
    nullable_ = true;
    return true;
}

bool DBField::hasTypeColumn() const {
    return type_.size() >= 2 || (type_.size() == 1 && type_[0].kind == sql_undefined);
}

int32_t DBField::physicalColumnCount() const {
    int32_t count = hasTypeColumn() ? 1 : 0;
    for (const SqlTypeComponent& c : type_) {
        if (c.kind < sql_boolean || c.kind > sql_ref) continue;  // no column of its own
        count += c.isAnyRef() ? 2 : 1;
    }
    return count;
}

}  // namespace korvane
