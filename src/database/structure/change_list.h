// DBChangeList: the serializable change list of a new generation ("DBChanges"): for each base
// physical name, whether the new generation has its own copy and whether the old table is kept.
#pragma once

#include "interfaces/db_structure_manager.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"

namespace korvane {

class DBChangeList : public core::Implements<core::ISerializableObject> {
public:
    static core::InterfacePtr<DBChangeList> create();

    DBChangeMap& entries() { return entries_; }
    const DBChangeMap& entries() const { return entries_; }

    // {n, key, {hasNew, hasOld, tableName, "I" | "N"}, ...}
    const core::GUID* classId() override;
    void save(core::IOutPersistenceStorage* storage) override;
    // Clears first; a kept name that the lexer would not read as one identifier is refused.
    void load(core::IInPersistenceStorage* storage) override;

private:
    DBChangeMap entries_;
};

// True when the name is one identifier of engine SQL ("_", "#", letters, digits; not a digit
// first), so that it may be placed into a statement text.
bool is_sql_identifier(core::wstring_view name);

}  // namespace korvane
