// The class records of the metadata model core: the metadata service (a process service), the
// value factory of metadata types, the configuration root, and the CommonModule, CommonTemplate
// and Interface descriptors and objects.
#include "metadata/core/common_module.h"
#include "metadata/core/common_template.h"
#include "metadata/core/configuration_object.h"
#include "metadata/core/enum_values.h"
#include "metadata/core/interface_object.h"
#include "metadata/core/md_service.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar md_service_record{core::make_class_record(CLSID_MDService, &core::create_aggregate_only<MDService>,
                                                               core::class_kind_service, &IMDService::iid)};
const ClassRegistrar enum_value_factory_record{
    core::make_class_record(CLSID_EnumValueFactory, &core::create_instance<EnumValueFactory>, 1)};
const ClassRegistrar configuration_object_record{
    core::make_class_record(CLSID_ConfigurationObject, &create_ConfigurationObject_component)};

// The top-level classes of the core.
const ClassRegistrar common_module_class_record{
    core::make_class_record(CLSID_CommonModuleClassClass, &core::create_instance<CommonModuleClass>)};
const ClassRegistrar common_module_object_record{
    core::make_class_record(CLSID_CommonModuleObjectClass, &core::create_instance<CommonModuleObject>)};
const ClassRegistrar common_template_class_record{
    core::make_class_record(CLSID_CommonTemplateClassClass, &core::create_instance<CommonTemplateClass>)};
const ClassRegistrar common_template_object_record{
    core::make_class_record(CLSID_CommonTemplateObjectClass, &core::create_instance<CommonTemplateObject>)};
const ClassRegistrar interface_class_record{
    core::make_class_record(CLSID_InterfaceClassClass, &core::create_instance<InterfaceClass>)};
const ClassRegistrar interface_object_record{
    core::make_class_record(CLSID_InterfaceObjectClass, &core::create_instance<InterfaceObject>)};
}  // namespace

}  // namespace korvane
