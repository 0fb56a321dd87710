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

// Serves requests for compiled modules, module sets and their instances. The public creating calls
// only forward to private methods that return the result, and assign `out` once that method has
// finished, so a call that throws leaves `out` as it was. The instance methods build on the
// compile methods and share their caches. Single modules and sets are cached apart: compiling a
// set does not make its members available to a single-module request. Cached entries stay until
// clearModuleCache is called or the loader is destroyed.
class ModuleLoader final : public core::Implements<IModuleLoader> {
public:
    void getOrCreateModule(core::InterfacePtr<host::ICompiledModule>& out, IModuleRef* module,
                           const core::wstring& name, host::IScriptEngine* engine,
                           const std::vector<core::IContextDefBase*>& definitions, bool useCache) override {
        out = this->module(module, name, engine, definitions, useCache);
    }
    void createModuleInstance(core::InterfacePtr<core::IUnknown>& out, IModuleRef* module, const core::wstring& name,
                              host::IScriptEngine* engine, const std::vector<core::IContext*>& contexts,
                              bool useCache) override {
        out = moduleInstance(module, name, engine, contexts, useCache);
    }
    void initializeModules(core::InterfacePtr<host::ICompiledModuleSet>& out, const std::vector<IModuleRef*>& modules,
                           const std::vector<core::wstring>& names, host::IScriptEngine* engine,
                           bool useCache) override {
        out = moduleSet(modules, names, engine, useCache);
    }
    void createModulesInstance(core::InterfacePtr<core::IUnknown>& out, const std::vector<IModuleRef*>& modules,
                               const std::vector<core::wstring>& names, host::IScriptEngine* engine,
                               bool useCache) override {
        out = modulesInstance(modules, names, engine, useCache);
    }
    void clearModuleCache() override;

private:
    // With useCache false the cache is neither read nor written, so an entry stored earlier
    // remains for later calls.
    core::InterfacePtr<host::ICompiledModule> module(IModuleRef* module, const core::wstring& name,
                                                     host::IScriptEngine* engine,
                                                     const std::vector<core::IContextDefBase*>& definitions,
                                                     bool useCache);
    // Takes live contexts instead of definitions and derives the definitions from them when it has
    // to compile.
    core::InterfacePtr<core::IUnknown> moduleInstance(IModuleRef* module, const core::wstring& name,
                                                      host::IScriptEngine* engine,
                                                      const std::vector<core::IContext*>& contexts, bool useCache);
    // names[i] belongs to modules[i], and the two lists must have equal length.
    core::InterfacePtr<host::ICompiledModuleSet> moduleSet(const std::vector<IModuleRef*>& modules,
                                                           const std::vector<core::wstring>& names,
                                                           host::IScriptEngine* engine, bool useCache);
    core::InterfacePtr<core::IUnknown> modulesInstance(const std::vector<IModuleRef*>& modules,
                                                       const std::vector<core::wstring>& names,
                                                       host::IScriptEngine* engine, bool useCache);
    // Returns null when no stored set has the same references in the same order.
    core::InterfacePtr<host::ICompiledModuleSet> cachedSet(const std::vector<IModuleRef*>& modules);

    // Keyed by the reference, which the entry holds, so a key never names a freed and reused
    // address.
    std::map<IModuleRef*, std::pair<core::InterfacePtr<IModuleRef>, core::InterfacePtr<host::ICompiledModule>>>
        modules_;
    // A set has no single reference to serve as a key, so lookup walks this list and compares the
    // references each set reports.
    std::vector<core::InterfacePtr<host::ICompiledModuleSet>> sets_;
};

}  // namespace korvane
