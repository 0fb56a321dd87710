// The start-up registration of the metadata model (the second start-up routine of the module):
// the configuration root class, the enumerations, the property records, then the class
// descriptors, with the main part added to the root class right after its descriptor. Property
// records come before the classes that list them, classes before any of their objects.
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/language.h"
#include "metadata/classes/role.h"
#include "metadata/classes/style_classes.h"
#include "metadata/classes/subsystem.h"
#include "metadata/classes/template_object.h"
#include "metadata/core/common_module.h"
#include "metadata/core/common_template.h"
#include "metadata/core/configuration_class.h"
#include "metadata/core/interface_object.h"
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

// The records of the properties of the top-level classes (Subsystem's are the main part's Help and
// IncludeHelpInContents), and BasedOn, which classes of other modules carry.
std::vector<PropertyRecord> top_level_property_records() {
    const core::Type boolean(core::Type::Boolean);
    const core::Type content(MDContentTypeId);
    const core::Type references(TYPE_MDObjectRefList);
    return {
        {&md_property::subsystems, {u"Subsytems", u"Подсистемы"}, 10, 55, references, true, false, u"CommonMDProp"},
        {&common_module_property::module, {u"Module", u"Модуль"}, 0, 55, content, true, false, u""},
        {&common_module_property::client, {u"Client", u"Клиент"}, 0, 55, boolean, true, false, u""},
        {&common_module_property::server, {u"Server", u"Сервер"}, 0, 55, boolean, true, false, u""},
        {&common_module_property::external_connection, {u"ExternalConnection", u"ВнешнееСоединение"}, 0, 55, boolean,
         true, false, u""},
        {&template_property::template_type, {u"TemplateType", u"ТипМакета"}, 5059, 55,
         core::Type(TemplateTypeTypeId), true, false, u"CommonMDProp"},
        {&template_property::document, {u"Template", u"Макет"}, 51, 55, content, true, false, u""},
        {&interface_property::description, {u"Interface", u"Интерфейс"}, 171, 55, content, true, false, u""},
        {&interface_property::switchable, {u"Switchable", u"Переключаемый"}, 4957, 55, boolean, true, false, u""},
        {&style_property::element_type, {u"Type", u"Вид"}, 45, 55, core::Type(StyleElementTypeTypeId), true, false,
         u""},
        {&style_property::style, {u"Style", u"Стиль"}, 46, 55, content, true, false, u""},
        {&style_property::picture, {u"Picture", u"Картинка"}, 53, 55, content, true, false, u""},
        {&role_property::rights, {u"Rights", u"Права"}, 528, 55, content, true, false, u""},
        {&md_property::based_on, {u"BasedOn", u"ВводитсяНаОсновании"}, 4958, 4959, references, true, false, u""},
    };
}

struct EnumValueRecord {
    core::TermPair names;
    unsigned message;  // 0: no presentation
};

// A new enumeration record; its values get the ordinals 0, 1, ... in order.
MDEnumInfo* make_enum(const core::GUID& typeId, const core::TermPair& names, unsigned message,
                      std::initializer_list<EnumValueRecord> values) {
    auto* info = new MDEnumInfo();
    info->typeId = typeId;
    info->names[0] = names.english;
    info->names[1] = names.russian;
    if (message != 0) info->presentation = load_message(message);
    int32_t ordinal = 0;
    for (const EnumValueRecord& record : values) {
        auto* value = new MDEnumValue();
        value->ordinal = ordinal++;
        value->names[0] = record.names.english;
        value->names[1] = record.names.russian;
        if (record.message != 0) value->presentation = load_message(record.message);
        value->addRef();
        info->values.push_back(value);
    }
    return info;
}

// The enumerations of the model: BuiltInLanguageVariant, StyleElementType, TemplateType.
std::vector<MDEnumInfo*> metadata_enums() {
    return {
        make_enum(BuiltInLanguageVariantTypeId, {u"BuiltInLanguageVariant", u"ВариантВстроенногоЯзыка"}, 0,
                  {{{u"English", u"Английский"}, 0}, {{u"Russian", u"Русский"}, 0}}),
        make_enum(StyleElementTypeTypeId, {u"StyleElementType", u"ВидЭлементаСтиля"}, 41,
                  {{{u"Color", u"Цвет"}, 42}, {{u"Font", u"Шрифт"}, 43}, {{u"Border", u"Рамка"}, 44}}),
        make_enum(TemplateTypeTypeId, {u"TemplateType", u"ТипМакета"}, 5055,
                  {{{u"LedraDocument", u"ТабличныйДокумент"}, 5056},
                   {{u"BinaryData", u"ДвоичныеДанные"}, 5057},
                   {{u"ActiveDocument", u"ActiveDocument"}, 5058},
                   {{u"HTMLDocument", u"HTMLДокумент"}, 106}}),
    };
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
    for (MDEnumInfo* info : metadata_enums()) hand_over(info, [&](MDEnumInfo* record) { service->registerEnum(record); });
    std::vector<PropertyRecord> records = property_records();
    for (const PropertyRecord& record : top_level_property_records()) records.push_back(record);
    for (const PropertyRecord& record : records)
        hand_over(new MDPropertyInfo(*record.id, record.names, record.presentationMessage, record.sectionMessage,
                                     record.type, false, record.flagB, record.group, record.flagC),
                  [&](MDPropertyInfo* info) { service->registerProperty(info); });
    const auto add = [&](IMDClass* descriptor) { service->registerClass(core::InterfacePtr<IMDClass>(descriptor).get()); };
    add(new ConfigurationMainClass());
    service->addConfigurationPart(CLSID_MDMainPart, 100);
    add(new LanguageClass());
    add(new SubsystemClass());
    add(new StyleElementClass());
    add(new StyleClass());
    add(new TemplateClass());
    add(new CommonPictureClass());
    add(new InterfaceClass());
    add(new RoleClass());
    add(new CommonTemplateClass());
    add(new CommonModuleClass());
}

}  // namespace korvane
