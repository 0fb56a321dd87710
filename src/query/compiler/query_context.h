// QueryContext: a query's way to the tables of its infobase (the table directory) and the table of
// value-type substitutions gathered from the table-source providers.
#pragma once

#include <vector>

#include "interfaces/md_object.h"
#include "interfaces/object_manager.h"
#include "interfaces/query.h"
#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane::query {

class QueryContext final : public core::Implements<IQueryContext, IQueryContextSetup> {
public:
    const TableSourceList& classes() override;
    ITableSource* findTable(core::wstring_view name) override;
    void tablesOfType(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) override;
    void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) override;

    // Replaces the directory and rebuilds the substitutions: every provider of the table-source
    // category adds those of the configuration and of each parent configuration up to the root.
    void setUp(core::IUnknown* directory, IConfiguration* configuration) override;

    const std::vector<ITableSourceProvider::CompositeType>& substitutions() const { return substitutions_; }

private:
    core::InterfacePtr<IObjectManager> directory_;
    std::vector<ITableSourceProvider::CompositeType> substitutions_;
};

}  // namespace korvane::query
