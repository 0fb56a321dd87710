// korvane::ModuleRegistry: the process's one module registry. It hands out one module reference per
// object, property and configuration root, names modules and reads a module's text or image from
// its property's content for the loader.
#pragma once

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "interfaces/script_modules.h"
#include "platform/core/lock_rank.h"
#include "platform/core/object.h"

namespace korvane {

class ModuleRegistry final : public core::Implements<IModuleRegistry, IModuleRefHolds> {
public:
    ~ModuleRegistry() override;

    IModuleRef* getModuleRef(IMDObject* object, const core::GUID* propertyId, const core::GUID* contentId) override;
    core::InterfacePtr<IModuleRef> holdModuleRef(IMDObject* object, const core::GUID* propertyId,
                                                 const core::GUID* contentId) override;
    core::wstring& getModuleName(core::wstring& out, IMDObject* object, const core::GUID* propertyId,
                                 int32_t language) override;
    host::ModuleInfo& getModuleInfo(host::ModuleInfo& out, IModuleRef* module, const core::wstring& name) override;
    void forgetConfiguration(IMDObject* root) override;

private:
    // The key holds a reference on its configuration root, so an entry never outlives the root
    // it names and never matches another root made at a freed one's address.
    struct Key {
        core::GUID objectId;
        core::GUID propertyId;
        core::InterfacePtr<IMDObject> root;
        bool operator<(const Key& other) const;
    };
    // The entry's reference, made when missing.
    core::InterfacePtr<IModuleRef> entryRef(IMDObject* object, const core::GUID* propertyId,
                                            const core::GUID* contentId);
    // Under the lock: moves the entries whose root nobody but the registry's keys holds (a
    // configuration let go, or one forgotten before another thread asked for its module) into
    // `released`, to be let go after the lock.
    void takeOrphans(std::vector<core::InterfacePtr<IModuleRef>>& released,
                     std::vector<core::InterfacePtr<IMDObject>>& roots);
    void fill(host::ModuleInfo& out, IModuleRef* module);
    // Whether `module` is still an entry of the map (not forgotten).
    bool knows(IModuleRef* module);

    core::RankedMutex mutex_{core::LockRank::module_registry};
    std::map<Key, core::InterfacePtr<IModuleRef>> modules_;
};

}  // namespace korvane
