// korvane::ColumnCore: what the three column descriptors share: names (or the owner's), the
// presentation, the owner, the compound id, the types and the physical name.
#pragma once

#include "dataaccess/descriptor_names.h"

namespace korvane {

class ColumnCore {
public:
    void setup(const ColumnSetup& setup);

    core::wstring name(int32_t i) const { return names_.name(i); }
    void presentation(core::wstring& out, int32_t lang) const { names_.presentation(out, lang); }
    core::IUnknown* owner() const { return names_.owner(); }
    const core::CompositeID& id() const { return id_; }
    const core::TypeDomainPattern& types() const { return types_; }
    // The stored name when the metadata id is null; else the registry's name for the metadata id
    // and the purpose, followed by the suffix (empty without a registry).
    void physicalName(core::wstring& out, IObjectNumbers* registry) const;

private:
    DescriptorNames names_;
    core::CompositeID id_;
    core::TypeDomainPattern types_;
    core::wstring physicalName_;
    core::GUID metadataId_;
    core::wstring suffix_;
};

}  // namespace korvane
