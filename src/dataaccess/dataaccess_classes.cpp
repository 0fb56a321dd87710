// The class records of the data access folder: the change set and the object-number registry.
#include "dataaccess/change_set.h"
#include "dataaccess/object_number_registry.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar change_set_record{
    core::make_class_record(CLSID_ChangeSet, &core::create_instance<ChangeSet>)};
const ClassRegistrar object_number_registry_record{core::make_class_record(
    CLSID_ObjectNumberRegistry, &core::create_instance<ObjectNumberRegistry>)};
}  // namespace

}  // namespace korvane
