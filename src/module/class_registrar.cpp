// Appends the registrar's record to the module's class list.
#include "module/class_registrar.h"

#include "module/module_object.h"

namespace korvane {

ClassRegistrar::ClassRegistrar(const core::SCOM_ClassRecord& record) : record_(record) {
    record_.next = nullptr;
    core::register_class_record(module_object(), record_);
}

}  // namespace korvane
