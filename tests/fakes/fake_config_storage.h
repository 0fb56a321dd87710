// A configuration storage and profile objects of the process, until the configuration storage folder
// lands: the storage records how it was opened and answers rights, a main part with default role and
// language, and Language children from one shared script (FakeConfiguration::state()).
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "interfaces/config_storage.h"
#include "fakes/md_object_stub.h"
#include "interfaces/md_object.h"
#include "platform/core/class_record.h"
#include "platform/core/guid_text.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane::testing {

struct FakeConfiguration {
    // What the configuration answers.
    core::GUID rootId{};
    int32_t roleCount = 0;  // Role children of the root
    core::GUID defaultRole{};
    core::GUID defaultLanguage{};
    std::map<core::GUID, core::wstring> languages;  // Language id -> code
    // CommonModule objects in order: name and the flags for the client, everyone, the external
    // connection.
    struct CommonModule {
        core::wstring name;
        bool client = false, everyone = false, external = false;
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

class FakeLanguage final : public core::Implements<ILanguageObject, MDObjectStub<IMDObject>> {
  public:
    core::wstring code;
    core::wstring& languageCode(core::wstring& out) override { return out = code; }
    void setLanguageCode(const core::wstring& text) override { code = text; }
};

class FakeCommonModule final : public core::Implements<MDObjectStub<IMDObject>, IMDCommonModule> {
  public:
    FakeConfiguration::CommonModule module;
    core::wstring name() override { return module.name; }
    bool forClient() override { return module.client; }
    bool forEveryone() override { return module.everyone; }
    bool forExternalConnection() override { return module.external; }
};

class FakeConfigRoot final : public core::Implements<ConfigurationStub> {
  public:
    core::InterfacePtr<IMDObject> findChild(const core::GUID& classId, const core::GUID& id) override {
        const auto& languages = FakeConfiguration::state().languages;
        auto found = languages.find(id);
        if (!(classId == CLSID_MDLanguage) || found == languages.end()) return nullptr;
        auto language = core::make_object<FakeLanguage, IMDObject>();
        static_cast<FakeLanguage*>(language.get())->code = found->second;
        return language;
    }
    int32_t childCount(const core::GUID& classId) override {
        if (classId == CLSID_MDCommonModule) return static_cast<int32_t>(FakeConfiguration::state().commonModules.size());
        if (classId == CLSID_MDRole) return FakeConfiguration::state().roleCount;
        return 0;
    }
    core::GUID id() override { return FakeConfiguration::state().rootId; }
    core::InterfacePtr<IMDObject> childAt(const core::GUID& classId, int32_t position) override {
        const auto& modules = FakeConfiguration::state().commonModules;
        if (classId == CLSID_MDCommonModule && position >= 0 && static_cast<size_t>(position) < modules.size()) {
            auto module = core::make_object<FakeCommonModule, IMDObject>();
            static_cast<FakeCommonModule*>(module.get())->module = modules[static_cast<size_t>(position)];
            return module;
        }
        return nullptr;
    }
    IMDObject* findPart(const core::GUID& classId) override {
        if (!(classId == CLSID_MDMainPart)) return nullptr;
        if (!main_) main_ = core::make_object<FakeMainPartObject, IMDObject>();
        return main_.get();
    }

  private:
    class FakeMainPartObject final : public core::Implements<MDObjectStub<IMDObject>, ConfigurationMainStub> {
      public:
        core::wstring name() override { return u"Main"; }
        core::GUID defaultRole() override { return FakeConfiguration::state().defaultRole; }
        core::GUID defaultLanguage() override { return FakeConfiguration::state().defaultLanguage; }
    };
    core::InterfacePtr<IMDObject> main_;
};

class FakeConfigStorage final : public core::Implements<IConfigStorage> {
  public:
    ~FakeConfigStorage() override { FakeConfiguration::state().calls.push_back("release"); }
    void open(const core::URL& config, int32_t mode, int32_t flags, const core::URL& configSave) override {
        FakeConfiguration::state().calls.push_back("open " + core::to_utf8(config.scheme()) + " " +
                                                   std::to_string(mode) + " " + std::to_string(flags) + " " +
                                                   core::to_utf8(configSave.scheme()));
        config_ = config;
    }
    core::InterfacePtr<core::IUnknown> metadata() override {
        return core::make_object<FakeConfigRoot, IConfiguration>();
    }
    void reset() override { FakeConfiguration::state().calls.push_back("reset"); }
    bool hasRight(const core::GUID& objectId, const core::GUID& rightId,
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

// Registers both classes with the process.
inline void register_fake_configuration(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_ConfigStorage, &core::create_instance<FakeConfigStorage>),
        core::make_class_record(CLSID_Profile, &core::create_instance<FakeProfile>),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
}

}  // namespace korvane::testing
