// The class records of the metadata classes: the main part's object and descriptor, Language's
// descriptor and object, and the navigation service.
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/language.h"
#include "metadata/classes/md_navigator.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar configuration_main_object_record{core::make_class_record(
    CLSID_ConfigurationMainObjectClass, &core::create_instance<ConfigurationMainObject>)};
const ClassRegistrar configuration_main_class_record{
    core::make_class_record(CLSID_ConfigurationMainClassClass, &core::create_instance<ConfigurationMainClass>)};
const ClassRegistrar language_class_record{
    core::make_class_record(CLSID_LanguageClassClass, &core::create_instance<LanguageClass>)};
const ClassRegistrar language_object_record{
    core::make_class_record(CLSID_LanguageObjectClass, &core::create_instance<LanguageObject>)};
const ClassRegistrar navigator_record{core::make_class_record(CLSID_MDNavigator, &core::create_instance<MDNavigator>, 1)};
}  // namespace

}  // namespace korvane
