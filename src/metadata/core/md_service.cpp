// The metadata service. Records are shared by counting: an entry holds one reference and the first
// registration of an id stays; a later descriptor of a class is still indexed under its categories
// (the category index holds a reference to it). Classes are listed in registration order, so that
// callers see the same order in every process.
#include "metadata/core/md_service.h"

#include <mutex>

#include "globalctx/shared_routines.h"
#include "metadata/core/configuration_class.h"
#include "metadata/core/enum_values.h"
#include "platform/core/scom_process.h"

namespace korvane {

MDService::MDService() {
    properties_.reserve(100);
    enums_.reserve(100);
    classes_.reserve(100);
    byCategory_.reserve(100);
    contentClasses_.reserve(100);
}

MDService::~MDService() {
    contentClasses_.clear();
    byCategory_.clear();
    classes_.clear();
    // The enumeration types this service registered go with it: their factories are code of the
    // module, which the process must not call once the module is gone.
    if (core::SCOM_Process* process = core::current_process())
        for (const core::GUID& id : registeredTypes_) process->revokeType(id);
    for (auto& [id, info] : enums_) info->release();
    enums_.clear();
    for (auto& [id, info] : properties_) info->release();
    properties_.clear();
}

void MDService::registerProperty(MDPropertyInfo* info) {
    std::lock_guard guard(lock_);
    if (info == nullptr) return;
    if (properties_.emplace(info->id, info).second) info->addRef();
}

const MDPropertyInfo* MDService::findProperty(const core::GUID& propertyId) {
    std::lock_guard guard(lock_);
    auto found = properties_.find(propertyId);
    return found == properties_.end() ? nullptr : found->second;
}

void MDService::registerEnum(MDEnumInfo* info) {
    std::lock_guard guard(lock_);
    if (info == nullptr) return;
    if (enums_.emplace(info->typeId, info).second) info->addRef();
    // The type is registered on every call; the process keeps the first factory of an id.
    if (core::SCOM_Process* process = core::current_process()) {
        core::InterfacePtr<core::IClassFactory> factory(new EnumTypeFactory(info->typeId));
        if (process->registerType(info->typeId, factory.get(), true) == core::S_OK)
            registeredTypes_.push_back(info->typeId);
    }
}

MDEnumInfo* MDService::findEnum(const core::GUID& typeId) {
    std::lock_guard guard(lock_);
    auto found = enums_.find(typeId);
    return found == enums_.end() ? nullptr : found->second;
}

void MDService::registerClass(IMDClass* descriptor) {
    std::lock_guard guard(lock_);
    if (descriptor == nullptr) return;
    const core::GUID classId = descriptor->classGuid();
    // The first descriptor of a class stays for findClass; every descriptor registered is indexed
    // under its categories, so a second registration of a class lists it again.
    if (classes_.emplace(classId, core::InterfacePtr<IMDClass>(descriptor)).second) classOrder_.push_back(classId);
    std::vector<core::GUID> categories;
    descriptor->categories(categories);
    for (const core::GUID& category : categories)
        byCategory_[category].push_back(core::InterfacePtr<IMDClass>(descriptor));
    if (classId == CLSID_MDConfiguration) {
        contentClasses_.insert(classId);
        return;
    }
    for (int32_t i = 0; i < descriptor->propertyCount(); ++i) {
        auto found = properties_.find(descriptor->propertyId(i));
        if (found != properties_.end() && found->second->type.getTypeID() == MDContentTypeId)
            contentClasses_.insert(classId);
    }
}

IMDClass* MDService::findClass(const core::GUID& classId) {
    std::lock_guard guard(lock_);
    auto found = classes_.find(classId);
    return found == classes_.end() ? nullptr : found->second.get();
}

void MDService::classes(std::vector<IMDClass*>& out) {
    std::lock_guard guard(lock_);
    for (const core::GUID& id : classOrder_) out.push_back(classes_[id].get());
}

void MDService::enumIds(std::vector<core::GUID>& out) {
    // Without the lock: meant for use after start-up, when the tables no longer change.
    out.clear();
    for (const auto& [id, info] : enums_) out.push_back(id);
}

void MDService::createObject(core::InterfacePtr<IMDObject>& out, const core::GUID& classId) {
    std::lock_guard guard(lock_);
    IMDClass* descriptor = findClass(classId);
    out = descriptor != nullptr ? descriptor->newObject() : nullptr;
}

void MDService::addConfigurationPart(const core::GUID& classId, uint32_t order) {
    std::lock_guard guard(lock_);
    auto* root = dynamic_cast<ConfigurationClass*>(findClass(CLSID_MDConfiguration));
    if (root != nullptr) root->addPart(classId, order);
}

void MDService::classesOfCategory(const core::GUID& category, std::vector<IMDClass*>& out) {
    std::lock_guard guard(lock_);
    out.clear();
    if (core::is_null(category)) return;
    auto found = byCategory_.find(category);
    if (found == byCategory_.end()) return;
    for (const auto& descriptor : found->second) out.push_back(descriptor.get());
}

bool MDService::hasContent(const core::GUID& classId) {
    std::lock_guard guard(lock_);
    return contentClasses_.count(classId) != 0;
}

}  // namespace korvane
