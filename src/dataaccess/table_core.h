// korvane::TableCore: what the two table sources share: names (made from the owner's when name 0
// is empty), presentation, owner, kind, the columns with their lookups, and a second list.
#pragma once

#include "dataaccess/column_index.h"
#include "dataaccess/descriptor_names.h"

namespace korvane {

class TableCore {
public:
    void setup(const TableSetup& setup);

    core::wstring name(int32_t i) const { return names_.name(i); }
    void presentation(core::wstring& out, int32_t lang) const { names_.presentation(out, lang); }
    core::IUnknown* owner() const { return names_.owner(); }
    int32_t kind() const { return kind_; }
    const ColumnList& columns() const { return index_.columns(); }
    IColumn* columnByName(core::wstring_view name) const { return index_.byName(name); }
    IColumn* columnById(const core::CompositeID& id) const { return index_.byId(id); }
    const UnknownList& extra() const { return extra_; }

private:
    DescriptorNames names_;
    int32_t kind_ = 0;
    ColumnIndex index_;
    UnknownList extra_;
};

}  // namespace korvane
