// Value classes: the classes whose objects a stored value may name and a reader may create (the
// script value types, and the classes that carry the value-class category).
#pragma once

#include "platform/core/class_record.h"
#include "platform/core/guid.h"

namespace core {

class SCOM_Process;

// The category a persisting value class lists in its class record (an id of this system).
inline constexpr GUID CATID_ValueClass = make_guid("{B7E4C2A9-5D13-4F8E-9C60-2A1F7D3E8B45}");

// The category map of a value class: CATID_ValueClass alone.
const CategoryMapEntry* value_class_category_map();

// Whether `classId` is registered as a script value type (category IType) or as a value class.
bool is_value_class(SCOM_Process& process, const GUID& classId);

}  // namespace core
