// The script modules of a configuration as the infobase's script environment reaches them, until the
// global-context and metadata folders land: an application-module object, a module loader and a
// script-language service of the process, recording their calls in FakeConfiguration's list; the
// loaded modules' value is the host's stand-in global extension.
#pragma once

#include <string>
#include <vector>

#include "fakes/fake_config_storage.h"
#include "interfaces/script_modules.h"
#include "platform/core/class_record.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/host/recording_stand_ins.h"
#include "platform/host/script_engine.h"

namespace korvane::testing {

inline void note(const std::string& call) { FakeConfiguration::state().calls.push_back(call); }

class FakeApplicationModuleObject final
    : public core::Implements<IApplicationModuleObject, IApplicationModuleBind, host::IScriptCallEvents> {
  public:
    void setInfoBase(core::IUnknown* infoBase) override { note(infoBase ? "module.setInfoBase" : "module.setInfoBase null"); }
    int32_t transactionDepth() override { return 0; }
    void setDelegate(core::IUnknown*) override {}
    core::InterfacePtr<core::IUnknown> getDelegate() override { return nullptr; }
    void event3(uint32_t) override {}
    void enter(uint32_t) override {}
    void event5(uint32_t) override {}
    void event6(uint32_t) override {}
    void event7(uint32_t) override {}
    void leave(uint32_t) override {}
};

// A compiled module: the text it was compiled from.
class FakeCompiledModule final : public core::Implements<core::IUnknown> {
  public:
    std::string source;
};

class FakeLoadedModules final : public core::Implements<ILoadedModules> {
  public:
    core::InterfacePtr<core::IContext> value() override {
        return core::current_process()->createObject<core::IContext>(host::CLSID_RecordingGlobalExtension);
    }
};

class FakeModuleLoader final : public core::Implements<IApplicationModuleLoader> {
  public:
    core::InterfacePtr<ILoadedModules> startApplicationModule(core::IUnknown* module, const core::wstring& name,
                                                              core::IUnknown* context,
                                                              const std::vector<core::InterfacePtr<core::IContext>>& extensions,
                                                              int32_t) override {
        note("loader.start " + (module ? static_cast<FakeCompiledModule*>(module)->source : std::string("null")) + " " +
             core::to_utf8(name) + (context ? " context" : " null") + " " + std::to_string(extensions.size()));
        return core::make_object<FakeLoadedModules, ILoadedModules>();
    }
    core::InterfacePtr<ILoadedModules> prepareCommonModules(const std::vector<core::InterfacePtr<core::IUnknown>>& modules,
                                                            const std::vector<core::wstring>& names,
                                                            core::IUnknown* context, int32_t) override {
        std::string text = "loader.common";
        for (size_t i = 0; i < modules.size(); ++i)
            text += " " + static_cast<FakeCompiledModule*>(modules[i].get())->source + "=" + core::to_utf8(names[i]);
        note(text + (context ? " context" : " null"));
        return core::make_object<FakeLoadedModules, ILoadedModules>();
    }
};

// Compiles the name of the object and the property: "<name>/<property's first hex digits>".
class FakeScriptLanguageService final : public core::Implements<IScriptLanguageService> {
  public:
    core::InterfacePtr<core::IUnknown> compiledModule(core::IUnknown* object, const core::GUID& property,
                                                      const core::GUID&) override {
        auto module = core::make_object<FakeCompiledModule, core::IUnknown>();
        static_cast<FakeCompiledModule*>(module.get())->source = nameOf(object) + "/" + propertyName(property);
        return module;
    }
    core::wstring moduleName(core::IUnknown* object, const core::GUID&, int32_t language) override {
        return core::from_utf8(nameOf(object) + (language == 1 ? "-ru" : "-en"));
    }

  private:
    static std::string nameOf(core::IUnknown* object) {
        auto md = core::query_interface<IMDObject>(object);
        return md ? core::to_utf8(md->name()) : std::string("?");
    }
    static std::string propertyName(const core::GUID& property) {
        if (property == client_application_module_property) return "client";
        if (property == external_connection_module_property) return "external";
        if (property == module_property) return "module";
        return "other";
    }
};

inline void register_fake_script_modules(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_ApplicationModuleObject, &core::create_instance<FakeApplicationModuleObject>),
        core::make_class_record(CLSID_ApplicationModuleLoader, &core::create_instance<FakeModuleLoader>),
    };
    static constexpr core::GUID service_class = core::make_guid("{7C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}");
    static const core::SCOM_ClassRecord service_record = core::make_class_record(
        service_class, &core::create_instance<FakeScriptLanguageService>, core::class_kind_service,
        &IScriptLanguageService::iid);
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
    process.registerClass(service_record);
}

}  // namespace korvane::testing
