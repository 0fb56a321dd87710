// The domain of the configuration's generated type: a class factory registered with the process
// under the type id, which makes for every request a new domain object filled by
// fillConfigurationTypeDomain.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/class_factory.h"
#include "platform/core/object.h"

namespace korvane {

// A type description, filled at final construction through the main part (not counted: the
// factory holds it while it makes the object).
class ConfigurationTypeDomain final : public core::Implements<ITypeDomainSource> {
public:
    explicit ConfigurationTypeDomain(IConfigurationMainObject* part) : part_(part) {}
    core::TypeDomainPattern* pattern() override { return &pattern_; }
    // Fills the description; an extension's exception fails the creation (E_FAIL).
    core::HRESULT finalConstruct() override;

private:
    IConfigurationMainObject* part_;
    core::TypeDomainPattern pattern_;
};

// Keeps the registering object (not counted), the main part (counted) and the type id.
class ConfigurationTypeDomainFactory final : public core::Implements<core::IClassFactory> {
public:
    ConfigurationTypeDomainFactory(core::IUnknown* registering, IConfigurationMainObject* part,
                                   const core::GUID& typeId)
        : registering_(registering), part_(part), typeId_(typeId) {}
    // With an outer object only IUnknown may be asked for (else 0x80040110).
    core::HRESULT createInstance(core::IUnknown* outer, const core::GUID& riid, void** out) override;
    core::HRESULT lockServer(bool) override { return core::S_OK; }

private:
    core::IUnknown* registering_;
    core::InterfacePtr<IConfigurationMainObject> part_;
    core::GUID typeId_;
};

// Registers a ConfigurationTypeDomainFactory with the current process as the maker of `typeId`
// (a class, not a type object); a type id registered already stays as it was.
void register_configuration_type_domain(core::IUnknown* registering, IConfigurationMainObject* part,
                                        const core::GUID& typeId);

}  // namespace korvane
