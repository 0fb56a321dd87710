/*
 * Turns a request for the configuration's generated type into a result code and a newly built
 * description. Registration must come first, since it ties the main part to the type id through
 * the factory. The factory later passes that part to each domain object, whose pattern is filled
 * in a separate step after the constructor.
 */
#include "metadata/classes/configuration_type_domain.h"

#include "metadata/classes/configuration_main.h"
#include "platform/core/scom_process.h"

namespace korvane {

core::HRESULT ConfigurationTypeDomain::finalConstruct() {
    try {
        fillConfigurationTypeDomain(part_, pattern_);
    } catch (...) {
        // A fill that broke off may leave the pattern partly filled, so the failure code must stop
        // the object from being handed out.
        return core::E_FAIL;
    }
    return core::S_OK;
}

core::HRESULT ConfigurationTypeDomainFactory::createInstance(core::IUnknown* outer, const core::GUID& riid,
                                                             void** out) {
    // This check must precede the write through out. Once out is cleared, a failed allocation
    // leaves the caller with null and not a stale pointer.
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    ConfigurationTypeDomain* object = nullptr;
    try {
        object = new ConfigurationTypeDomain(part_.get());
    } catch (const std::bad_alloc&) {
        return core::E_OUTOFMEMORY;
    }
    // The constructor has only stored the part, so the object must not reach a caller before
    // finalConstruct has filled it.
    return core::finish_creation(object, outer, riid, out);
}

void register_configuration_type_domain(core::IUnknown* registering, IConfigurationMainObject* part,
                                        const core::GUID& typeId) {
    core::SCOM_Process* process = core::current_process();
    // With no current process nothing is registered, and the caller is not told, as the function
    // returns nothing.
    if (process == nullptr) return;
    core::InterfacePtr<ConfigurationTypeDomainFactory> factory(
        new ConfigurationTypeDomainFactory(registering, part, typeId));
    process->registerType(typeId, factory.get(), false);
}

}  // namespace korvane
