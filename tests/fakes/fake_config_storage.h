// A configuration storage and profile objects of the process, until the configuration storage folder
// lands: the storage records how it was opened, answers rights from the script, and hands out a real
// configuration root (the metadata model's classes registered with the process) built from one
// shared script (FakeConfiguration::state()): its id, default role and language, languages, real
// common modules and real roles.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/config_storage_stub.h"
#include "fakes/text_storages.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "module/module_object.h"
#include "module/startup_routines.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/class_record.h"
#include "platform/core/guid_text.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane::testing {

struct FakeConfiguration {
    // What the configuration answers.
    core::GUID rootId{};
    int32_t roleCount = 0;  // Role children of the root, with the ids 1, 2, ... in their first field
    core::GUID defaultRole{};
    core::GUID defaultLanguage{};
    std::map<core::GUID, core::wstring> languages;  // Language id -> code
    // CommonModule objects in order: the name and the flags Client, Server, ExternalConnection.
    struct CommonModule {
        core::wstring name;
        bool client = false, server = false, externalConnection = false;
    };
    std::vector<CommonModule> commonModules;
    // (object, right, role) triples that are granted.
    std::set<std::tuple<core::GUID, core::GUID, core::GUID>> granted;
    // What happened: "open <config> <mode> <flags> <save>", "reset", "release", "profile <url>".
    std::vector<std::string> calls;

    static FakeConfiguration& state() {
        static FakeConfiguration configuration;
        return configuration;
    }
    void clear() { *this = FakeConfiguration{}; }
};

// A real configuration root built from the script: its id, the main part's default role and
// language, the languages, the common modules and the roles; attached.
inline core::InterfacePtr<IConfiguration> scripted_configuration() {
    const FakeConfiguration& script = FakeConfiguration::state();
    core::SCOM_Process* process = core::current_process();
    auto root = process->createObject<IConfiguration>(CLSID_ConfigurationObject);
    if (!root) return nullptr;
    // The root's tree block without parts: the id, and every part made new.
    MDStoredChildren none;
    core::query_interface<IMDTreePersist>(root.get())
        ->loadTree(in_storage(u"{1,{" + core::ListOutStream::guidText(script.rootId) + u"},0}").get(), none);
    auto main = core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart));
    main->setDefaultRole(script.defaultRole);
    main->setDefaultLanguage(script.defaultLanguage);
    auto service = core::current_service<IMDService>();
    for (const auto& [id, code] : script.languages) {
        auto language = service->createObject(CLSID_MDLanguage);
        language->setId(id);
        core::query_interface<ILanguageObject>(language.get())->setLanguageCode(code);
        root->insertChild(-1, language.get());
    }
    for (const FakeConfiguration::CommonModule& module : script.commonModules) {
        auto object = service->createObject(CLSID_MDCommonModule);
        object->setName(module.name);
        auto flags = core::query_interface<IMDCommonModule>(object.get());
        flags->setClient(module.client);
        flags->setServer(module.server);
        flags->setExternalConnection(module.externalConnection);
        root->insertChild(-1, object.get());
    }
    for (int32_t i = 0; i < script.roleCount; ++i) {
        core::GUID id{};
        id.Data1 = static_cast<uint32_t>(i + 1);
        auto role = service->createObject(CLSID_MDRole);
        role->setId(id);
        root->insertChild(-1, role.get());
    }
    root->attach();
    return root;
}

class FakeConfigStorage final : public core::Implements<ConfigStorageStub> {
  public:
    ~FakeConfigStorage() override { FakeConfiguration::state().calls.push_back("release"); }
    void open(const core::URL& config, int32_t mode, int32_t flags, const core::URL& configSave) override {
        FakeConfiguration::state().calls.push_back("open " + core::to_utf8(config.scheme()) + " " +
                                                   std::to_string(mode) + " " + std::to_string(flags) + " " +
                                                   core::to_utf8(configSave.scheme()));
        config_ = config;
    }
    core::InterfacePtr<core::IUnknown> metadata() override {
        return core::InterfacePtr<core::IUnknown>(scripted_configuration());
    }
    void reload() override { FakeConfiguration::state().calls.push_back("reload"); }
    bool checkRight(const core::GUID& objectId, const core::GUID& rightId,
                  const std::vector<core::GUID>& roles) override {
        for (const core::GUID& role : roles)
            if (FakeConfiguration::state().granted.count({objectId, rightId, role})) return true;
        return false;
    }
    const core::URL& config() const { return config_; }

  private:
    core::URL config_;
};

class FakeProfile final : public core::Implements<IProfile> {
  public:
    void setURL(const core::wstring& url) override {
        FakeConfiguration::state().calls.push_back("profile " + core::to_utf8(url));
    }
};

// Registers both classes with the process, and the metadata model (the module's records of its
// service, value factory, root, main part, Language, navigator and rights catalogue) with its
// start-up registration; the process must be the current one.
inline void register_fake_configuration(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_ConfigStorage, &core::create_instance<FakeConfigStorage>),
        core::make_class_record(CLSID_Profile, &core::create_instance<FakeProfile>),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
    const core::GUID metadata_classes[] = {
        CLSID_MDService, CLSID_EnumValueFactory, CLSID_ConfigurationObject, CLSID_MDNavigator,
        core::make_guid("{0CF54644-AD66-4A67-98EF-4B6682E2FFD0}"),  // the rights catalogue
        core::make_guid("{B1053249-ABE6-11D4-9434-004095E12FC7}"),  // the main part's object
        core::make_guid("{B1053247-ABE6-11D4-9434-004095E12FC7}"),  // its descriptor
        core::make_guid("{B1053248-ABE6-11D4-9434-004095E12FC7}"),  // Language's descriptor
        core::make_guid("{B105324A-ABE6-11D4-9434-004095E12FC7}"),  // Language's object
    };
    for (const core::SCOM_ClassRecord* record : module_object().records())
        for (const core::GUID& id : metadata_classes)
            if (*record->classId == id) process.registerClass(*record);
    register_metadata_classes();
}

}  // namespace korvane::testing
