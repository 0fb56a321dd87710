// korvane::DataColumn: the descriptor of a column that holds data (not a reference and not a set
// of sub-columns); its flag, six-id record and second id are the metadata class's.
#pragma once

#include "dataaccess/column_core.h"
#include "platform/core/object.h"

namespace korvane {

class DataColumn final : public core::Implements<IDataColumn, IDataColumnSetup> {
public:
    // IDataColumnSetup
    void setup(const ColumnSetup& core, uint8_t flag, const DataColumnIds& ids,
               const core::CompositeID& secondId) override;

    // IColumn
    core::wstring name(int32_t i) override { return core_.name(i); }
    void presentation(core::wstring& out, int32_t lang) override { core_.presentation(out, lang); }
    core::IUnknown* owner() override { return core_.owner(); }
    core::CompositeID id() override { return core_.id(); }
    const core::TypeDomainPattern& types() override { return core_.types(); }
    void physicalName(core::wstring& out, IObjectNumbers* registry) override { core_.physicalName(out, registry); }
    // IDataColumn
    uint8_t flag() override { return flag_; }
    const DataColumnIds& idRecord() override { return ids_; }
    core::CompositeID secondId() override { return secondId_; }

private:
    ColumnCore core_;
    uint8_t flag_ = 0;
    DataColumnIds ids_;
    core::CompositeID secondId_;
};

}  // namespace korvane
