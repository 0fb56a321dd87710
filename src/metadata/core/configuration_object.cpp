// The configuration root: forwarding to the parts, the registry, type owners and rights, and the
// root's own blocks ({version 1, {id}, n, per part {class id, part block}}).
#include "metadata/core/configuration_object.h"

#include <functional>

#include "globalctx/service_accessors.h"
#include "interfaces/rights.h"
#include "metadata/core/configuration_class.h"
#include "platform/core/scom_process.h"
#include "platform/core/uuid.h"

namespace korvane {

ConfigurationObject::ConfigurationObject() {
    ownOwner_ = core::InterfacePtr<MDOwner>(new MDOwner(this));
    if (IMDService* service = current_metadata_registry())
        if (auto* rootClass = dynamic_cast<ConfigurationClass*>(service->findClass(CLSID_MDConfiguration))) {
            class_ = core::InterfacePtr<ConfigurationClass>(rootClass);
            contentStorage_ = nullptr;
        }
    registry_.reserve(100);
    typeOwners_.reserve(100);
}

ConfigurationObject::~ConfigurationObject() { ownOwner_->clear(); }

void ConfigurationObject::finalRelease() {
    if (rightsTable_) rightsTable_->detach();
    std::unordered_map<core::GUID, core::InterfacePtr<IMDObject>, core::GuidHash> entries;
    {
        const std::lock_guard<std::mutex> hold(registryLock_);
        entries.swap(registry_);
    }
    entries.clear();
    typeOwners_.clear();
    typeProviders_.clear();
    parts_.clear();
}

core::HRESULT ConfigurationObject::finalConstruct() {
    try {
        if (class_)
            for (int32_t i = 0; i < class_->partClassCount(); ++i) {
                core::InterfacePtr<IMDObject> part = class_->partClass(i)->newObject();
                if (!part) return core::E_FAIL;
                part->setOwner(ownOwner_.get());
                parts_.push_back(part);
            }
        if (core::SCOM_Process* process = core::current_process())
            rightsTable_ = process->createObject<IRightsCatalogue>(CLSID_RightsCatalogue);
        if (!rightsTable_) return core::S_OK;
        rightsTable_->attach(static_cast<IConfiguration*>(this));
        std::vector<core::GUID> path;
        if (class_) declareRights(class_.get(), core::GUID{}, path);
        for (const auto& part : parts_)
            if (auto provider = core::query_interface<IMDRightsProvider>(part->getClass()))
                provider->registerRights(rightsTable_.get(), core::GUID{});
        return core::S_OK;
    } catch (const std::bad_alloc&) {
        return core::E_OUTOFMEMORY;
    } catch (const core::Exception&) {
        return core::E_FAIL;
    }
}

void ConfigurationObject::declareRights(IMDClass* mdClass, const core::GUID& parent, std::vector<core::GUID>& path) {
    const core::GUID classId = mdClass->classGuid();
    for (const core::GUID& onPath : path)
        if (onPath == classId) return;  // a cycle of child classes
    path.push_back(classId);
    core::GUID below = parent;
    if (auto provider = core::query_interface<IMDRightsProvider>(mdClass)) {
        provider->registerRights(rightsTable_.get(), parent);
        below = classId;
    }
    IMDService* service = current_metadata_registry();
    for (int32_t i = 0; i < mdClass->childClassCount(); ++i)
        if (IMDClass* child = service != nullptr ? service->findClass(mdClass->childClassGuid(i)) : nullptr)
            declareRights(child, below, path);
    path.pop_back();
}

core::InterfacePtr<IMDObject> ConfigurationObject::createInstance() {
    core::InterfacePtr<IMDObject> result;
    core::create_instance<ConfigurationObject>(nullptr, IMDObject::iid, result.putVoid());
    return result;
}

core::HRESULT create_ConfigurationObject_component(core::IUnknown* outer, const core::GUID& riid, void** out) {
    if (outer == nullptr) return core::create_instance<ConfigurationObject>(nullptr, riid, out);
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    ConfigurationObject* object = nullptr;
    try {
        object = new ConfigurationObject();
    } catch (const std::bad_alloc&) {
        return core::E_OUTOFMEMORY;
    }
    // The object's own count holds it through construction; the last ownRelease destroys it on
    // every failure path.
    object->ownAddRef();
    object->setOuter(outer);
    core::HRESULT hr = object->finalConstruct();
    if (core::succeeded(hr)) hr = object->ownQueryInterface(riid, out);
    object->ownRelease();
    return core::failed(hr) ? hr : core::S_OK;
}

IMDClass* ConfigurationObject::getClass() { return class_.get(); }

// ---- parts ----

IMDObject* ConfigurationObject::part(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= parts_.size()) return nullptr;
    return parts_[static_cast<size_t>(index)].get();
}

IMDObject* ConfigurationObject::findPart(const core::GUID& classId) {
    for (const auto& part : parts_)
        if (part->getClass() != nullptr && part->getClass()->classGuid() == classId) return part.get();
    return nullptr;
}

IMDObject* ConfigurationObject::partOfProperty(const core::GUID& propertyId) {
    const int32_t position = class_ ? class_->propertyPosition(propertyId) : -1;
    const ConfigurationClass::PropertyEntry* entry = class_ ? class_->propertyEntry(position) : nullptr;
    return entry != nullptr ? part(entry->part) : nullptr;
}

IMDObject* ConfigurationObject::partOfChildClass(const core::GUID& classId) {
    for (const auto& part : parts_) {
        IMDClass* partClass = part->getClass();
        if (partClass == nullptr) continue;
        for (int32_t i = 0; i < partClass->childClassCount(); ++i)
            if (partClass->childClassGuid(i) == classId) return part.get();
    }
    return nullptr;
}

IMDObject* ConfigurationObject::mainPart() { return findPart(CLSID_MDMainPart); }

IConfigurationMainObject* ConfigurationObject::mainPartObject() {
    // The part keeps the interface alive; no reference of the caller's own.
    return core::query_interface<IConfigurationMainObject>(mainPart()).get();
}

// ---- new, attach, detach ----

void ConfigurationObject::initNew() {
    id_ = core::create_UUID();
    for (const auto& part : parts_) part->initNew();
}

void ConfigurationObject::attach() {
    if (rightsTable_) rightsTable_->addNode(id_, CLSID_MDConfiguration, CLSID_MDConfiguration);
    for (const auto& part : parts_) part->attach();
}

void ConfigurationObject::detach() {
    for (const auto& part : parts_) part->detach();
    if (rightsTable_) rightsTable_->removeNode(id_);
}

// ---- properties ----

void ConfigurationObject::getPropertyById(const core::GUID& propertyId, core::Value& out) {
    if (IMDObject* owner = partOfProperty(propertyId)) owner->getPropertyById(propertyId, out);
}

bool ConfigurationObject::setPropertyById(const core::GUID& propertyId, const core::Value& value) {
    IMDObject* owner = partOfProperty(propertyId);
    return owner != nullptr && owner->setPropertyById(propertyId, value);
}

bool ConfigurationObject::checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,
                                            bool allowFix) {
    IMDObject* owner = partOfProperty(propertyId);
    return owner != nullptr && owner->checkPropertyById(propertyId, value, message, allowFix);
}

void ConfigurationObject::getProperty(int32_t ordinal, core::Value& out) {
    const ConfigurationClass::PropertyEntry* entry = class_ ? class_->propertyEntry(ordinal) : nullptr;
    if (entry != nullptr) part(entry->part)->getProperty(entry->ordinal, out);
}

bool ConfigurationObject::setProperty(int32_t ordinal, const core::Value& value) {
    const ConfigurationClass::PropertyEntry* entry = class_ ? class_->propertyEntry(ordinal) : nullptr;
    return entry != nullptr && part(entry->part)->setProperty(entry->ordinal, value);
}

bool ConfigurationObject::checkProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) {
    const ConfigurationClass::PropertyEntry* entry = class_ ? class_->propertyEntry(ordinal) : nullptr;
    return entry != nullptr && part(entry->part)->checkProperty(entry->ordinal, value, message, allowFix);
}

// ---- children ----

int32_t ConfigurationObject::childCount(const core::GUID& classId) {
    IMDObject* owner = partOfChildClass(classId);
    return owner != nullptr ? owner->childCount(classId) : 0;
}

IMDObject* ConfigurationObject::findChild(const core::GUID& classId, const core::GUID& id) {
    IMDObject* owner = partOfChildClass(classId);
    return owner != nullptr ? owner->findChild(classId, id) : nullptr;
}

IMDObject* ConfigurationObject::child(const core::GUID& classId, int32_t position) {
    IMDObject* owner = partOfChildClass(classId);
    return owner != nullptr ? owner->child(classId, position) : nullptr;
}

void ConfigurationObject::addChild(IMDObject* child) {
    if (IMDObject* owner = partOfChildClass(md_class_id_of(child))) owner->addChild(child);
}

void ConfigurationObject::moveChild(const core::GUID& classId, int32_t from, int32_t to) {
    if (IMDObject* owner = partOfChildClass(classId)) owner->moveChild(classId, from, to);
}

void ConfigurationObject::removeChildById(const core::GUID& classId, const core::GUID& id) {
    if (IMDObject* owner = partOfChildClass(classId)) owner->removeChildById(classId, id);
}

void ConfigurationObject::removeChild(const core::GUID& classId, int32_t position) {
    if (IMDObject* owner = partOfChildClass(classId)) owner->removeChild(classId, position);
}

void ConfigurationObject::extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) {
    IMDObject* owner = partOfChildClass(classId);
    if (owner != nullptr) owner->extractChild(out, classId, id);
    else out = nullptr;
}

void ConfigurationObject::insertChild(int32_t position, IMDObject* child) {
    if (IMDObject* owner = partOfChildClass(md_class_id_of(child))) owner->insertChild(position, child);
}

bool ConfigurationObject::isModified() {
    for (const auto& part : parts_)
        if (part->isModified()) return true;
    return false;
}

void ConfigurationObject::setModified(bool modified) {
    for (const auto& part : parts_) part->setModified(modified);
}

// ---- the main part's texts ----

core::wstring ConfigurationObject::name() {
    IMDObject* main = mainPart();
    return main != nullptr ? main->name() : core::wstring();
}

void ConfigurationObject::synonym(core::wstring& out, std::string_view languageCode) {
    out.clear();
    if (IMDObject* main = mainPart()) main->synonym(out, languageCode);
}

core::ILocalString* ConfigurationObject::synonymObject() {
    IMDObject* main = mainPart();
    return main != nullptr ? main->synonymObject() : nullptr;
}

core::wstring ConfigurationObject::comment() {
    IMDObject* main = mainPart();
    return main != nullptr ? main->comment() : core::wstring();
}

void ConfigurationObject::presentation(core::wstring& out, std::string_view languageCode) {
    out.clear();
    if (IMDObject* main = mainPart()) main->presentation(out, languageCode);
}

void ConfigurationObject::setName(const core::wstring& name) {
    if (IMDObject* main = mainPart()) main->setName(name);
}

void ConfigurationObject::setSynonym(std::string_view languageCode, const core::wstring& text) {
    if (IMDObject* main = mainPart()) main->setSynonym(languageCode, text);
}

void ConfigurationObject::setSynonymObject(core::ILocalString* synonym) {
    if (IMDObject* main = mainPart()) main->setSynonymObject(synonym);
}

void ConfigurationObject::setComment(const core::wstring& comment) {
    if (IMDObject* main = mainPart()) main->setComment(comment);
}

// ---- registry and type owners ----

void ConfigurationObject::registerObject(IMDObject* object) {
    if (object == nullptr) return;
    const core::GUID id = object->id();
    core::InterfacePtr<IMDObject> entry(object);
    const std::lock_guard<std::mutex> hold(registryLock_);
    registry_.emplace(id, std::move(entry));
}

void ConfigurationObject::unregisterObject(IMDObject* object) {
    if (object == nullptr) return;
    const core::GUID id = object->id();
    core::InterfacePtr<IMDObject> released;  // let go after the lock
    const std::lock_guard<std::mutex> hold(registryLock_);
    // Only the object's own entry: another object of the id keeps its.
    auto found = registry_.find(id);
    if (found != registry_.end() && found->second.get() == object) {
        released = std::move(found->second);
        registry_.erase(found);
    }
}

core::InterfacePtr<IMDObject> ConfigurationObject::objectOfId(const core::GUID& id) {
    if (id == id_) return core::InterfacePtr<IMDObject>(static_cast<IMDObject*>(this));
    const std::lock_guard<std::mutex> hold(registryLock_);
    auto found = registry_.find(id);
    return found == registry_.end() ? nullptr : found->second;
}

void ConfigurationObject::registerTypeOwner(IMDTypeProvider* provider) {
    if (provider == nullptr) return;
    typeProviders_.insert(provider);
    auto object = core::query_interface<IMDObject>(provider);
    std::vector<core::GUID> ids;
    provider->typeIds(ids);
    for (const core::GUID& id : ids) typeOwners_[id] = object;
}

void ConfigurationObject::unregisterTypeOwner(IMDTypeProvider* provider) {
    if (provider == nullptr) return;
    auto object = core::query_interface<IMDObject>(provider);
    std::vector<core::GUID> ids;
    provider->typeIds(ids);
    // Only the ids this provider still owns: a later provider of an id keeps it.
    for (const core::GUID& id : ids) {
        auto found = typeOwners_.find(id);
        if (found != typeOwners_.end() && found->second == object) typeOwners_.erase(found);
    }
    typeProviders_.erase(provider);
}

core::InterfacePtr<IMDObject> ConfigurationObject::ownerOf(const core::GUID& typeId) {
    auto found = typeOwners_.find(typeId);
    return found == typeOwners_.end() ? nullptr : found->second;
}

IRightsCheck* ConfigurationObject::rightsTableView() {
    // The table keeps its interface alive; no reference of the caller's own.
    return core::query_interface<IRightsCheck>(rightsTable_.get()).get();
}

int32_t ConfigurationObject::builtInLanguageVariant() {
    IConfigurationMainObject* main = mainPartObject();
    return main != nullptr ? main->builtInLanguageVariant() : 1;
}

core::GUID ConfigurationObject::defaultStyleId() {
    IConfigurationMainObject* main = mainPartObject();
    return main != nullptr ? *main->defaultStyle() : core::GUID{};
}

core::GUID ConfigurationObject::defaultLanguageId() {
    IConfigurationMainObject* main = mainPartObject();
    return main != nullptr ? *main->defaultLanguage() : core::GUID{};
}

core::InterfacePtr<core::IUnknown> ConfigurationObject::styleOfId(const core::GUID& id) {
    return core::query_interface<core::IUnknown>(findChild(CLSID_MDStyle, id));
}

// ---- persistence ----

namespace {
// The root's block in both stored forms: version 1, its id, then each part's class id with what
// savePart writes for that part.
void save_root_block(core::ListOutStream& out, const core::GUID& id,
                     const std::vector<core::InterfacePtr<IMDObject>>& parts,
                     const std::function<void(IMDObject*)>& savePart) {
    out.putBeginOfList();
    out.put(1u);
    out.putBeginOfList();
    out.put(id);
    out.putEndOfList();
    out.put(static_cast<unsigned>(parts.size()));
    for (const auto& part : parts) {
        out.putBeginOfList();
        out.put(part->getClass()->classGuid());
        savePart(part.get());
        out.putEndOfList();
    }
    out.putEndOfList();
}
}  // namespace

void ConfigurationObject::save(core::IOutPersistenceStorage* storage) {
    save_root_block(storage->stream(), id_, parts_,
                    [&](IMDObject* part) { core::query_interface<core::ISerializableObject>(part)->save(storage); });
}

void ConfigurationObject::initNewPartsOtherThan(const std::set<IMDObject*>& loaded) {
    for (const auto& part : parts_)
        if (loaded.count(part.get()) == 0) part->initNew();
}

void ConfigurationObject::load(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    in.getBeginOfList();
    if (version == 0) number_ = static_cast<int32_t>(in.getLong());
    id_ = in.getGUID();
    in.getEndOfList();
    const unsigned count = in.getUnsigned();
    std::set<IMDObject*> loaded;
    for (unsigned i = 0; i < count; ++i) {
        in.getBeginOfList();
        IMDObject* part = findPart(in.getGUID());
        if (part != nullptr) {
            core::query_interface<core::ISerializableObject>(part)->load(storage);
            loaded.insert(part);
        }
        in.getEndOfList();
    }
    in.getEndOfList();
    initNewPartsOtherThan(loaded);
}

void ConfigurationObject::saveTree(core::IOutPersistenceStorage* storage) {
    save_root_block(storage->stream(), id_, parts_, [&](IMDObject* part) {
        if (!part->getClass()->hasCategory(md_category::stored_separately))
            core::query_interface<IMDTreePersist>(part)->saveTree(storage);
    });
}

void ConfigurationObject::loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getUnsigned();
    in.getBeginOfList();
    id_ = in.getGUID();
    in.getEndOfList();
    const unsigned count = in.getUnsigned();
    std::set<IMDObject*> loaded;
    for (unsigned i = 0; i < count; ++i) {
        in.getBeginOfList();
        IMDObject* part = findPart(in.getGUID());
        // A separately stored part has no block here.
        if (part != nullptr && in.peekItemKind() == core::ListItemKind::list) {
            core::query_interface<IMDTreePersist>(part)->loadTree(storage, out);
            if (!core::is_null(part->id())) loaded.insert(part);
        }
        in.getEndOfList();
    }
    in.getEndOfList();
    initNewPartsOtherThan(loaded);
}

}  // namespace korvane
