// FieldSubstitution (declared to the nodes as SqlSources): what a field reference is written
// against when a condition of a virtual table is written as engine SQL: the columns it may name,
// the map that renames their SQL names, and a collector of the ids of the columns used.
#pragma once

#include <vector>

#include "interfaces/table_source.h"
#include "platform/core/composite_id.h"
#include "platform/core/wstring.h"

namespace korvane::query {

struct NameMapEntry {
    core::wstring from;  // empty: `to` is the default prefix
    core::wstring to;
};

class SqlSources {
public:
    ColumnList candidates;
    std::vector<NameMapEntry> nameMap;
    std::vector<core::CompositeID>* idCollector = nullptr;  // not owned; null for none
};

using FieldSubstitution = SqlSources;

// The columns a field reference is bound among when its caller supplies them (instead of the
// query's sources).
class QueryScope {
public:
    ColumnList candidates;
};

// The text renamed by the first entry whose `from` equals it (letter case ignored); without one,
// the last default prefix met before the end, "." and the text; else the text unchanged.
core::wstring apply_name_map(const core::wstring& text, const std::vector<NameMapEntry>& map);

}  // namespace korvane::query
