// Value classes: the persistent-value category beside the script value types.
#include "platform/core/value_class.h"

#include <algorithm>

#include "platform/core/itype.h"
#include "platform/core/scom_process.h"

namespace core {

// Supplies the category list for persisting value classes and tests whether a class id is
// registered in that category or in the script value types' one.
const CategoryMapEntry* value_class_category_map() {
    // Static, so the returned pointer stays valid; the entry with a null category ends the list.
    static const CategoryMapEntry entries[] = {{category_implemented, &CATID_PersistentValueClass}, {0, nullptr}};
    return entries;
}

bool is_value_class(SCOM_Process& process, const GUID& classId) {
    for (const GUID& category : {CATID_PersistentValueClass, IType::iid}) {
        const std::vector<GUID> classes = process.classesOfCategory(category);
        if (std::find(classes.begin(), classes.end(), classId) != classes.end()) return true;
    }
    return false;
}

}  // namespace core
