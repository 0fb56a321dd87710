// SqlFromRecord: the FROM tree of a query block and the four name maps through which names are
// resolved against its sources. Names compare without regard to letter case (folded keys).
#pragma once

#include <map>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_source.h"

namespace korvane {

struct SqlFromEntry {
    SqlSource* source = nullptr;  // weak; null when the name is ambiguous
    IDBTable* nestedTable = nullptr;
    IDBField* field = nullptr;
};

struct SqlFromRecord {
    SqlPtr<SqlSource> root;
    std::map<core::wstring, SqlFromEntry> writtenAliases;
    std::map<core::wstring, SqlFromEntry> tableNames;
    std::map<core::wstring, SqlFromEntry> memberNames;
    std::map<core::wstring, SqlSource*> uniqueAliases;
    std::vector<SqlPtr<SqlSource>> allSources;  // every node made for the block, kept alive
};

}  // namespace korvane
