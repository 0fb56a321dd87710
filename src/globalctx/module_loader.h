// korvane::ModuleLoader: turns module references into compiled modules, module sets and instances
// through the host's script engine, and keeps what it compiled when asked to. Every failure to
// find, compile or start a module reaches the caller as korvane::BSLModuleInitException.
#pragma once

#include <map>
#include <vector>

#include "interfaces/script_modules.h"
#include "platform/core/object.h"
#include "platform/host/script_engine.h"

namespace korvane {

class ModuleLoader final : public core::Implements<IModuleLoader> {
  public:
    core::InterfacePtr<host::ICompiledModule> getOrCreateModule(IModuleRef* module, const core::wstring& name,
                                                                host::IScriptEngine* engine,
                                                                const std::vector<core::IContextDefBase*>& definitions,
                                                                bool useCache) override;
    core::InterfacePtr<core::IUnknown> createModuleInstance(IModuleRef* module, const core::wstring& name,
                                                            host::IScriptEngine* engine,
                                                            const std::vector<core::IContext*>& contexts,
                                                            bool useCache) override;
    core::InterfacePtr<host::ICompiledModuleSet> initializeModules(const std::vector<IModuleRef*>& modules,
                                                                   const std::vector<core::wstring>& names,
                                                                   host::IScriptEngine* engine, bool useCache) override;
    core::InterfacePtr<core::IUnknown> createModulesInstance(const std::vector<IModuleRef*>& modules,
                                                             const std::vector<core::wstring>& names,
                                                             host::IScriptEngine* engine, bool useCache) override;
    void clearModuleCache() override;

  private:
    core::InterfacePtr<host::ICompiledModuleSet> cachedSet(const std::vector<IModuleRef*>& modules);

    // Keyed by the reference, which the entry holds, so a key never names a freed and reused
    // address.
    std::map<IModuleRef*, std::pair<core::InterfacePtr<IModuleRef>, core::InterfacePtr<host::ICompiledModule>>>
        modules_;
    std::vector<core::InterfacePtr<host::ICompiledModuleSet>> sets_;
};

}  // namespace korvane
