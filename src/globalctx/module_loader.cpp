// The module loader: module texts come from the process's module registry; the engine's compile
// and runtime errors are raised again as BSLModuleInitException with the same text and object.
#include "globalctx/module_loader.h"

#include "globalctx/service_accessors.h"
#include "module/class_registrar.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/exception_object.h"
#include "platform/core/format.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

// Compiles script modules and creates running instances of them through the engine passed into
// each call. A request first tries a cache if the caller allows it, then reads the module text
// from the registry, compiles it and stores the result; the instance calls go through the same
// compile step and then ask the engine to create the object. Single modules are cached by
// reference, sets by their ordered list of references. Compile and create calls run inside one
// wrapper that translates the engine's two error classes.
constexpr unsigned message_module_not_found = 107;

[[noreturn]] void raise_not_found(const core::wstring& name) {
    // The name is an argument of the typed formatter: a "%s" in it is printed as it is.
    throw BSLModuleInitException(core::format(load_message(message_module_not_found), {name}));
}

core::InterfacePtr<IModuleRegistry> module_registry() {
    auto registry = core::current_service<IModuleRegistry>();
    // Throwing here lets callers use the returned registry without a null test.
    if (!registry) throw core::Exception(u"the module registry is not available");
    return registry;
}

// Called only after a cache lookup has missed or just before an instance is created, so a cached
// compiled module can be returned even with a null engine.
host::IScriptEngine& checked(host::IScriptEngine* engine) {
    if (engine == nullptr) throw core::Exception(u"no script engine to compile modules with");
    return *engine;
}

// The engine's errors as the loader's own, keeping text and exception object.
template <class Call>
auto as_module_error(Call&& call) -> decltype(call()) {
    try {
        // The result passes through unchanged. Only the two engine exception classes below are
        // translated; another exception leaves as it was thrown.
        return call();
    } catch (const bsl::BSLCompileException& e) {
        throw BSLModuleInitException(e.text(), e.inner());
    } catch (const bsl::BSLRuntimeException& e) {
        throw BSLModuleInitException(e.text(), e.inner());
    }
}

}  // namespace

core::InterfacePtr<host::ICompiledModule> ModuleLoader::module(IModuleRef* module, const core::wstring& name,
                                                               host::IScriptEngine* engine,
                                                               const std::vector<core::IContextDefBase*>& definitions,
                                                               bool useCache) {
    // A null reference is never used as a key, so it goes straight to the registry lookup whatever
    // useCache says.
    const bool cached = useCache && module != nullptr;
    if (cached) {
        auto found = modules_.find(module);
        // A hit is decided by the reference alone; the name, engine and definitions matter only
        // when the module is compiled.
        if (found != modules_.end()) return found->second.second;
    }
    host::ModuleInfo info;
    module_registry()->getModuleInfo(info, module, name);
    // An empty info.module means the module was not found. A module that exists without text still
    // has this field set and goes on to be compiled.
    if (!info.module) raise_not_found(name);
    host::IScriptEngine& compiler = checked(engine);
    auto compiled = as_module_error([&] { return compiler.compileModule(info, definitions); });
    // The pair stores a counted reference beside the compiled module to keep the key alive. A null
    // result is not stored, so the next call compiles again.
    if (cached && compiled) modules_.emplace(module, std::make_pair(core::InterfacePtr<IModuleRef>(module), compiled));
    return compiled;
}

core::InterfacePtr<core::IUnknown> ModuleLoader::moduleInstance(IModuleRef* module, const core::wstring& name,
                                                                host::IScriptEngine* engine,
                                                                const std::vector<core::IContext*>& contexts,
                                                                bool useCache) {
    core::InterfacePtr<host::ICompiledModule> compiled;
    // Looking here first avoids collecting the definitions when the module is already compiled.
    if (useCache && module != nullptr) {
        auto found = modules_.find(module);
        if (found != modules_.end()) compiled = found->second.second;
    }
    if (!compiled) {
        std::vector<core::IContextDefBase*> definitions;
        // A null context yields a null definition, so positions stay aligned: contexts {a, null,
        // b} give {definition of a, null, definition of b}.
        for (core::IContext* context : contexts)
            definitions.push_back(context != nullptr ? context->getContextDef() : nullptr);
        compiled = this->module(module, name, engine, definitions, useCache);
    }
    // After a cache hit nothing has tested the engine yet, and creating an instance needs one in
    // either case.
    host::IScriptEngine& runner = checked(engine);
    return as_module_error([&] { return runner.createInstance(compiled.get(), contexts); });
}

core::InterfacePtr<host::ICompiledModuleSet> ModuleLoader::cachedSet(const std::vector<IModuleRef*>& modules) {
    for (const auto& set : sets_) {
        const auto compiled = set->modules();
        // Sets match by length and by position, so a set compiled for {A, B} serves neither {A}
        // nor {B, A}.
        if (compiled.size() != modules.size()) continue;
        bool same = true;
        for (size_t i = 0; i < compiled.size() && same; ++i) {
            // A null compiled entry counts as a null reference and therefore matches only a null
            // in the requested list.
            auto ref = compiled[i] ? compiled[i]->moduleRef() : nullptr;
            same = ref.get() == static_cast<core::IUnknown*>(modules[i]);
        }
        if (same) return set;
    }
    return nullptr;
}

core::InterfacePtr<host::ICompiledModuleSet> ModuleLoader::moduleSet(const std::vector<IModuleRef*>& modules,
                                                                     const std::vector<core::wstring>& names,
                                                                     host::IScriptEngine* engine, bool useCache) {
    // Names pair with modules by index. The test precedes the cache lookup, so a mismatch throws
    // even if the set is cached.
    if (names.size() != modules.size()) throw core::Exception(u"every module needs its name");
    if (useCache) {
        if (auto set = cachedSet(modules)) return set;
    }
    core::InterfacePtr<IModuleRegistry> registry;
    std::vector<host::ModuleInfo> infos(modules.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        // The registry is fetched in the first round only, so an empty list never asks for it.
        if (!registry) registry = module_registry();
        registry->getModuleInfo(infos[i], modules[i], names[i]);
        // The first module not found ends the call before anything is compiled.
        if (!infos[i].module) raise_not_found(names[i]);
    }
    host::IScriptEngine& compiler = checked(engine);
    auto set = as_module_error([&] { return compiler.compileModules(infos); });
    // Null sets are kept out because cachedSet dereferences each entry.
    if (useCache && set) sets_.push_back(set);
    return set;
}

core::InterfacePtr<core::IUnknown> ModuleLoader::modulesInstance(const std::vector<IModuleRef*>& modules,
                                                                 const std::vector<core::wstring>& names,
                                                                 host::IScriptEngine* engine, bool useCache) {
    auto set = moduleSet(modules, names, engine, useCache);
    // Needed again because a cached set comes back from moduleSet without its engine test.
    host::IScriptEngine& runner = checked(engine);
    return as_module_error([&] { return runner.createSetInstance(set.get()); });
}

// Releases only the loader's own holds; compiled modules and sets that callers still hold live on.
void ModuleLoader::clearModuleCache() {
    modules_.clear();
    sets_.clear();
}

namespace {

const ClassRegistrar module_loader_record{
    core::make_class_record(CLSID_ApplicationModuleLoader, &core::create_instance<ModuleLoader>)};
// A saved BSLModuleInitException is made again as its own class, through its exception object.
const core::ExceptionKindRegistrar module_init_kind(BSLModuleInitException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<BSLModuleInitException>());
});
// Uses the same id as the exception kind above, so the exception object and the exception class
// are registered under one id.
const ClassRegistrar module_init_exception_record{core::make_class_record(
    BSLModuleInitException::kind_id, &core::exception_object_creator<BSLModuleInitException::kind_id>)};

}  // namespace

}  // namespace korvane
