// The columns of a table view are the ones the table produced; names and ids that the table knows
// but the view does not expose are not found.
#include "query/compiler/table_view.h"

#include <cassert>

#include "query/compiler/query_field.h"

namespace korvane::query {

TableView::TableView(core::InterfacePtr<ITableSource> table, ColumnList columns)
    : table_(std::move(table)), columns_(std::move(columns)) {
    assert(table_);
}

bool TableView::exposes(core::IUnknown* column) const {
    if (!column) return false;
    core::IUnknown* identity = object_identity(column);
    for (const auto& own : columns_)
        if (object_identity(own.get()) == identity) return true;
    return false;
}

IColumn* TableView::columnByName(core::wstring_view name) {
    // The table's own lookup first: it knows the names its columns answer to.
    IColumn* found = table_->columnByName(name);
    if (exposes(found)) return found;
    for (const auto& column : columns_)
        if (column_named(column.get(), name)) return column.get();
    return nullptr;
}

IColumn* TableView::columnById(const core::CompositeID& id) {
    for (const auto& column : columns_)
        if (column && column->id() == id) return column.get();
    return nullptr;
}

const UnknownList& TableView::extra() {
    // The default field list keeps its entries that are no columns, and the exposed columns.
    if (!extraMade_) {
        for (const auto& entry : table_->extra()) {
            auto column = core::query_interface<IColumn>(entry.get());
            if (!column || exposes(column.get())) extra_.push_back(entry);
        }
        extraMade_ = true;
    }
    return extra_;
}

}  // namespace korvane::query
