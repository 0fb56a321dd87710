// The metadata model's process-wide service and its value factory, as far as the global context
// and the module registry use them. The metadata folder owns these interfaces and completes them;
// slot numbers in comments are those of the whole interfaces.
#pragma once

#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {

struct MDEnumInfo;  // globalctx/shared_routines.h

// A registered metadata property: its id and its names (English, Russian).
struct MDPropertyInfo {
    core::GUID id{};
    core::wstring names[2];
};

// The metadata service: one instance per process, found by this interface id as its category
// (current_metadata_registry).
class IMDService : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{5BB3A551-35F7-11D4-940F-008048DA11F9}");
    // slot 4: the registered record of the property, or null; no reference.
    virtual const MDPropertyInfo* findProperty(const core::GUID& propertyId) = 0;
    // slot 6: the registered enumeration whose values have that type id, or null; no reference.
    virtual MDEnumInfo* findEnum(const core::GUID& typeId) = 0;
    // slot 10: clears `out`, then appends the value type id of every registered enumeration.
    virtual void enumIds(std::vector<core::GUID>& out) = 0;
};

// The value factory of metadata types (a new instance per use; create_value_by_type_id).
inline constexpr core::GUID CLSID_EnumValueFactory =
    core::make_guid("{53B9A9B6-B796-46E7-B28C-B2562014E7CA}");
class IEnumValueFactory : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{1F386730-9D91-4F9C-8AFA-FA4DA6A23B00}");
    // slot 3: a new value of the type built from `data` (a metadata enumeration reads a 32-bit
    // ordinal there); Undefined when the process knows no type of that id. Returns `out`.
    virtual core::Value& create(core::Value& out, const core::GUID& typeId, const void* data) = 0;
};

}  // namespace korvane
