// The module registry: references keyed by {object id, property id, configuration root}; module
// texts read from the property's content item (a picture item is the prepared image, a text item
// the source text).
#include "globalctx/module_registry.h"

#include <cstring>
#include <vector>

#include "globalctx/module_ref.h"
#include "globalctx/service_accessors.h"
#include "interfaces/config_storage.h"
#include "interfaces/item_storage.h"
#include "module/class_registrar.h"
#include "platform/core/term_string.h"
#include "platform/host/script_engine.h"

namespace korvane {

namespace {

constexpr core::TermPair application_module_names{u"ApplicationModule", u"МодульПриложения"};
constexpr core::TermPair external_connection_module_names{u"ExternalConnectionModule", u"МодульВнешнегоСоединения"};

core::wstring term(const core::TermPair& names, int32_t language) {
    const char16_t* text = core::term_string(names, language);
    return text != nullptr ? core::wstring(text) : core::wstring();
}

}  // namespace

bool ModuleRegistry::Key::operator<(const Key& other) const {
    if (int result = std::memcmp(&objectId, &other.objectId, sizeof objectId)) return result < 0;
    if (int result = std::memcmp(&propertyId, &other.propertyId, sizeof propertyId)) return result < 0;
    return root.get() < other.root.get();
}

ModuleRegistry::~ModuleRegistry() {
    // The entries go after the lock, as at a forget: a root whose last reference they hold ends
    // with its rights catalogue, whose lock comes before the registry's.
    decltype(modules_) entries;
    {
        const std::lock_guard lock(mutex_);
        entries.swap(modules_);
    }
}

IModuleRef* ModuleRegistry::getModuleRef(IMDObject* object, const core::GUID* propertyId, const core::GUID* contentId) {
    // The registry keeps the reference until its configuration is forgotten or let go: the caller
    // holds none of its own.
    return entryRef(object, propertyId, contentId).get();
}

core::InterfacePtr<IModuleRef> ModuleRegistry::holdModuleRef(IMDObject* object, const core::GUID* propertyId,
                                                             const core::GUID* contentId) {
    return entryRef(object, propertyId, contentId);
}

core::InterfacePtr<IModuleRef> ModuleRegistry::entryRef(IMDObject* object, const core::GUID* propertyId,
                                                        const core::GUID* contentId) {
    if (object == nullptr || propertyId == nullptr) return nullptr;
    // The metadata and the storage are asked outside the registry's lock: the storage calls the
    // registry (forgetConfiguration) under its own lock, so the registry never waits for it.
    core::InterfacePtr<IConfiguration> root(get_metadata_root(object));
    Key key{object->id(), *propertyId, core::InterfacePtr<IMDObject>(md_object_of(root.get()))};
    {
        const std::lock_guard lock(mutex_);
        auto found = modules_.find(key);
        if (found != modules_.end()) return found->second;
    }
    core::URL url;
    if (IConfigStorage* storage = root ? root->contentStorage() : nullptr) url = storage->baseUrl();
    auto module = core::make_object<ModuleRef, IModuleRef>();
    auto init = core::query_interface<IModuleRefInit>(module.get());
    init->init(url, key.objectId, key.propertyId, contentId != nullptr ? *contentId : core::GUID{});
    // A root asked for just after its configuration was forgotten gets an entry that no forget
    // will ever remove: the entries of roots that only the registry holds go at the next new entry
    // (and at every forget), after the lock.
    std::vector<core::InterfacePtr<IModuleRef>> released;
    std::vector<core::InterfacePtr<IMDObject>> roots;
    const std::lock_guard lock(mutex_);
    takeOrphans(released, roots);
    // Another thread may have made the reference meanwhile: the first one made stays.
    return modules_.try_emplace(std::move(key), std::move(module)).first->second;
}

void ModuleRegistry::takeOrphans(std::vector<core::InterfacePtr<IModuleRef>>& released,
                                 std::vector<core::InterfacePtr<IMDObject>>& roots) {
    std::map<IMDObject*, uint32_t> keys;
    for (const auto& [key, ref] : modules_)
        if (key.root) ++keys[key.root.get()];
    for (auto it = modules_.begin(); it != modules_.end();) {
        IMDObject* root = it->first.root.get();
        bool orphan = false;
        if (root != nullptr) {
            // The count with a reference of this check: the keys' ones and this one alone mean that
            // no one else can reach the root (its objects see no owner once it goes).
            const uint32_t count = root->addRef();
            root->release();
            orphan = count == keys[root] + 1;
        }
        if (!orphan) {
            ++it;
            continue;
        }
        released.push_back(std::move(it->second));
        roots.push_back(it->first.root);
        it = modules_.erase(it);
    }
}

core::wstring& ModuleRegistry::getModuleName(core::wstring& out, IMDObject* object, const core::GUID* propertyId,
                                             int32_t language) {
    // No entry of the registry is read: its lock is not taken (the navigator may read the
    // configuration storage).
    out.clear();
    if (propertyId != nullptr && *propertyId == client_application_module_property)
        return out = term(application_module_names, language);
    if (propertyId != nullptr && *propertyId == external_connection_module_property)
        return out = term(external_connection_module_names, language);
    if (object != nullptr) {
        if (auto navigator = get_metadata_service()) navigator->fullName(out, object, language, true, "", false, true);
    }
    if (!out.empty() || propertyId == nullptr) return out;
    IMDService* service = current_metadata_registry();
    const MDPropertyInfo* info = service != nullptr ? service->findProperty(*propertyId) : nullptr;
    if (info != nullptr && (language == 0 || language == 1)) out = info->names[language];
    return out;
}

host::ModuleInfo& ModuleRegistry::getModuleInfo(host::ModuleInfo& out, IModuleRef* module, const core::wstring& name) {
    out = host::ModuleInfo{};
    out.name = name;
    fill(out, module);
    return out;
}

void ModuleRegistry::fill(host::ModuleInfo& out, IModuleRef* module) {
    if (module == nullptr) return;
    // The entry's root is found under the registry's lock and held by a reference; the module's
    // content is read outside it (the storage's lock comes first in the lock order).
    core::InterfacePtr<IMDObject> root;
    core::InterfacePtr<IModuleRef> kept;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [entryKey, ref] : modules_)
            if (ref.get() == module) {
                root = entryKey.root;
                kept = ref;
            }
    }
    if (!root) return;
    const core::GUID objectId = module->getObjectId();
    IMDObject* object = find_metadata_object(root.get(), &objectId);
    if (object == nullptr) return;
    core::Value value;
    object->getPropertyById(module->getPropertyId(), value);
    auto content = value.getObject<IMDContent>();
    if (!content) return;
    const core::InterfacePtr<core::IUnknown> moduleObject(static_cast<core::IUnknown*>(module));
    // The configuration may be read again or closed on another thread meanwhile: its root then
    // reads nothing (or its storage is gone), and the module is one the registry forgot, not an
    // empty one. The storage forgets the root before it lets its contents go.
    core::InterfacePtr<core::IUnknown> item;
    try {
        content->readObject(item, module->getContentId());
    } catch (const core::Exception&) {
        if (!knows(module)) return;
        throw;
    }
    if (!item) {
        // A root that lost its storage was let go by it: a module another thread asked for after
        // that is none of a configuration any more, not an empty one.
        auto configuration = core::query_interface<IConfiguration>(root.get());
        if (!knows(module) || (configuration && configuration->contentStorage() == nullptr)) return;
        out.module = moduleObject;  // the module exists and is empty
        return;
    }
    if (auto picture = core::query_interface<IItemPicture>(item.get())) {
        if (auto image = picture->getPicture()) {
            out.image = core::InterfacePtr<core::IUnknown>(image.get());
            out.module = moduleObject;
            return;
        }
    }
    if (auto text = core::query_interface<IItemText>(item.get())) {
        if (text->getText(out.text)) {
            out.module = moduleObject;
            return;
        }
        out.text.clear();
    }
}

void ModuleRegistry::forgetConfiguration(IMDObject* root) {
    // The entries leave the map under the lock and go after it: what their last release ends
    // never runs under the registry's lock. Every reference of the configuration is let go, also
    // one handed out bare; one handed out counted goes with its last holder.
    std::vector<core::InterfacePtr<IMDObject>> roots;
    std::vector<core::InterfacePtr<IModuleRef>> released;
    const std::lock_guard lock(mutex_);
    takeOrphans(released, roots);
    for (auto it = modules_.begin(); it != modules_.end();) {
        if (it->first.root.get() == root) {
            released.push_back(std::move(it->second));
            roots.push_back(it->first.root);
            it = modules_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ModuleRegistry::knows(IModuleRef* module) {
    const std::lock_guard lock(mutex_);
    for (const auto& [entryKey, ref] : modules_)
        if (ref.get() == module) return true;
    return false;
}

namespace {

// A process service reached by its interface id; made only as the inner part of the process.
const ClassRegistrar module_registry_record{core::make_class_record(CLSID_ModuleRegistry,
                                                                    &core::create_aggregate_only<ModuleRegistry>,
                                                                    core::class_kind_service, &IModuleRegistry::iid)};

}  // namespace

}  // namespace korvane
