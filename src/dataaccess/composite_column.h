// korvane::CompositeColumn: the descriptor of a column made of sub-columns, found by name (letter
// case ignored) or by compound id.
#pragma once

#include "dataaccess/column_core.h"
#include "dataaccess/column_index.h"
#include "platform/core/object.h"

namespace korvane {

class CompositeColumn final : public core::Implements<ICompositeColumn, ICompositeColumnSetup> {
public:
    // ICompositeColumnSetup
    void setup(const ColumnSetup& core, const ColumnList& subColumns) override;

    // IColumn
    core::wstring name(int32_t i) override { return core_.name(i); }
    void presentation(core::wstring& out, int32_t lang) override { core_.presentation(out, lang); }
    core::IUnknown* owner() override { return core_.owner(); }
    core::CompositeID id() override { return core_.id(); }
    const core::TypeDomainPattern& types() override { return core_.types(); }
    void physicalName(core::wstring& out, IObjectNumbers* registry) override { core_.physicalName(out, registry); }
    // ICompositeColumn
    const ColumnList& subColumns() override { return index_.columns(); }
    IColumn* subColumnByName(core::wstring_view name) override { return index_.byName(name); }
    IColumn* subColumnById(const core::CompositeID& id) override { return index_.byId(id); }

private:
    ColumnCore core_;
    ColumnIndex index_;
};

}  // namespace korvane
