// The configuration storage's metadata tree: the root loaded from the tree streams of the
// "metadata" container or made as a new configuration, the list of the tree's objects, the root
// class, and the rights check through the root.
#include <algorithm>
#include <set>
#include <vector>

#include "cfgstore/config_storage.h"
#include "globalctx/service_accessors.h"
#include "interfaces/md_service.h"
#include "interfaces/rights.h"
#include "interfaces/script_modules.h"
#include "module/module_instance.h"
#include "platform/core/exception.h"
#include "platform/core/guid_text.h"
#include "platform/core/locale.h"
#include "platform/core/messages.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane {

namespace {

// "The stored configuration %s cannot be read: its stream "%s" is missing. No right is granted
// until the configuration is saved again"
constexpr unsigned message_configuration_unreadable = 610;
// "The stored configuration %s cannot be read: its stream "%s" is damaged (%s). No right is
// granted until the configuration is saved again"
constexpr unsigned message_configuration_damaged = 612;
// "The stored configuration %s lists the object %s twice (in its stream "%s"). No right is granted
// until the configuration is saved again"
constexpr unsigned message_object_listed_twice = 750;
// "The stored configuration %s cannot be read: the "metadata" entry does not hold it. No right is
// granted until the configuration is saved again"
constexpr unsigned message_configuration_not_held = 613;
// "The stored configuration %s cannot be read: its role %s did not load. No right is granted until
// the configuration is saved again"
constexpr unsigned message_role_not_loaded = 614;
// "The stored configuration %s cannot be read: its object %s did not load. No right is granted
// until the configuration is saved again"
constexpr unsigned message_object_not_loaded = 617;

// The system locale's description up to its first blank.
core::wstring system_language_name() {
    const core::wstring& description = core::Locale::system().description();
    return description.substr(0, description.find(u' '));
}

}  // namespace

bool is_stored_separately(IMDObject* object) {
    IMDClass* mdClass = object->getClass();
    return mdClass != nullptr && mdClass->hasCategory(md_category::stored_separately);
}

void ConfigStorage::setRootClass(const core::GUID& classId, int32_t argument) {
    const std::lock_guard<core::RankedMutex> hold(access_);
    rootClass_ = classId;
    rootClassArgument_ = argument;
    if (root_) root_->setNextRoot(argument);
}

core::InterfacePtr<IConfiguration> ConfigStorage::createRoot() {
    auto root = create_module_instance<IConfiguration>(rootClass_);
    // Every later step needs the root: a class that cannot be made is an error, never a null root.
    if (!root) throw core::Exception(u"the configuration class " + core::to_string(rootClass_) + u" cannot be created");
    return root;
}

core::InterfacePtr<IConfiguration> ConfigStorage::metadata() {
    const std::lock_guard<core::RankedMutex> hold(access_);
    if (root_) return root_;
    auto root = createRoot();
    if (core::is_null(configurationId_)) readRootStream();
    unreadable_.clear();
    bool loaded = false;
    if (!core::is_null(configurationId_)) {
        const core::wstring name = core::to_string(configurationId_);
        loaded = loadTreeFrom(name, nullptr, 0, md_object_of(root.get()));
        // A stored configuration that cannot be read is not the same as none: its roles are lost,
        // and the new configuration that stands in for it must not pass for one without roles.
        if (!loaded) noteUnreadable(name);
    }
    if (loaded) {
        root->setNextRoot(rootClassArgument_);
    } else {
        root = createRoot();
        createNewConfiguration(root.get());
        configurationId_ = root->id();
    }
    root->setContentStorage(this);
    root_ = root;
    objectList_ = walkTree(nullptr, false);
    // The root, roles and objects with rights that "versions" records must all be here: a tree that
    // lost any (the "metadata" entry or its "root" stream gone or damaged, a class unknown, an id
    // changed by a damaged byte) grants nothing.
    if (unreadable_.empty()) unreadable_ = missingRights();
    return root_;
}

StoredRights ConfigStorage::rootRights() {
    StoredRights rights;
    if (!root_) return rights;
    rights.present = true;
    rights.configuration = configurationId_;
    for (int32_t i = 0, count = root_->childCount(CLSID_MDRole); i < count; ++i)
        if (core::InterfacePtr<IMDObject> role{root_->child(CLSID_MDRole, i)}) rights.roles.push_back(role->id());
    IMDObject* rootObject = md_object_of(root_.get());
    std::vector<IMDObject*> pending{rootObject};
    while (!pending.empty()) {
        IMDObject* object = pending.back();
        pending.pop_back();
        IMDClass* mdClass = object->getClass();
        if (mdClass == nullptr) continue;
        if (object != rootObject && mdClass->hasCategory(md_category::rights_object))
            rights.objects.push_back(object->id());
        for (int32_t i = mdClass->childClassCount(); i-- > 0;) {
            const core::GUID childClass = mdClass->childClassGuid(i);
            for (int32_t j = object->childCount(childClass); j-- > 0;)
                if (core::InterfacePtr<IMDObject> child{object->child(childClass, j)}) pending.push_back(child.get());
        }
    }
    std::sort(rights.objects.begin(), rights.objects.end(), core::bytes_less);
    return rights;
}

core::wstring ConfigStorage::missingRights() {
    if (!storedRights_.present || !root_) return {};
    const core::wstring configuration = core::to_string(storedRights_.configuration);
    if (configurationId_ != storedRights_.configuration || root_->id() != storedRights_.configuration)
        return core::format_message(message_configuration_not_held, {configuration});
    for (const core::GUID& role : storedRights_.roles)
        if (!root_->findChild(CLSID_MDRole, role))
            return core::format_message(message_role_not_loaded, {configuration, core::to_string(role)});
    for (const core::GUID& id : storedRights_.objects)
        if (!root_->objectWithId(id))
            return core::format_message(message_object_not_loaded, {configuration, core::to_string(id)});
    return {};
}

bool ConfigStorage::loadTreeFrom(const core::wstring& name, IMDObject* parent, int32_t index, IMDObject* object) {
    auto persist = core::query_interface<IMDTreePersist>(object);
    if (!persist) return false;
    auto content = readStream(name);
    if (!content) return false;
    MDStoredChildren children;
    try {
        auto storage = core::open_in_persistence_storage(content.get());
        persist->loadTree(storage.get(), children);
        core::close_persistence_storage(storage.get());
    } catch (const core::Exception& e) {
        // The error passes on as it is; the rights checks name the stream it came from.
        if (damaged_.empty())
            damaged_ = core::format_message(message_configuration_damaged,
                                            {core::to_string(configurationId_), name, e.text()});
        throw;
    }
    // One object per id: a stored configuration that lists an id twice (or an object whose id
    // another one holds) keeps the object it met first; the later one is not attached, and no right
    // is granted until the configuration is saved again.
    IConfiguration* root =
        parent != nullptr ? get_metadata_root(parent) : core::query_interface<IConfiguration>(object).get();
    if (const core::GUID twice = first_repeated_id(object, root, parent == nullptr); !core::is_null(twice)) {
        if (unreadable_.empty()) unreadable_ = listedTwice(configurationId_, twice, name);
        return false;
    }
    if (parent != nullptr) parent->insertChild(index, object);
    else object->attach();
    IMDService* service = current_metadata_registry();
    for (const auto& [classId, ids] : children) {
        IMDClass* childClass = service != nullptr ? service->findClass(classId) : nullptr;
        if (childClass == nullptr) continue;
        int32_t position = 0;
        for (const core::GUID& id : ids) {
            auto child = childClass->newObject();
            if (!child) continue;
            // A child whose stream is missing stays out of the tree, and no right is granted by
            // what is left.
            if (loadTreeFrom(core::to_string(id), object, position, child.get())) ++position;
            else noteUnreadable(core::to_string(id));
        }
    }
    return true;
}

void ConfigStorage::createNewConfiguration(IConfiguration* root) {
    root->setNextRoot(rootClassArgument_);
    root->initNew();
    root->attach();
    IMDObject* mainPart = root->findPart(CLSID_MDMainPart);
    auto main = core::query_interface<IConfigurationMainObject>(mainPart);
    if (!main) return;
    IMDService* service = current_metadata_registry();
    IMDClass* languageClass = service != nullptr ? service->findClass(CLSID_MDLanguage) : nullptr;
    if (languageClass == nullptr) return;
    auto language = languageClass->newObject();
    if (!language) return;
    mainPart->addChild(language.get());
    const core::wstring name = system_language_name();
    const core::wstring code = load_message(509);
    language->setName(name);
    language->setSynonym(core::to_utf8(code), name);
    if (auto languageObject = core::query_interface<ILanguageObject>(language.get()))
        languageObject->setLanguageCode(code);
    main->setDefaultLanguage(language->id());
}

std::vector<ConfigStorage::ListedObject> ConfigStorage::walkTree(ChangedObjects* changed, bool modifiedOnly) {
    std::vector<ListedObject> list;
    if (!root_) return list;
    IMDService* service = current_metadata_registry();
    auto visit = [&](auto&& self, IMDObject* object) -> void {
        IMDClass* mdClass = object->getClass();
        const core::GUID classId = mdClass != nullptr ? mdClass->classGuid() : core::GUID{};
        list.push_back({object->id(), service != nullptr && service->hasContent(classId)});
        if (changed != nullptr && (!modifiedOnly || object->isModified())) {
            (*changed)[object->id()] = core::InterfacePtr<IMDObject>(object);
            for (IMDObject* up = object; up != nullptr; up = md_parent_of(up))
                if (is_stored_separately(up)) {
                    if (up != object) (*changed)[up->id()] = core::InterfacePtr<IMDObject>(up);
                    break;
                }
        }
        if (mdClass == nullptr) return;
        const int32_t classCount = mdClass->childClassCount();
        for (int32_t i = 0; i < classCount; ++i) {
            const core::GUID childClass = mdClass->childClassGuid(i);
            const int32_t count = object->childCount(childClass);
            for (int32_t j = 0; j < count; ++j)
                if (core::InterfacePtr<IMDObject> child{object->child(childClass, j)}) self(self, child.get());
        }
    };
    visit(visit, md_object_of(root_.get()));
    std::sort(list.begin(), list.end(),
              [](const ListedObject& a, const ListedObject& b) { return core::bytes_less(a.id, b.id); });
    return list;
}

core::wstring ConfigStorage::listedTwice(const core::GUID& configuration, const core::GUID& id,
                                         const core::wstring& stream) {
    return core::format_message(message_object_listed_twice,
                                {core::to_string(configuration), core::to_string(id), stream});
}

void ConfigStorage::noteUnreadable(const core::wstring& stream) {
    if (!unreadable_.empty()) return;
    unreadable_ = core::format_message(message_configuration_unreadable, {core::to_string(configurationId_), stream});
}

void ConfigStorage::checkReadable() {
    const std::lock_guard<core::RankedMutex> hold(access_);
    try {
        damaged_.clear();
        metadata();
    } catch (const core::Exception&) {
        if (damaged_.empty()) throw;
        throw core::Exception(damaged_);
    }
    if (!unreadable_.empty()) throw core::Exception(unreadable_);
}

void ConfigStorage::dropRoot() {
    unreadable_.clear();
    if (!root_) return;
    // The module registry keeps module references per configuration root: they go with the root,
    // so a later configuration never finds a module of this one. A process that never made the
    // registry has nothing to forget (the registry is not made for that).
    core::SCOM_Process* process = core::current_process();
    if (process != nullptr && process->hasServiceInstance(IModuleRegistry::iid))
        if (auto registry = core::current_service<IModuleRegistry>())
            registry->forgetConfiguration(core::query_interface<IMDObject>(root_.get()).get());
    root_->setContentStorage(nullptr);
    root_ = nullptr;
}

void ConfigStorage::releaseMetadata() {
    const std::lock_guard<core::RankedMutex> hold(access_);
    dropRoot();
}

bool ConfigStorage::checkRight(const core::GUID& objectId, const core::GUID& rightId,
                               const std::vector<core::GUID>& roles) {
    // The catalogue, the role tables and their maps are made and filled as checks ask for them:
    // one check at a time.
    const std::lock_guard<core::RankedMutex> hold(access_);
    checkReadable();
    IRightsCheck* rights = root_ ? root_->rightsTableView() : nullptr;
    if (rights == nullptr) return false;
    // The catalogue leaves the objects it has no node for unrestricted: an object of the tree whose
    // class has rights is never one of them, so without its node it is closed.
    if (IRightsCatalogue* catalogue = root_->rightsTable(); catalogue != nullptr && !catalogue->node(objectId))
        if (auto object = root_->objectWithId(objectId))
            if (IMDClass* objectClass = object->getClass();
                objectClass != nullptr && objectClass->hasCategory(md_category::rights_object))
                return false;
    return rights->isAllowed(objectId, rightId, roles);
}

}  // namespace korvane
