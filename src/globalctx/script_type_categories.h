// The type category record of script classes: the type object answers for the type id.
#pragma once

#include "platform/core/class_record.h"
#include "platform/core/itype.h"

namespace korvane {

inline const core::CategoryMapEntry* script_type_category_map() {
    static const core::CategoryMapEntry categories[] = {{core::category_implemented, &core::IType::iid}, {0, nullptr}};
    return categories;
}

}  // namespace korvane
