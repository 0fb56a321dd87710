// korvane::MDService: the process-wide registry of property records, metadata enumerations and
// class descriptors, with the classes by category and the classes that keep content outside their
// blocks. Every operation but enumIds runs under one recursive lock.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interfaces/md_service.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class MDService final : public core::Implements<IMDService> {
public:
    MDService();
    ~MDService() override;

    void registerProperty(MDPropertyInfo* info) override;
    const MDPropertyInfo* findProperty(const core::GUID& propertyId) override;
    void registerEnum(MDEnumInfo* info) override;
    MDEnumInfo* findEnum(const core::GUID& typeId) override;
    void registerClass(IMDClass* descriptor) override;
    IMDClass* findClass(const core::GUID& classId) override;
    void classes(std::vector<IMDClass*>& out) override;
    void enumIds(std::vector<core::GUID>& out) override;
    void createObject(core::InterfacePtr<IMDObject>& out, const core::GUID& classId) override;
    void addConfigurationPart(const core::GUID& classId, uint32_t order) override;
    void classesOfCategory(const core::GUID& category, std::vector<IMDClass*>& out) override;
    bool hasContent(const core::GUID& classId) override;

private:
    // Destroyed in the reverse order: the marked set, the category index, the classes, the
    // enumerations, the properties, then the lock.
    core::IMutexImpl lock_;
    std::unordered_map<core::GUID, MDPropertyInfo*, core::GuidHash> properties_;
    std::unordered_map<core::GUID, MDEnumInfo*, core::GuidHash> enums_;
    std::unordered_map<core::GUID, core::InterfacePtr<IMDClass>, core::GuidHash> classes_;
    std::vector<core::GUID> classOrder_;  // the classes in registration order
    // Each entry holds a reference to the class's registered descriptor (a later descriptor of a
    // registered class is not indexed).
    std::unordered_map<core::GUID, std::vector<core::InterfacePtr<IMDClass>>, core::GuidHash> byCategory_;
    std::unordered_set<core::GUID, core::GuidHash> contentClasses_;
    std::vector<core::GUID> registeredTypes_;  // the enumeration types this service registered
};

}  // namespace korvane
