// The resolution of dotted names through reference fields (resolve_field_path) and the splitting
// of names that the field references, the column sets and the translator's resolution share.
#pragma once

#include <vector>

#include "interfaces/query.h"
#include "query/compiler/query_field.h"

namespace korvane::query {

// The parts of a dotted name.
std::vector<core::wstring> split_name(const core::wstring& name);

// Fills the node's children with the resolutions of components[position...] (one branch per
// table the node's field may refer to; a branch whose own resolution fails is dropped). False when
// no branch resolves, or the position is at the end.
bool resolve_field_path(IQueryContext* context, FieldPathNode& node, const std::vector<core::wstring>& components,
                        size_t position);

// The field list of a table: its IFieldListSource (ITableParts) items when it offers them, else
// its own field list.
std::vector<core::InterfacePtr<IColumn>> table_field_list(ITableSource* table);

// A field or nested table of a table by name (columnByName).
core::InterfacePtr<IColumn> table_child(ITableSource* table, const core::wstring& name);

}  // namespace korvane::query
