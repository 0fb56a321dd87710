// The class records of the metadata values, in their order: the plain reference's type, value and
// factory, the same of the extended reference and of the reference list, the content's type and
// value, and the text content.
#include "interfaces/md_service.h"
#include "metadata/registry/md_content.h"
#include "metadata/registry/md_values.h"
#include "module/class_registrar.h"
#include "platform/core/generic_value.h"

namespace korvane {

namespace {

const core::CategoryMapEntry type_categories[] = {{core::category_implemented, &core::IType::iid}, {0, nullptr}};
const core::CategoryMapEntry* type_category_map() { return type_categories; }
// The reference and list values: the generic value reader may re-create their saved form.
const core::CategoryMapEntry value_categories[] = {{core::category_implemented, &core::CATID_PersistentValueClass},
                                                   {0, nullptr}};
const core::CategoryMapEntry* value_category_map() { return value_categories; }

const ClassRegistrar md_object_ref_type_record{core::make_class_record(
    TYPE_MDObjectRef, &core::create_instance<MDObjectRefType>, 1, nullptr, nullptr, &type_category_map)};
const ClassRegistrar md_object_ref_value_record{core::make_class_record(
    CLSID_MDObjectRefValue, &core::create_instance<MDObjectRef>, 0, nullptr, nullptr, &value_category_map)};
const ClassRegistrar md_object_ref_factory_record{
    core::make_class_record(CLSID_MDObjectRefFactory, &core::create_instance<MDObjectRefFactory>, 1)};
const ClassRegistrar md_object_ref_ex_type_record{core::make_class_record(
    TYPE_MDObjectRefEx, &core::create_instance<MDObjectRefExType>, 1, nullptr, nullptr, &type_category_map)};
const ClassRegistrar md_object_ref_ex_value_record{core::make_class_record(
    CLSID_MDObjectRefExValue, &core::create_instance<MDObjectRefEx>, 0, nullptr, nullptr, &value_category_map)};
const ClassRegistrar md_object_ref_ex_factory_record{
    core::make_class_record(CLSID_MDObjectRefExFactory, &core::create_instance<MDObjectRefExFactory>, 1)};
const ClassRegistrar md_object_ref_list_type_record{core::make_class_record(
    TYPE_MDObjectRefList, &core::create_instance<MDObjectRefListType>, 1, nullptr, nullptr, &type_category_map)};
const ClassRegistrar md_object_ref_list_value_record{core::make_class_record(
    CLSID_MDObjectRefListValue, &core::create_instance<MDObjectRefList>, 0, nullptr, nullptr, &value_category_map)};
const ClassRegistrar md_object_ref_list_factory_record{
    core::make_class_record(CLSID_MDObjectRefListFactory, &core::create_instance<MDObjectRefListFactory>, 1)};
const ClassRegistrar md_content_type_record{core::make_class_record(
    MDContentTypeId, &core::create_instance<MDContentType>, 1, nullptr, nullptr, &type_category_map)};
const ClassRegistrar md_content_value_record{
    core::make_class_record(CLSID_MDContent, &core::create_instance<MDContent>)};
const ClassRegistrar text_content_record{
    core::make_class_record(CLSID_TextContent, &core::create_instance<TextContent>)};

}  // namespace

}  // namespace korvane
