// The class records of the metadata model core: the metadata service (a process service), the
// value factory of metadata types and the configuration root.
#include "metadata/core/configuration_object.h"
#include "metadata/core/enum_values.h"
#include "metadata/core/md_service.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar md_service_record{core::make_class_record(
    CLSID_MDService, &core::create_aggregate_only<MDService>, core::class_kind_service, &IMDService::iid)};
const ClassRegistrar enum_value_factory_record{
    core::make_class_record(CLSID_EnumValueFactory, &core::create_instance<EnumValueFactory>, 1)};
const ClassRegistrar configuration_object_record{
    core::make_class_record(CLSID_ConfigurationObject, &create_ConfigurationObject_component)};
}  // namespace

}  // namespace korvane
