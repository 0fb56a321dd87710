// A query-defined table for the tests of table parameters: named Balance (Остатки), without
// columns, with parameter records the test fills.
#pragma once

#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane::query::testing {

// A query-defined table with `count` empty parameter records (filled by the test as it needs).
class ParameterTable final : public core::Implements<IQuerySource> {
public:
    explicit ParameterTable(size_t count) { parameters_.resize(count); }
    std::vector<QueryParameter>& records() { return parameters_; }
    core::wstring name(int32_t i) override { return i == 1 ? u"Остатки" : u"Balance"; }
    void presentation(core::wstring& out, int32_t lang) override { out = name(lang); }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view) override { return nullptr; }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }
    const std::vector<QueryParameter>& parameters() override { return parameters_; }
    void sqlText(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&, core::IUnknown*,
                 std::vector<core::CompositeID>&, bool) override {}
    void columnIds(core::IUnknown*, std::vector<core::CompositeID>&) override {}
    void columnIdsFor(core::IUnknown*, core::IUnknown*, std::vector<core::CompositeID>&) override {}

private:
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
    std::vector<QueryParameter> parameters_;
};

}  // namespace korvane::query::testing
