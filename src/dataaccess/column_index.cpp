// The column lookups of table sources and composite columns.
#include "dataaccess/column_index.h"

namespace korvane {

namespace {
constexpr size_t column_map_hint = 100;
// Descriptors answer their names up to the first empty one; the bound only stops a faulty one.
constexpr int32_t max_column_names = 64;
}  // namespace

ColumnIndex::ColumnIndex()
    : byId_(core::bucket_count_for(column_map_hint)), byName_(core::bucket_count_for(column_map_hint)) {}

void ColumnIndex::assign(const ColumnList& columns) {
    columns_.clear();
    byId_.clear();
    byName_.clear();
    for (const auto& column : columns) {
        if (!column) continue;
        columns_.push_back(column);
        byId_.emplace(column->id(), column.get());
        for (int32_t i = 0; i < max_column_names; ++i) {
            core::wstring name = column->name(i);
            if (name.empty()) break;
            byName_.emplace(std::move(name), column.get());
        }
    }
}

IColumn* ColumnIndex::byName(core::wstring_view name) const {
    auto it = byName_.find(core::wstring(name));
    return it == byName_.end() ? nullptr : it->second;
}

IColumn* ColumnIndex::byId(const core::CompositeID& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

}  // namespace korvane
