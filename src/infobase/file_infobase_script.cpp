// The file infobase's script environment: the host's compilation context with the application-module
// object and the compilation symbols of the kind of connection, the global extensions, the common
// modules and the application module of the configuration (references and names from the module
// registry, instances from the module loader), and the global context that merges them
// (InformationBaseContext).
#include <optional>

#include "infobase/file_infobase.h"
#include "infobase/infobase_names.h"
#include "infobase/information_base_context.h"
#include "interfaces/md_object.h"
#include "interfaces/script_modules.h"
#include "module/module_instance.h"
#include "platform/core/scom_process.h"
#include "platform/host/host_services.h"
#include "platform/host/script_engine.h"

namespace korvane {

namespace {

// The modules of a configuration that a kind of connection runs, with their names.
struct ModuleList {
    std::vector<core::InterfacePtr<IModuleRef>> held;  // held for the call: a reset may forget them
    std::vector<IModuleRef*> modules;                  // the same, as the loader takes them
    std::vector<core::wstring> names;
};

bool runs_common_module(IMDCommonModule& module, int32_t kind) {
    if (kind == 0) return module.client() || module.server();
    if (kind == 1) return module.externalConnection() || module.server();
    return false;
}

// The process's module registry, through which the references are taken counted where it hands
// them out so (a registry of another maker keeps the ones it hands out bare).
struct Registry {
    core::InterfacePtr<IModuleRegistry> names;
    core::InterfacePtr<IModuleRefHolds> refs;
};

Registry module_registry() {
    Registry registry;
    if (core::SCOM_Process* process = core::current_process()) {
        process->queryService(IModuleRegistry::iid, IModuleRegistry::iid, registry.names.putVoid());
        if (registry.names) process->queryService(IModuleRegistry::iid, IModuleRefHolds::iid, registry.refs.putVoid());
    }
    if (!registry.names) throw core::Exception(u"the module registry is not available");
    return registry;
}

void add_module(ModuleList& list, Registry& registry, IMDObject* object, const core::GUID& property, int32_t language) {
    list.held.push_back(registry.refs ? registry.refs->holdModuleRef(object, &property, &module_kind_compiled)
                                      : core::InterfacePtr<IModuleRef>(
                                            registry.names->getModuleRef(object, &property, &module_kind_compiled)));
    list.modules.push_back(list.held.back().get());
    core::wstring name;
    list.names.push_back(registry.names->getModuleName(name, object, &property, language));
}

ModuleList common_modules(IMDObject* root, int32_t kind, int32_t language) {
    ModuleList list;
    if (root == nullptr) return list;
    const int32_t count = root->childCount(CLSID_MDCommonModule);
    std::optional<Registry> registry;
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> object(root->child(CLSID_MDCommonModule, i));
        auto module = core::query_interface<IMDCommonModule>(object.get());
        if (!module || !runs_common_module(*module, kind)) continue;
        if (!registry) registry = module_registry();
        add_module(list, *registry, object.get(), module_property, language);
    }
    return list;
}

}  // namespace

void FileInfoBase::openScriptEnvironment(int32_t kind) {
    checkLoggedIn();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) throw core::Exception(u"the script environment needs the host process");
    try {
        auto loader = create_module_instance<IModuleLoader>(CLSID_ApplicationModuleLoader);
        replaced(moduleLoader_, core::InterfacePtr<core::IUnknown>(loader.get()));
        auto engine = process->createObject<host::IScriptEngine>(host::CLSID_ScriptEngine);
        if (!engine) throw core::Exception(u"the host's script engine is not available");
        replaced(scriptContext_, core::InterfacePtr<core::IUnknown>(engine.get()));
        // The application-module object hears when script code is entered and left.
        if (auto events = core::query_interface<host::IScriptCallEvents>(module_.get()))
            engine->setModule(events.get());
        engine->setMode(1);
        for (const core::wstring& symbol : compilation_symbols(kind)) engine->defineSymbol(symbol);

        auto root = core::query_interface<IMDObject>(configurationRoot().get());

        ContextList extensions;
        for (const core::GUID& classId : process->classesOfCategory(host::CATID_GlobalContext)) {
            auto context = process->createObject<core::IContext>(classId);
            auto init = context.query<host::IGlobalContextInit>();
            if (!context || !init) continue;
            init->attach(static_cast<IInfoBaseWork*>(this));
            engine->addContext(context.get());
            extensions.push_back(context);
        }
        // A module instance's script face joins the engine and the global context.
        auto join = [&](const core::InterfacePtr<core::IUnknown>& instance) {
            auto context = core::query_interface<core::IContext>(instance.get());
            if (!context) return;
            engine->addContext(context.get());
            extensions.push_back(context);
        };

        // The common modules this kind of connection runs, then the application module of its kind.
        const int32_t language = process->currentLanguage();
        ModuleList common = common_modules(root.get(), kind, language);
        core::InterfacePtr<IConfigStorage> storage = held(configStorage_);
        core::InterfacePtr<core::IUnknown> mainPart = storage ? configurationMainPart(*storage) : nullptr;
        auto mainObject = core::query_interface<IMDObject>(mainPart.get());
        const bool hasApplicationModule = mainObject && (kind == 0 || kind == 1);
        if (!loader) {
            if (!common.modules.empty() || hasApplicationModule)
                throw core::Exception(u"the module loader is not available");
        } else {
            join(loaded_modules_instance(*loader, common.modules, common.names, engine.get(), false));
        }
        if (loader && hasApplicationModule) {
            const core::GUID& property =
                kind == 0 ? client_application_module_property : external_connection_module_property;
            ModuleList application;
            Registry registry = module_registry();
            add_module(application, registry, mainObject.get(), property, language);
            std::vector<core::IContext*> contexts;
            for (const auto& context : extensions) contexts.push_back(context.get());
            core::InterfacePtr<core::IUnknown> applicationModule = loaded_module_instance(
                *loader, application.modules.front(), application.names.front(), engine.get(), contexts, false);
            replaced(applicationModule_, applicationModule);
            join(applicationModule);
        }

        auto global = create_information_base_context();
        auto composite = core::query_interface<IContextComposite>(global.get());
        if (!composite) throw core::Exception(u"the global context could not be made");
        composite->addContexts(extensions);
        replaced(globalContext_, core::InterfacePtr<core::IValue>(global.get()));
    } catch (...) {
        closeScriptEnvironment();
        throw;
    }
}

void FileInfoBase::closeScriptEnvironment() {
    core::InterfacePtr<core::IValue> global = replaced(globalContext_);
    if (auto composite = core::query_interface<IContextComposite>(global.get())) composite->clearContexts();
    global = nullptr;
    replaced(applicationModule_);
    replaced(moduleLoader_);
    replaced(scriptContext_);
}

}  // namespace korvane
