// The file infobase's script environment: the host's compilation context with the compilation
// symbols of the kind of connection, the global extensions, and the global context that merges
// them (InformationBaseContext). Modules of the configuration join once the configuration storage
// and the module loader are part of the module; without a configuration there are none.
#include "infobase/file_infobase.h"
#include "infobase/information_base_context.h"
#include "infobase/infobase_names.h"
#include "platform/core/scom_process.h"
#include "platform/host/host_services.h"
#include "platform/host/script_engine.h"

namespace korvane {

namespace {

// The application-module loader of the global context's foundation.
constexpr core::GUID module_loader_class = core::make_guid("{C15EC568-C9E8-4967-B8E3-A36FA2909343}");

}  // namespace

void FileInfoBase::openScriptEnvironment(int32_t kind) {
    checkLoggedIn();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) throw core::Exception(u"the script environment needs the host process");
    try {
        if (process->isRegistered(module_loader_class))
            process->createObject(module_loader_class, nullptr, core::IUnknown::iid, moduleLoader_.putVoid());
        auto engine = process->createObject<host::IScriptEngine>(host::CLSID_ScriptEngine);
        if (!engine) throw core::Exception(u"the host's script engine is not available");
        scriptContext_ = engine;
        engine->setMode(1);
        for (const core::wstring& symbol : compilation_symbols(kind)) engine->defineSymbol(symbol);

        ContextList extensions;
        for (const core::GUID& classId : process->classesOfCategory(host::CATID_GlobalExtensions)) {
            auto context = process->createObject<core::IContext>(classId);
            auto init = context.query<host::IGlobalExtensionInit>();
            if (!context || !init) continue;
            init->init(static_cast<IInfoBaseWork*>(this));
            engine->addContext(context.get());
            extensions.push_back(context);
        }

        auto global = create_information_base_context();
        auto composite = core::query_interface<IContextComposite>(global.get());
        if (!composite) throw core::Exception(u"the global context could not be made");
        composite->addContexts(extensions);
        globalContext_ = global;
    } catch (...) {
        closeScriptEnvironment();
        throw;
    }
}

void FileInfoBase::closeScriptEnvironment() {
    if (auto composite = core::query_interface<IContextComposite>(globalContext_.get())) composite->clearContexts();
    globalContext_ = nullptr;
    applicationModule_ = nullptr;
    moduleLoader_ = nullptr;
    scriptContext_ = nullptr;
}

}  // namespace korvane
