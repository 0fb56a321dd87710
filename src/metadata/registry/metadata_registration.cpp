// The start-up registration of the metadata model (the second start-up routine of the module):
// the configuration root class, the enumerations, the property records, then the class
// descriptors, with the main part added to the root class right after its descriptor. Property
// records come before the classes that list them, classes before any of their objects.
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/language.h"
#include "metadata/core/configuration_class.h"
#include "module/startup_routines.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

constexpr core::GUID password_property = core::make_guid("{B06A28C6-99A5-45A2-8DC2-60CDC9713281}");

struct PropertyRecord {
    const core::GUID* id;
    core::TermPair names;
    unsigned presentationMessage;
    unsigned sectionMessage;
    core::Type type;
    bool flagB;
    bool flagC;
    const char16_t* group;
};

// The records of the properties of the main part and of Language, as the property table lists them.
std::vector<PropertyRecord> property_records() {
    const core::Type string(core::Type::String);
    const core::Type boolean(core::Type::Boolean);
    const core::Type localString(core::type_id_local_string);
    const core::Type content(MDContentTypeId);
    const core::Type reference(TYPE_MDObjectRef);
    return {
        {&password_property, {u"Password", u"Пароль"}, 29, 55, string, true, false, u""},
        {&main_property::built_in_language_variant, {u"BuiltInLanguageVariant", u"ВариантВстроенногоЯзыка"}, 31, 55,
         core::Type(BuiltInLanguageVariantTypeId), true, false, u""},
        {&main_property::detailed_information, {u"DetailedInformation", u"ПодробнаяИнформация"}, 34, 4962,
         localString, false, false, u""},
        {&main_property::brief_information, {u"BriefInformation", u"КраткаяИнформация"}, 35, 4962, localString, true,
         false, u""},
        {&main_property::logo, {u"Logo", u"Логотип"}, 36, 4962, content, false, false, u""},
        {&main_property::splash, {u"Splash", u"Заставка"}, 37, 4962, content, false, false, u""},
        {&main_property::vendor, {u"Vendor", u"Поставщик"}, 516, 491, string, true, false, u""},
        {&main_property::version, {u"Version", u"Версия"}, 519, 491, string, true, false, u""},
        {&main_property::parent_configurations, {u"ParentConfigurations", u"РодительскиеКонфигурации"}, 185, 492,
         content, true, true, u""},
        {&md_property::name, {u"Name", u"Имя"}, 6, 55, string, true, false, u"CommonMDProp"},
        {&md_property::synonym, {u"Synonym", u"Синоним"}, 8, 55, localString, true, false, u"CommonMDProp"},
        {&md_property::comment, {u"Comment", u"Комментарий"}, 22, 55, string, true, false, u"CommonMDProp"},
        {&md_property::language_code, {u"LanguageCode", u"КодЯзыка"}, 9, 55, string, true, false, u""},
        {&main_property::default_style, {u"DefaultStyle", u"ОсновнойСтиль"}, 47, 4962, reference, true, false, u""},
        {&main_property::default_language, {u"DefaultLanguage", u"ОсновнойЯзык"}, 48, 4962, reference, true, false,
         u""},
        {&main_property::application_module, {u"ApplicationModule", u"МодульПриложения"}, 513, 55, content, true,
         false, u""},
        {&main_property::external_connection_module, {u"ExternalConnectionModule", u"МодульВнешнегоСоединения"}, 5066,
         55, content, true, false, u""},
        {&main_property::default_inerface, {u"DefaultInerface", u"ОсновнойИнтерфейс"}, 176, 4962, reference, true,
         false, u""},
        {&main_property::default_role, {u"DefaultRole", u"ОсновнаяРоль"}, 177, 55, reference, true, false, u""},
        {&main_property::include_help_in_contents, {u"IncludeHelpInContents", u"ВключатьСправкуВСодержание"}, 5034,
         20, boolean, false, false, u""},
        {&main_property::help, {u"Help", u"Справка"}, 4993, 20, content, true, false, u""},
    };
}

// BuiltInLanguageVariant: English 0, Russian 1.
MDEnumInfo* built_in_language_variant() {
    auto* info = new MDEnumInfo();
    info->typeId = BuiltInLanguageVariantTypeId;
    info->names[0] = u"BuiltInLanguageVariant";
    info->names[1] = u"ВариантВстроенногоЯзыка";
    const core::TermPair values[] = {{u"English", u"Английский"}, {u"Russian", u"Русский"}};
    for (int32_t ordinal = 0; ordinal < 2; ++ordinal) {
        auto* value = new MDEnumValue();
        value->ordinal = ordinal;
        value->names[0] = values[ordinal].english;
        value->names[1] = values[ordinal].russian;
        value->addRef();
        info->values.push_back(value);
    }
    return info;
}

// Hands a new record to the service; the service's entry keeps it alive, a refused one goes.
template <class Record, class Register>
void hand_over(Record* record, Register registerRecord) {
    record->addRef();
    registerRecord(record);
    record->release();
}

}  // namespace

void register_metadata_classes() {
    IMDService* service = current_metadata_registry();
    if (service == nullptr) return;
    service->registerClass(core::InterfacePtr<IMDClass>(new ConfigurationClass()).get());
    hand_over(built_in_language_variant(), [&](MDEnumInfo* info) { service->registerEnum(info); });
    for (const PropertyRecord& record : property_records())
        hand_over(new MDPropertyInfo(*record.id, record.names, record.presentationMessage, record.sectionMessage,
                                     record.type, false, record.flagB, record.group, record.flagC),
                  [&](MDPropertyInfo* info) { service->registerProperty(info); });
    service->registerClass(core::InterfacePtr<IMDClass>(new ConfigurationMainClass()).get());
    service->addConfigurationPart(CLSID_MDMainPart, 100);
    service->registerClass(core::InterfacePtr<IMDClass>(new LanguageClass()).get());
}

}  // namespace korvane
