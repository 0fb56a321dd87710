// korvane::FilterTableSourceProvider: the table-source provider of filter criteria: every filter
// criterion of a configuration is a query source with one reference column over the objects that
// own its content attributes and one parameter of its type; it also tells the restructuring that
// those attributes need an index.
#pragma once

#include "interfaces/md_object.h"
#include "interfaces/restructure.h"
#include "interfaces/table_source.h"
#include "platform/core/object.h"

namespace korvane {

inline constexpr core::GUID CLSID_FilterTableSourceProvider = core::make_guid("{B0DAF4A5-6963-42F4-913A-95830A60405E}");

// The composite type that stands for a reference of any provider's reference types.
inline constexpr core::GUID any_reference_type_id = core::make_guid("{280F5F0E-9C8A-49CC-BF6D-4D296CC17A63}");

class FilterTableSourceProvider final : public core::Implements<ITableSourceProvider, IIndexedAttributeCollector> {
public:
    // ITableSourceProvider
    void tableSources(core::IUnknown* configuration, TableSourceList& out) override;
    void compositeTypes(core::IUnknown* configuration, std::vector<CompositeType>& out) override;
    void addReferenceTypes(core::IUnknown* /*configuration*/, core::TypeDomainPattern& /*types*/) override {}
    // IIndexedAttributeCollector
    void collect(IMDObject* configuration, GuidSet& ids) override;

    // The query source of one filter criterion of the configuration.
    static core::InterfacePtr<ITableSource> makeTableSource(IMDObject* configuration, IMDObject* criterion);
};

}  // namespace korvane
