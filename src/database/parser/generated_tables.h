// GeneratedTables: the tables a database component defined itself (the targets of SELECT ... INTO),
// by name without regard to case. The component keeps one such list; every statement reads it
// (SELECT, INSERT, UPDATE, DELETE, DROP and the record writer) and SELECT ... INTO fills it.
#pragma once

#include <unordered_map>

#include "interfaces/db_schema.h"
#include "platform/core/case_fold.h"

namespace korvane {

using GeneratedTables =
    std::unordered_map<core::wstring, core::InterfacePtr<IDBTable>, core::NoCaseHash, core::NoCaseEqual>;

}  // namespace korvane
