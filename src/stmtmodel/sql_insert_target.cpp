// The INSERT column list tree and the rule of which fields an INSERT may fill.
#include "stmtmodel/sql_insert_target.h"

#include <cassert>

#include "schema/name_fold.h"

namespace korvane {

namespace {

// Keeps the columns named by an INSERT as a tree of table and field nodes and decides which fields
// may take a value. A table node holds its children twice: in order, for the row header, and by
// folded name, so that a repeated name is found whatever its letter case. Both field tests rest on
// one refusal rule for a single type component.
bool refused_component(const SqlTypeComponent& c, bool insertByReference) {
    return c.kind == sql_rowversion || (c.isSelfRef() && !insertByReference) || c.flag != 0;
}

}  // namespace

SqlInsertTarget::SqlInsertTarget(IDBTable* table_) : table(table_) { assert(table_ != nullptr); }

SqlInsertTarget::SqlInsertTarget(IDBField* field_) : fieldNode(1), field(field_) { assert(field_ != nullptr); }

SqlInsertTarget::~SqlInsertTarget() = default;

bool SqlInsertTarget::addChild(SqlInsertTarget* child) {
    // A new child arrives with no count, so this holder destroys a duplicate on return; after
    // false the caller must not touch it unless it holds a count itself.
    SqlPtr<SqlInsertTarget> keep(child);  // dropped here when it is not added
    assert(fieldNode == 0);
    if (!byName.emplace(fold_name(child->name()), child).second) return false;
    children.push_back(keep);
    return true;
}

const core::wstring& SqlInsertTarget::name() const { return fieldNode != 0 ? field->name() : table->name(); }

std::vector<core::wstring> SqlInsertTarget::columnNames() const {
    std::vector<core::wstring> names;
    names.reserve(children.size());
    for (const auto& child : children) names.push_back(child->name());
    return names;
}

bool SqlInsertTarget::mayBeFilled(const IDBField* field, bool insertByReference) {
    const SqlType& type = field->type();
    // A type of several components passes even if one of them would be refused alone;
    // inDefaultList is stricter and checks each.
    if (type.size() != 1 || !type.front().isDefined()) return true;
    return !refused_component(type.front(), insertByReference);
}

bool SqlInsertTarget::inDefaultList(const IDBField* field, bool insertByReference) {
    for (const auto& c : field->type())
        if (refused_component(c, insertByReference)) return false;
    return true;
}

}  // namespace korvane
