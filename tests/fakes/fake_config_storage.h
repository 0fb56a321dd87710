// A configuration storage and profile objects of the process, until the configuration storage folder
// lands. The storage records how it was opened and reloaded. It hands out a real configuration root
// (the metadata model's classes registered with the process): the one it keeps (`keep` writes the
// root's tree block into the entry "metadata" of the URL it is opened with and each separately
// stored object into an entry named by its id), else the one those entries hold, else one built
// anew from the shared script (FakeConfiguration::state()): its id, default role and language,
// languages, real common modules and real roles. Rights come from the root's rights table; the
// script's granted triples are what its Role objects' tables (their content) grant. As the root's
// content store it keeps one content object per entry, made by class id and loaded from the entry
// of that name (a new empty one while the entry is absent), and writes it back to that entry.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/config_storage_stub.h"
#include "fakes/fake_md_values.h"
#include "fakes/text_storages.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "interfaces/rights.h"
#include "module/module_object.h"
#include "module/startup_routines.h"
#include "platform/core/class_record.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/text.h"
#include "users/role_rights.h"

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
        auto language = md_create_object(service, CLSID_MDLanguage);
        language->setId(id);
        core::query_interface<ILanguageObject>(language.get())->setLanguageCode(code);
        root->insertChild(-1, language.get());
    }
    for (const FakeConfiguration::CommonModule& module : script.commonModules) {
        auto object = md_create_object(service, CLSID_MDCommonModule);
        object->setName(module.name);
        auto flags = core::query_interface<IMDCommonModule>(object.get());
        flags->setClient(module.client);
        flags->setServer(module.server);
        flags->setExternalConnection(module.externalConnection);
        root->insertChild(-1, object.get());
    }
    std::set<core::GUID> roles;
    for (int32_t i = 0; i < script.roleCount; ++i) {
        core::GUID id{};
        id.Data1 = static_cast<uint32_t>(i + 1);
        roles.insert(id);
    }
    for (const auto& granted : script.granted) roles.insert(std::get<2>(granted));
    for (const core::GUID& id : roles) {
        auto role = md_create_object(service, CLSID_MDRole);
        role->setId(id);
        root->insertChild(-1, role.get());
    }
    root->attach();
    return root;
}

// Each Role's shared table (its content in the root's store) grants the script's triples of that role.
inline void grant_scripted_rights(IConfiguration* root) {
    const int32_t count = root->childCount(CLSID_MDRole);
    for (int32_t i = 0; i < count; ++i) {
        auto role = core::query_interface<IRoleObject>(root->child(CLSID_MDRole, i));
        auto table = role ? role->rightsTable(false) : nullptr;
        if (!table) continue;
        table->bind(root->rightsTable());
        for (const auto& [object, right, roleId] : FakeConfiguration::state().granted)
            if (roleId == table->roleId())
                if (auto rights = table->rightsFor(object)) rights->set(right, 1);
    }
}

class FakeConfigStorage final : public core::Implements<ConfigStorageStub> {
public:
    ~FakeConfigStorage() override {
        if (root_) root_->setContentStorage(nullptr);
        if (scripted_) scripted_->setContentStorage(nullptr);
        FakeConfiguration::state().calls.push_back("release");
    }
    void open(const core::URL& config, int32_t mode, int32_t twoFolders, const core::URL& save) override {
        FakeConfiguration::state().calls.push_back("open " + core::to_utf8(config.scheme()) + " " +
                                                   std::to_string(mode) + " " + std::to_string(twoFolders) + " " +
                                                   core::to_utf8(save.scheme()));
        config_ = config;
    }
    core::InterfacePtr<IConfiguration> metadata() override { return root(); }
    void reload() override {
        FakeConfiguration::state().calls.push_back("reload");
        if (root_) root_->setContentStorage(nullptr);
        root_ = nullptr;
        contents_.clear();
    }

    core::InterfacePtr<core::IUnknown> loadObject(const core::URL& url, const core::GUID& classId,
                                                  bool* created) override {
        if (created != nullptr) *created = false;
        auto& object = contents_[entry_name(url)];
        if (!object) object = makeContent(entry_name(url), classId, created, false);
        return object;
    }
    core::InterfacePtr<core::IUnknown> readObject(const core::URL& url, const core::GUID& classId) override {
        return makeContent(entry_name(url), classId, nullptr, true);
    }
    void saveObject(const core::URL& url) override {
        auto found = contents_.find(entry_name(url));
        auto persist =
            found != contents_.end() ? core::query_interface<core::ISerializableObject>(found->second.get()) : nullptr;
        if (persist) write(entry_name(url), [&](core::IOutPersistenceStorage* out) { persist->save(out); });
    }
    bool checkRight(const core::GUID& objectId, const core::GUID& rightId,
                    const std::vector<core::GUID>& roles) override {
        core::InterfacePtr<IConfiguration> configuration = root();
        IRightsCheck* rights = configuration ? configuration->rightsTableView() : nullptr;
        return rights != nullptr && rights->isAllowed(objectId, rightId, roles);
    }
    const core::URL& config() const { return config_; }

    // Takes the root and writes it into the storage's entries.
    void keep(IConfiguration* root) {
        root_ = core::InterfacePtr<IConfiguration>(root);
        root_->setContentStorage(this);
        write(u"metadata", [&](core::IOutPersistenceStorage* out) {
            core::query_interface<IMDTreePersist>(md_object_of(root))->saveTree(out);
        });
        saveSeparately(korvane::md_object_of(root));
    }

private:
    // The kept root, else the saved one (then kept), else one built anew from the script, whose
    // roles' tables grant the script's triples.
    core::InterfacePtr<IConfiguration> root() {
        if (!root_ && exists(u"metadata")) load();
        if (root_) return root_;
        if (scripted_) scripted_->setContentStorage(nullptr);
        contents_.clear();
        scripted_ = scripted_configuration();
        if (!scripted_) return nullptr;
        scripted_->setContentStorage(this);
        grant_scripted_rights(scripted_.get());
        return scripted_;
    }

    // A content object of the class, loaded from the entry when there is one; null without an
    // entry when `entryNeeded`.
    core::InterfacePtr<core::IUnknown> makeContent(const core::wstring& name, const core::GUID& classId, bool* created,
                                                   bool entryNeeded) {
        const bool present = exists(name);
        if (entryNeeded && !present) return nullptr;
        auto object = core::current_process()->createObject<core::IUnknown>(classId);
        auto persist = core::query_interface<core::ISerializableObject>(object.get());
        if (persist && present) persist->load(reader(name).get());
        else if (created != nullptr) *created = true;
        return object;
    }

    core::URL entry(const core::wstring& name) const {
        const core::wstring& path = config_.path();
        const bool separated = !path.empty() && path.back() == u'/';
        return core::URL(config_.scheme(), path + (separated ? u"" : u"/") + name);
    }
    bool exists(const core::wstring& name) const {
        if (config_.empty()) return false;
        core::InterfacePtr<core::IFileIterator> found;
        core::current_file_system()->find(found, entry(name), nullptr);
        return static_cast<bool>(found);
    }

    template <class Write>
    void write(const core::wstring& name, const Write& writeBlock) {
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, entry(name), core::open_write | core::open_create);
        file->setEndOfFile();
        auto out = core::open_out_persistence_storage(file.get());
        writeBlock(out.get());
        core::close_persistence_storage(out.get());
    }

    void saveSeparately(IMDObject* object) {
        IMDClass* mdClass = object->getClass();
        for (int32_t i = 0; mdClass != nullptr && i < mdClass->childClassCount(); ++i) {
            const core::GUID classId = mdClass->childClassGuid(i);
            for (int32_t j = 0; j < object->childCount(classId); ++j) {
                core::InterfacePtr<IMDObject> child(object->child(classId, j));
                if (child->getClass()->hasCategory(md_category::stored_separately))
                    write(core::ListOutStream::guidText(child->id()), [&](core::IOutPersistenceStorage* out) {
                        core::query_interface<core::ISerializableObject>(child.get())->save(out);
                    });
                saveSeparately(child.get());
            }
        }
    }

    core::InterfacePtr<core::IInPersistenceStorage> reader(const core::wstring& name) {
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, entry(name), core::open_read);
        return core::open_in_persistence_storage(file.get());
    }

    void load() {
        auto root = core::current_process()->createObject<IConfiguration>(CLSID_ConfigurationObject);
        MDStoredChildren stored;
        core::query_interface<IMDTreePersist>(root.get())->loadTree(reader(u"metadata").get(), stored);
        auto service = core::current_service<IMDService>();
        for (const auto& [classId, ids] : stored)
            for (const core::GUID& id : ids) {
                auto object = md_create_object(service, classId);
                core::query_interface<core::ISerializableObject>(object.get())
                    ->load(reader(core::ListOutStream::guidText(id)).get());
                root->insertChild(-1, object.get());
            }
        root->attach();
        root->setContentStorage(this);
        root_ = root;
    }

    core::URL config_;
    core::InterfacePtr<IConfiguration> root_;
    core::InterfacePtr<IConfiguration> scripted_;  // the last root built from the script
    std::map<core::wstring, core::InterfacePtr<core::IUnknown>> contents_;
};

class FakeProfile final : public core::Implements<IProfile> {
public:
    void setURL(const core::wstring& url) override {
        FakeConfiguration::state().calls.push_back("profile " + core::to_utf8(url));
    }
};

// Registers both classes with the process, and the metadata model (the module's records of its
// service, value factory, root, main part, Language, navigator, rights catalogue, contents,
// reference factories and role tables) with its start-up registration; the process must be the
// current one.
inline void register_fake_configuration(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_ConfigStorage, &core::create_instance<FakeConfigStorage>),
        core::make_class_record(CLSID_Profile, &core::create_instance<FakeProfile>),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
    const core::GUID metadata_classes[] = {
        CLSID_MDService,
        CLSID_EnumValueFactory,
        CLSID_ConfigurationObject,
        CLSID_MDNavigator,
        core::make_guid("{0CF54644-AD66-4A67-98EF-4B6682E2FFD0}"),  // the rights catalogue
        core::make_guid("{B1053249-ABE6-11D4-9434-004095E12FC7}"),  // the main part's object
        core::make_guid("{B1053247-ABE6-11D4-9434-004095E12FC7}"),  // its descriptor
        core::make_guid("{B1053248-ABE6-11D4-9434-004095E12FC7}"),  // Language's descriptor
        core::make_guid("{B105324A-ABE6-11D4-9434-004095E12FC7}"),  // Language's object
        CLSID_MDContent,
        CLSID_MDObjectRefFactory,
        CLSID_MDObjectRefListFactory,
        CLSID_RoleRights,  // a Role's content
    };
    for (const core::SCOM_ClassRecord* record : module_object().records())
        for (const core::GUID& id : metadata_classes)
            if (*record->classId == id) process.registerClass(*record);
    register_metadata_classes();
}

}  // namespace korvane::testing
