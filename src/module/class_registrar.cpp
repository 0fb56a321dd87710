// Appends the registrar's record to the module's class list.
#include "module/class_registrar.h"

#include "module/module_object.h"

namespace korvane {

ClassRegistrar::ClassRegistrar(const core::SCOM_ClassRecord& record) : record_(record) {
    record_.next = nullptr;
    // A host calls a record's functions as it finds them: none of them may be missing.
    if (record_.className == nullptr) record_.className = &core::no_class_names;
    if (record_.categoryMap == nullptr) record_.categoryMap = &core::no_categories;
    if (record_.objectDescription == nullptr) record_.objectDescription = &core::no_description;
    if (record_.objectMain == nullptr) record_.objectMain = &core::no_object_main;
    core::register_class_record(module_object(), record_);
}

}  // namespace korvane
