// The class records of the metadata classes: the main part's object and descriptor, Language's
// descriptor and object, Subsystem's object and descriptor, the navigation service, the top-level
// classes (object before descriptor; Role has no descriptor record), Filter and Form, and the link
// index. TabularPart and Attribute are recorded with the tabular-part tables (tabular/).
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/filter.h"
#include "metadata/classes/form.h"
#include "metadata/classes/language.h"
#include "metadata/classes/md_link_index.h"
#include "metadata/classes/md_navigator.h"
#include "metadata/classes/role.h"
#include "metadata/classes/style_classes.h"
#include "metadata/classes/subsystem.h"
#include "metadata/classes/template_object.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar configuration_main_object_record{
    core::make_class_record(CLSID_ConfigurationMainObjectClass, &core::create_instance<ConfigurationMainObject>)};
const ClassRegistrar configuration_main_class_record{
    core::make_class_record(CLSID_ConfigurationMainClassClass, &core::create_instance<ConfigurationMainClass>)};
const ClassRegistrar language_class_record{
    core::make_class_record(CLSID_LanguageClassClass, &core::create_instance<LanguageClass>)};
const ClassRegistrar language_object_record{
    core::make_class_record(CLSID_LanguageObjectClass, &core::create_instance<LanguageObject>)};
const ClassRegistrar subsystem_object_record{
    core::make_class_record(CLSID_SubsystemObjectClass, &core::create_instance<SubsystemObject>)};
const ClassRegistrar subsystem_class_record{
    core::make_class_record(CLSID_SubsystemClassClass, &core::create_instance<SubsystemClass>)};
const ClassRegistrar navigator_record{
    core::make_class_record(CLSID_MDNavigator, &core::create_instance<MDNavigator>, 1)};

// The top-level classes of the configuration.
const ClassRegistrar style_element_object_record{
    core::make_class_record(CLSID_StyleElementObjectClass, &core::create_instance<StyleElementObject>)};
const ClassRegistrar style_element_class_record{
    core::make_class_record(CLSID_StyleElementClassClass, &core::create_instance<StyleElementClass>)};
const ClassRegistrar style_object_record{
    core::make_class_record(CLSID_StyleObjectClass, &core::create_instance<StyleObject>)};
const ClassRegistrar style_class_record{
    core::make_class_record(CLSID_StyleClassClass, &core::create_instance<StyleClass>)};
const ClassRegistrar template_object_record{
    core::make_class_record(CLSID_TemplateObjectClass, &core::create_instance<TemplateObject>)};
const ClassRegistrar template_class_record{
    core::make_class_record(CLSID_TemplateClassClass, &core::create_instance<TemplateClass>)};
const ClassRegistrar common_picture_object_record{
    core::make_class_record(CLSID_CommonPictureObjectClass, &core::create_instance<CommonPictureObject>)};
const ClassRegistrar common_picture_class_record{
    core::make_class_record(CLSID_CommonPictureClassClass, &core::create_instance<CommonPictureClass>)};
const ClassRegistrar role_object_record{
    core::make_class_record(CLSID_RoleObjectClass, &core::create_instance<RoleObject>)};

// Filters and their forms (descriptor before object).
const ClassRegistrar filter_class_record{
    core::make_class_record(CLSID_FilterClassClass, &core::create_instance<FilterClass>)};
const ClassRegistrar filter_object_record{
    core::make_class_record(CLSID_FilterObjectClass, &core::create_instance<FilterObject>)};
const ClassRegistrar form_class_record{
    core::make_class_record(CLSID_FormClassClass, &core::create_instance<FormClass>)};
const ClassRegistrar form_object_record{
    core::make_class_record(CLSID_FormObjectClass, &core::create_instance<FormObject>)};

// The link index: one instance per process, made inside the process's aggregate.
const ClassRegistrar link_index_record{core::make_class_record(
    CLSID_MDLinkIndex, &core::create_aggregate_only<MDLinkIndex>, core::class_kind_service, &IMDLinkIndex::iid)};
}  // namespace

}  // namespace korvane
