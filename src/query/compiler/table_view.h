// TableView: a query-defined table as one instantiation of it sees it: the table's own names and
// parts over the columns it produced for the parameter values given, and the table underneath
// through the table-view interface (ITableWrapper).
#pragma once

#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane::query {

class TableView final : public core::Implements<ITableSource, ITableWrapper> {
public:
    TableView(core::InterfacePtr<ITableSource> table, ColumnList columns);

    // ITableSource
    core::wstring name(int32_t i) override { return table_->name(i); }
    void presentation(core::wstring& out, int32_t lang) override { table_->presentation(out, lang); }
    core::IUnknown* owner() override { return table_->owner(); }
    int32_t kind() override { return table_->kind(); }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view name) override;
    IColumn* columnById(const core::CompositeID& id) override;
    const UnknownList& extra() override;

    // ITableWrapper
    core::InterfacePtr<ITableSource> table() override { return table_; }

private:
    bool exposes(core::IUnknown* column) const;

    core::InterfacePtr<ITableSource> table_;
    ColumnList columns_;
    UnknownList extra_;
    bool extraMade_ = false;
};

}  // namespace korvane::query
