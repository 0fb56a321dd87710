// korvane::TabularPartColumn: the column object a tabular-part value table makes for a column id
// (any id: LineNumber's -2 too); every answer comes from the table.
#pragma once

#include "platform/core/object.h"
#include "platform/core/value_table_interfaces.h"

namespace korvane {

class TabularPartColumn final : public core::Implements<core::IVTColumnRO> {
public:
    void bind(core::IValueTableBaseRO* table, int32_t id) {
        table_ = core::InterfacePtr<core::IValueTableBaseRO>(table);
        id_ = id;
    }

    int32_t id() override { return id_; }
    int32_t index() override { return table_ ? table_->columnIndex(id_) : -1; }
    core::wstring name(int32_t lang) override { return table_ ? table_->columnCode(id_, lang) : core::wstring(); }
    core::TypeDomainPattern valueType() override { return description().type; }
    core::wstring title() override { return description().title; }
    int32_t width() override { return description().width; }
    // The table's description of the column; false when it has none.
    bool info(core::VTColumnInfo& out) override { return table_ && table_->columnInfo(id_, out); }
    core::InterfacePtr<core::IValueTableBaseRO> table() override { return table_; }

private:
    core::VTColumnInfo description() {
        core::VTColumnInfo result;
        info(result);
        return result;
    }

    core::InterfacePtr<core::IValueTableBaseRO> table_;
    int32_t id_ = -1;
};

}  // namespace korvane
