// The metadata model's process-wide service with its property records, and the enumeration values
// of metadata enumerations with their value factory. Slot numbers in comments are those of the
// whole interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/core/term_string.h"
#include "platform/core/type.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

struct MDEnumInfo;  // globalctx/shared_routines.h
struct MDEnumValue;
class IMDClass;
class IMDObject;

// The type id of properties whose content is kept outside the object's block (MDContent).
inline constexpr core::GUID MDContentTypeId = core::make_guid("{BAED4E2F-21A9-4308-8E6F-5754B5B9B040}");

// A registered metadata property: shared by counting (the service's entry holds one reference).
struct MDPropertyInfo {
    std::atomic<int32_t> refCount{0};
    core::GUID id{};
    core::wstring names[2];      // English, Russian
    core::wstring presentation;  // the presentation message up to its first line feed
    core::wstring section;       // the text of the section message
    core::Type type;
    bool listValued = false;  // the property holds a list of values of its type
    bool flagB = false;
    core::wstring description;  // the presentation message after its first line feed
    bool flagC = false;
    core::wstring groupName;
    int32_t reserved[2] = {0, 1};

    MDPropertyInfo() = default;
    // The names from the term pair, the texts from the two messages (the process's message table).
    MDPropertyInfo(const core::GUID& id, const core::TermPair& names, unsigned presentationMessage,
                   unsigned sectionMessage, const core::Type& type, bool listValued, bool flagB,
                   const core::wstring& groupName, bool flagC);
    MDPropertyInfo(const MDPropertyInfo&) = delete;
    MDPropertyInfo& operator=(const MDPropertyInfo&) = delete;

    void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

// The metadata service: one instance per process, found by this interface id as its category
// (current_metadata_registry). Every operation runs under the service's one recursive lock.
inline constexpr core::GUID CLSID_MDService = core::make_guid("{5BB3A550-35F7-11D4-940F-008048DA11F9}");
class IMDService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5BB3A551-35F7-11D4-940F-008048DA11F9}");
    // slot 3: enters the record unless its id is registered (the first stays); null is ignored.
    virtual void registerProperty(MDPropertyInfo* info) = 0;
    // slot 4: the registered record of the property, or null; no reference.
    virtual const MDPropertyInfo* findProperty(const core::GUID& propertyId) = 0;
    // slot 5: enters the record unless its type id is registered, and makes the type known to the
    // process; null is ignored.
    virtual void registerEnum(MDEnumInfo* info) = 0;
    // slot 6: the registered enumeration whose values have that type id, or null; no reference.
    virtual MDEnumInfo* findEnum(const core::GUID& typeId) = 0;
    virtual void registerClass(IMDClass* descriptor) = 0;        // slot 7: null is ignored
    virtual IMDClass* findClass(const core::GUID& classId) = 0;  // slot 8: no reference
    virtual void classes(std::vector<IMDClass*>& out) = 0;       // slot 9: appends
    // slot 10: clears `out`, then appends the value type id of every registered enumeration.
    virtual void enumIds(std::vector<core::GUID>& out) = 0;
    // slot 11: `out` becomes a new object of the class; null when the class is not registered.
    virtual void createObject(core::InterfacePtr<IMDObject>& out, const core::GUID& classId) = 0;
    // slot 12: makes the class a part of the configuration root class, placed by its order.
    virtual void addConfigurationPart(const core::GUID& classId, uint32_t order) = 0;
    // slot 13: clears `out`, then appends the classes of the category (none for the null GUID).
    virtual void classesOfCategory(const core::GUID& category, std::vector<IMDClass*>& out) = 0;
    // slot 14: whether objects of the class keep content outside their blocks.
    virtual bool hasContent(const core::GUID& classId) = 0;
};

// A new object of the class through the service: createObject's out argument as the result (null
// when the class is not registered). A template so that IMDObject is complete where it is used.
template <class Service>
auto md_create_object(Service* service, const core::GUID& classId) {
    core::InterfacePtr<IMDObject> out;
    service->createObject(out, classId);
    return out;
}
template <class Service>
auto md_create_object(const core::InterfacePtr<Service>& service, const core::GUID& classId) {
    return md_create_object(service.get(), classId);
}

// A value of a metadata enumeration.
class IEnumValue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9CD510D8-ABFC-11D4-9434-004095E12FC7}");
    virtual const core::GUID* typeId() = 0;  // slot 3: the type object's id, valid while held
    virtual int32_t ordinal() = 0;           // slot 4
    virtual MDEnumValue* valueInfo() = 0;    // slot 5: the value record, or null; no reference
};

// The value factory of metadata types (a new instance per use; create_value_by_type_id).
inline constexpr core::GUID CLSID_EnumValueFactory = core::make_guid("{53B9A9B6-B796-46E7-B28C-B2562014E7CA}");
class IEnumValueFactory : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{1F386730-9D91-4F9C-8AFA-FA4DA6A23B00}");
    // slot 3: into `out`, a new value of the type with the 32-bit ordinal read through `ordinal` (a
    // metadata enumeration's value); Undefined when the process knows no type of that id.
    virtual void create(core::Value& out, const core::GUID& typeId, const int32_t* ordinal) = 0;
};

}  // namespace korvane
