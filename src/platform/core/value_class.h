// Value classes: the classes whose objects a stored value may name and a reader may create (the
// script value types, and the classes that carry the persistent-value category).
#pragma once

#include "platform/core/class_record.h"
#include "platform/core/generic_value.h"
#include "platform/core/guid.h"

namespace core {

class SCOM_Process;

// The category map of a persisting value class: CATID_PersistentValueClass alone.
const CategoryMapEntry* value_class_category_map();

// Whether `classId` is registered as a script value type (category IType) or as a persisting value
// class (CATID_PersistentValueClass).
bool is_value_class(SCOM_Process& process, const GUID& classId);

}  // namespace core
