// The start-up registration of the metadata model (the second start-up routine of the module):
// the configuration root class, the enumerations that are property types, the property names,
// the class descriptors with the main part added to the root class right after its descriptor,
// then the enumerations that no property uses. Property records come before the classes that
// list them (a class registration reads them), enumerations before the properties of their type.
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"
#include "metadata/registry/class_factories.h"
#include "metadata/registry/registration_tables.h"
#include "module/startup_routines.h"

namespace korvane {

namespace {

struct DescriptorRow {
    core::GUID classId;
    MDClassFactory factory;
};

// The class descriptors in registration order; the main part comes first, so that it can become a
// part of the root before any other class registers.
const DescriptorRow descriptor_rows[] = {
    {CLSID_MDMainPart, &create_ConfigurationMainClass},
    {CLSID_MDLanguage, &create_LanguageClass},
    {CLSID_MDSubsystem, &create_SubsystemClass},
    {CLSID_MDTabularPart, &create_TabularPartClass},
    {CLSID_MDAttribute, &create_AttributeClass},
    {CLSID_MDStyleElement, &create_StyleElementClass},
    {CLSID_MDStyle, &create_StyleClass},
    {CLSID_MDTemplate, &create_TemplateClass},
    {CLSID_MDCommonPicture, &create_CommonPictureClass},
    {CLSID_MDInterface, &create_InterfaceClass},
    {CLSID_MDRole, &create_RoleClass},
    {CLSID_MDCommonTemplate, &create_CommonTemplateClass},
    {CLSID_MDFilterCriterion, &create_FilterClass},
    {CLSID_MDForm, &create_FormClass},
    {CLSID_MDCommonModule, &create_CommonModuleClass},
};

constexpr uint32_t main_part_order = 100;

// A new enumeration record of the row, holding one reference for the caller.
core::InterfacePtr<MDEnumInfo> make_enum_record(const EnumRow& row) {
    core::InterfacePtr<MDEnumInfo> info(new MDEnumInfo());
    info->typeId = row.typeId;
    info->names[0] = core::term_string(row.names, 0);
    info->names[1] = core::term_string(row.names, 1);
    info->presentation = load_message(row.message);
    int32_t ordinal = 0;
    for (const EnumValueRow& valueRow : row.values) {
        auto* value = new MDEnumValue();
        value->addRef();  // the reference the record's list owns
        value->ordinal = ordinal++;
        value->names[0] = core::term_string(valueRow.names, 0);
        value->names[1] = core::term_string(valueRow.names, 1);
        value->presentation = load_message(valueRow.message);
        info->values.push_back(value);
    }
    return info;
}

void register_enumerations(IMDService* service, const std::vector<EnumRow>& rows) {
    for (const EnumRow& row : rows) service->registerEnum(make_enum_record(row).get());
}

void register_property_names(IMDService* service, const std::vector<PropertyRow>& rows) {
    for (const PropertyRow& row : rows) {
        // A record the service does not keep goes with this reference.
        core::InterfacePtr<MDPropertyInfo> info(new MDPropertyInfo(row.id, row.names, row.presentationMessage,
                                                                   row.sectionMessage, row.type, row.listValued,
                                                                   row.flagB, row.group, row.flagC));
        service->registerProperty(info.get());
    }
}

void register_descriptors(IMDService* service) {
    for (const DescriptorRow& row : descriptor_rows) {
        core::InterfacePtr<IMDClass> descriptor;
        service->registerClass(row.factory(descriptor).get());
        if (row.classId == CLSID_MDMainPart) service->addConfigurationPart(CLSID_MDMainPart, main_part_order);
    }
}

}  // namespace

void register_metadata_classes() {
    IMDService* service = current_metadata_registry();
    if (service == nullptr) return;
    core::InterfacePtr<IMDService> held(service);
    core::InterfacePtr<IMDClass> root;
    service->registerClass(create_ConfigurationClass(root).get());
    register_enumerations(service, property_type_enumerations());
    register_property_names(service, property_names());
    register_property_names(service, common_module_flag_names());
    register_descriptors(service);
    register_enumerations(service, late_enumerations());
}

}  // namespace korvane
