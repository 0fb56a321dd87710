// The file infobase's work objects, made only when a caller asks for them: the configuration
// storage (where the process has one) with the object-number registry, the rights and language of
// the current user that the configuration decides, the database component, the object manager
// with its caches and class registry; and the maintenance of the data file.
#include <algorithm>
#include <optional>
#include <string>

#include "dataaccess/object_cache.h"
#include "infobase/code_lock_object.h"
#include "infobase/database_storage_mount.h"
#include "infobase/exclusive_mode_guard.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/temp_database.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/md_object.h"
#include "interfaces/object_cache.h"
#include "interfaces/object_numbers.h"
#include "interfaces/rights.h"
#include "module/module_instance.h"
#include "platform/core/guid_text.h"
#include "platform/core/messages.h"
#include "platform/core/text.h"
#include "platform/engine/database_exception.h"
#include "users/user_login.h"
#include "users/user_rights.h"

namespace korvane {

namespace {

constexpr const char16_t* config_storage = u"Config";
constexpr const char16_t* config_save_storage = u"ConfigSave";
// "Not enough rights", the refusal of what needs the Administration right.
constexpr unsigned message_not_enough_rights = 508;
// "The stored configuration cannot be read: no configuration storage can be made. No right is
// granted until one can"
constexpr unsigned message_no_config_storage = 616;
// "The stored configuration %s cannot be read: its users name roles that it does not hold. No
// right is granted until the configuration is saved again"
constexpr unsigned message_roles_lost = 615;
// "The stored configuration %s cannot be read: its entry "%s" remains, but "versions" records no
// configuration. No right is granted until the configuration is saved again"
constexpr unsigned message_entries_outlive_configuration = 618;
// "The stored configuration %s has lost objects: the entry "%s" of an object that it does not hold
// remains. No right is granted until a configuration that holds the object is saved"
constexpr unsigned message_entry_outlives_object = 619;
// "The configuration that this session opened reads without roles, while the stored configuration
// %s holds roles. No right is granted until the session opens the infobase again"
constexpr unsigned message_session_configuration_outdated = 630;
constexpr int32_t cache_capacity = 1000;
constexpr uint32_t shared_cache_max_age = 1200000000;  // stamp units, about 20 minutes
constexpr uint32_t revalidate_after = 20000000;        // stamp units, about 20 seconds
// The engine's code for a data file that others use in a way that refuses the level asked for.
constexpr int32_t engine_code_level_refused = 12;

// The configuration storage's rights check as the users folder asks it.
class ConfigRightsCheck final : public IRightsCheck {
public:
    explicit ConfigRightsCheck(IConfigStorage& storage) : storage_(storage) {}
    core::HRESULT queryInterface(const core::GUID&, void** out) override {
        if (out) *out = nullptr;
        return core::E_NOINTERFACE;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void clearRoleTables() override {}
    bool isAllowed(const core::GUID& objectId, const core::GUID& rightId,
                   const std::vector<core::GUID>& roleIds) override {
        return storage_.checkRight(objectId, rightId, roleIds);
    }

private:
    IConfigStorage& storage_;
};

// A configuration storage opened over the infobase's "Config" and "ConfigSave" for a check alone;
// its mounts go after it.
class CheckStorage {
public:
    CheckStorage(IEngineConnection* adapter, const core::URL& directory)
        : config_(mount_database_storage(adapter, config_storage)),
          save_(mount_database_storage(adapter, config_save_storage)) {
        // Messages name the storages by the infobase folder the user gave.
        name_database_storage(config_, directory, config_storage);
        name_database_storage(save_, directory, config_save_storage);
        storage_ = create_module_instance<IConfigStorage>(CLSID_ConfigStorage);
        if (storage_) storage_->open(config_, 0, 0, save_);
    }
    CheckStorage(const CheckStorage&) = delete;
    CheckStorage& operator=(const CheckStorage&) = delete;
    ~CheckStorage() {
        storage_ = nullptr;
        unmount_database_storage(config_);
        unmount_database_storage(save_);
    }
    const core::InterfacePtr<IConfigStorage>& storage() const { return storage_; }

private:
    core::URL config_, save_;
    core::InterfacePtr<IConfigStorage> storage_;
};

// The object id of an object's entry "<id>.<n>" (n decimal digits: a staged copy "<id>.<n>.new"
// is no entry yet), or none.
std::optional<core::GUID> object_of_entry(const core::wstring& name) {
    const size_t dot = name.find(u'.');
    if (dot == core::wstring::npos || dot + 1 == name.size()) return std::nullopt;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < u'0' || name[i] > u'9') return std::nullopt;
    return core::from_string(core::wstring_view(name).substr(0, dot));
}

}  // namespace

// ---- configuration ----

void FileInfoBase::openConfiguration() {
    checkLoggedIn();
    // Writers of the configuration lock it across processes through "Z7k5.Config.lck" beside the
    // data file.
    core::URL configURL =
        mount_database_storage(storage_.get(), config_storage, directoryURL_.combine(u"Z7k5.Config").nativePath());
    core::URL configSaveURL = mount_database_storage(storage_.get(), config_save_storage);
    name_database_storage(configURL, directoryURL_, config_storage);
    name_database_storage(configSaveURL, directoryURL_, config_save_storage);
    unmountConfiguration();
    configStorageURL_ = configURL;
    configSaveStorageURL_ = configSaveURL;
    // The configuration storage joins where the process has one.
    replaced(configStorage_);
    auto configuration = create_module_instance<IConfigStorage>(CLSID_ConfigStorage);
    if (configuration) configuration->open(configStorageURL_, 0, 0, configSaveStorageURL_);
    replaced(configStorage_, configuration);
    auto numbers = create_module_instance<IObjectNumbers>(CLSID_ObjectNumberRegistry);
    if (!numbers) throw core::Exception(u"the object-number registry is not available");
    numbers->init(paramsStorageURL(), openMode_ == 1 || openMode_ == 2);
    replaced(objectNumbers_, numbers);
}

void FileInfoBase::resetConfiguration() {
    if (auto storage = held(configStorage_)) storage->reload();
    if (auto numbers = held(objectNumbers_)) numbers->load();
}

void FileInfoBase::unmountConfiguration() {
    if (!configStorageURL_.empty()) unmount_database_storage(configStorageURL_);
    if (!configSaveStorageURL_.empty()) unmount_database_storage(configSaveStorageURL_);
    configStorageURL_ = core::URL();
    configSaveStorageURL_ = core::URL();
}

void FileInfoBase::closeConfiguration() {
    replaced(configStorage_);
    replaced(objectNumbers_);
    unmountConfiguration();
}

core::InterfacePtr<core::IUnknown> FileInfoBase::configurationMainPart(IConfigStorage& storage) {
    // The root holds the main part as one of its parts, not as a child.
    auto root = core::query_interface<IConfiguration>(storage.metadata().get());
    if (!root) return nullptr;
    return core::InterfacePtr<core::IUnknown>(root->findPart(CLSID_MDMainPart));
}

void FileInfoBase::checkConfigurationReadable(IConfigStorage& storage) {
    // A storage without the check has nothing more to say than what it reads.
    auto readable = core::query_interface<IConfigStorageReadable>(&storage);
    if (!readable) return;
    try {
        readable->checkReadable();
    } catch (const InfoBaseException&) {
        throw;
    } catch (const core::Exception& e) {
        throw InfoBaseException::fromException(16, e);
    }
}

core::wstring FileInfoBase::objectEntryOf(const core::wstring& table) {
    std::vector<StoredFileEntry> entries;
    storage_->listFiles(table, u"*", entries);
    for (const StoredFileEntry& entry : entries) {
        const size_t dot = entry.name.find(u'.');
        if (dot != core::wstring::npos && core::from_string(core::wstring_view(entry.name).substr(0, dot)))
            return entry.name;
    }
    return {};
}

core::wstring FileInfoBase::lostRolesSign(IConfigStorage& storage) {
    auto configuration = core::query_interface<IConfiguration>(storage.metadata().get());
    auto root = core::query_interface<IMDObject>(configuration.get());
    if (!configuration || !root) return {};
    if (root->childCount(CLSID_MDRole) > 0) return {};
    // A configuration stored as one: "versions" records entries and the tree stream of the root
    // read is stored. Otherwise the root was made new in place of what the rows held (none stored,
    // or the "metadata" row or its "root" stream gone while "versions" keeps no readable record of
    // the configuration).
    const bool stored =
        !storage.entryVersions().empty() && storage.streamExists(core::URL::parse(core::to_string(root->id()), false));
    if (stored) {
        // Deleting an object removes its entries with it: an entry ("<id>.<n>", a role's rights
        // among them) of an object that the configuration does not hold outlives a tree that was
        // lost and replaced. Roles taken out of a stored configuration that users still name grant
        // nothing, and are no such sign.
        std::vector<StoredFileEntry> entries;
        storage_->listFiles(config_storage, u"*", entries);
        for (const StoredFileEntry& entry : entries)
            if (const auto id = object_of_entry(entry.name); id && !configuration->objectWithId(*id))
                return core::format_message(message_entry_outlives_object, {core::to_string(root->id()), entry.name});
        return {};
    }
    // No configuration stored as one while the users name roles: the configuration's rows were
    // lost with its roles. It grants nothing; nothing of it names its id any more, so it is named
    // by its storage, "Config".
    const core::wstring named = core::wstring(u"\"") + config_storage + u"\"";
    core::InterfacePtr<IUserMngr> manager = held(userMngr_);
    if (!manager) manager = createUserMngr();
    const std::vector<InfoBaseUser> users = manager->readAll();
    if (std::any_of(users.begin(), users.end(), [](const InfoBaseUser& user) { return !user.roles.empty(); }))
        return core::format_message(message_roles_lost, {named});
    // An object's entry ("<id>.<n>", a role's rights among them) outlives the rows that held its
    // configuration: roles may have been lost with them, whether or not a user names one.
    if (const core::wstring entry = objectEntryOf(config_storage); !entry.empty())
        return core::format_message(message_entries_outlive_configuration, {named, entry});
    return {};
}

core::wstring FileInfoBase::lostRolesRefusal(IConfigStorage& storage) {
    if (lostRolesSign(storage).empty()) return {};
    // The session's configuration may be older than the one stored now (objects, roles or a
    // whole configuration saved since): the signs count only when the configuration stored now
    // shows them too.
    const CheckStorage now(storage_.get(), directoryURL_);
    if (!now.storage()) return core::load_message(message_no_config_storage);
    checkConfigurationReadable(*now.storage());
    // The configuration stored now holds roles that the session's, read without roles, does not
    // (it was repaired, or its roles saved, since the session read it): the session's role-less
    // configuration grants nothing until the session opens the infobase again and reads them.
    if (auto root = core::query_interface<IMDObject>(now.storage()->metadata().get());
        root && root->childCount(CLSID_MDRole) > 0)
        return core::format_message(message_session_configuration_outdated, {core::to_string(root->id())});
    return lostRolesSign(*now.storage());
}

bool FileInfoBase::hasRight(const core::GUID& objectId, const core::GUID& rightId) {
    const SessionUser session = loggedInUser();
    // The storage is held for the whole check: another thread may close the configuration.
    core::InterfacePtr<IConfigStorage> storage = held(configStorage_);
    if (!storage) return false;
    // A stored configuration that cannot be read grants nothing (only the built-in user of an
    // empty users list keeps Administration, which the list gives, not the configuration).
    if (!session.builtin || rightId != right_ids::administration) checkConfigurationReadable(*storage);
    // A configuration read without roles while signs remain that it had some grants nothing, as
    // user management is refused there.
    if (!session.builtin)
        if (const core::wstring refusal = lostRolesRefusal(*storage); !refusal.empty())
            throw InfoBaseException(16, refusal);
    core::GUID defaultRole{};
    if (session.builtin)
        if (auto main = core::query_interface<IConfigurationMainObject>(configurationMainPart(*storage).get()))
            defaultRole = *main->defaultRole();
    ConfigRightsCheck check(*storage);
    return user_has_right(session.user, session.builtin, objectId, rightId, check, defaultRole);
}

void FileInfoBase::checkAdministrator() {
    const SessionUser session = loggedInUser();
    if (session.builtin) return;
    // The Administration right comes from the configuration's roles, read whatever this session
    // opened: without an open configuration a storage is opened for the check alone. Where the
    // configuration has no roles nothing can grant it, and the password log-in alone admits the
    // infobase's users: otherwise the first user made would lock every user out of user management.
    std::optional<CheckStorage> alone;  // goes after the storage below
    core::InterfacePtr<IConfigStorage> storage = held(configStorage_);
    if (!storage) {
        alone.emplace(storage_.get(), directoryURL_);
        storage = alone->storage();
    }
    // Without a storage nothing can read the roles of a stored configuration: none is granted.
    if (!storage) throw InfoBaseException(16, core::load_message(message_no_config_storage));
    // "No roles" is only a configuration read as stored: one whose roles cannot be read grants
    // nothing, Administration included.
    checkConfigurationReadable(*storage);
    auto root = core::query_interface<IMDObject>(storage->metadata().get());
    if (!root || root->childCount(CLSID_MDRole) <= 0) {
        if (const core::wstring refusal = lostRolesRefusal(*storage); !refusal.empty())
            throw InfoBaseException(16, refusal);
        return;
    }
    ConfigRightsCheck check(*storage);
    if (!user_has_right(session.user, false, root->id(), right_ids::administration, check, core::GUID{}))
        throw InfoBaseException(16, core::load_message(message_not_enough_rights));
}

core::wstring FileInfoBase::userLanguageCode() {
    const SessionUser session = loggedInUser();
    core::InterfacePtr<IConfigStorage> storage = held(configStorage_);
    if (!storage) return {};
    core::GUID languageId = session.user.languageId;
    if (core::is_null(languageId))
        if (auto main = core::query_interface<IConfigurationMainObject>(configurationMainPart(*storage).get()))
            languageId = *main->defaultLanguage();
    if (core::is_null(languageId)) return {};
    auto root = core::query_interface<IMDObject>(storage->metadata().get());
    if (!root) return {};
    auto language = core::query_interface<ILanguageObject>(root->findChild(CLSID_MDLanguage, languageId));
    core::wstring code;
    return language ? language->languageCode(code) : code;
}

// ---- database component ----

void FileInfoBase::openDatabase(int32_t mode) {
    checkLoggedIn();
    const std::lock_guard<std::recursive_mutex> modes(modes_);
    if (exclusiveCount_ == 0) {
        try {
            setEngineLevel(mode != 0 ? lodrix::access_shared : lodrix::access_database_mode0);
        } catch (const lodrix::DatabaseException8& e) {
            if (e.code() == engine_code_level_refused) throw InfoBaseException::fromException(21, e);
            throw toInfoBaseException(e, dataFilePath());
        }
    }
    core::InterfacePtr<IDataBase> database = held(database_);
    if (!database) {
        auto setup = create_module_instance<IDataBaseSetup>(CLSID_DataBase);
        if (!setup) throw core::Exception(u"the database component is not available");
        setup->attach(storage_.get(), dateConverter_.get());
        setup->setLocale(infoBaseLocale().name().c_str());
        setup->setTransactionListener(lockTable_.get());
        database = setup.query<IDataBase>();
        replaced(database_, database);
    }
    if (auto setup = database.query<IDataBaseSetup>()) setup->setOpenMode(mode);
    databaseMode_ = mode;
    updateSession();
}

void FileInfoBase::closeDatabase() {
    const std::lock_guard<std::recursive_mutex> modes(modes_);
    if (core::InterfacePtr<IDataBase> database = replaced(database_)) {
        // The component keeps the engine connection by address: it must not outlive the infobase's.
        if (auto setup = database.query<IDataBaseSetup>()) setup->detach();
    }
    databaseMode_.reset();
    if (engine_) {
        if (exclusiveCount_ != 0) setEngineLevel(lodrix::access_exclusive);
        else if (sharedCount_ != 0) setEngineLevel(lodrix::access_shared);
        else setEngineLevel(lodrix::access_open);
    }
    updateSession();
}

// ---- object manager ----

void FileInfoBase::openObjectManager() {
    checkLoggedIn();
    auto registry = create_module_instance<IObjectClassRegistrySetup>(CLSID_ObjectClassRegistry);
    auto txCache = create_module_instance<IObjectCacheSetup>(CLSID_ObjectCache);
    auto sharedCache = create_module_instance<IObjectCacheSetup>(CLSID_ObjectCache);
    auto manager = create_module_instance<IObjectManagerSetup>(CLSID_ObjectManager);
    if (!registry || !txCache || !sharedCache || !manager)
        throw core::Exception(u"the object manager is not available");
    registry->init(this);
    txCache->init(cache_capacity, 0, 0);
    sharedCache->init(cache_capacity, shared_cache_max_age, 0);
    core::InterfacePtr<CodeLockObject> codeLocks(new CodeLockObject());
    codeLocks->init(static_cast<IInfoBaseWork*>(this), tempDatabase_.get());

    if (held(objectManager_)) closeObjectManager();
    replaced(objectManager_, manager.query<IObjectManager>());
    manager->init(this, registry.query<IObjectClassRegistry>().get(), nullptr, txCache.query<IObjectCache>().get(),
                  sharedCache.query<IObjectCache>().get(), revalidate_after, 0, codeLocks.get());
    if (auto database = held(database_)) {
        auto listener = manager.query<ITransactionListener>();
        if (auto setup = database.query<IDataBaseSetup>()) setup->setChangeTracker(listener.get());
    }
}

void FileInfoBase::closeObjectManager() {
    if (auto database = held(database_))
        if (auto setup = database.query<IDataBaseSetup>()) setup->setChangeTracker(nullptr);
    core::InterfacePtr<IObjectManager> manager = replaced(objectManager_);
    if (auto setup = manager.query<IObjectManagerSetup>()) setup->clear();
}

// ---- IInfoBaseWork ----

core::InterfacePtr<core::IUnknown> FileInfoBase::configurationRoot() {
    core::InterfacePtr<IConfigStorage> storage = held(configStorage_);
    return storage ? storage->metadata() : nullptr;
}
core::InterfacePtr<IDataBase> FileInfoBase::database() { return held(database_); }
core::InterfacePtr<IObjectNumbers> FileInfoBase::objectNumbers() { return held(objectNumbers_); }
core::InterfacePtr<IObjectManager> FileInfoBase::objectManager() { return held(objectManager_); }

// ---- maintenance ----

void FileInfoBase::maintain(int32_t what) {
    ExclusiveModeGuard exclusive(*this);
    try {
        const auto held = holdConnection();
        engine_->maintenance(what);
    } catch (const lodrix::DatabaseException8& e) {
        throw toInfoBaseException(e, dataFilePath());
    }
}

}  // namespace korvane
