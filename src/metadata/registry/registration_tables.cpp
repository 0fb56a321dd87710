// The enumerations and property names of the metadata model, as the start-up registration hands
// them to the metadata service. Rows keep their registration order: an enumeration comes before
// the properties whose type it is.
#include "metadata/registry/registration_tables.h"

#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

// Holds the fixed rows behind the metadata start-up registration: enumerations with bilingual
// names and values, and properties with their types, sections and flags. Each of the four
// functions builds its table on the first call and returns a reference to that same constant
// vector afterwards. The ids below tie the tables together: an id heads its enumeration's row and,
// for all but edit_type, is wrapped in core::Type as the type of a property row. The caller
// therefore has to register property_type_enumerations() before property_names().
constexpr core::GUID built_in_language_variant = core::make_guid("{81BA9521-7FA7-4322-9E01-4F1FD5942C33}");
// Type of the property named Type and Вид, not of the other property named Type, which holds a
// type description; the two rows share an English name and differ by id.
constexpr core::GUID style_element_type = core::make_guid("{0E408769-1090-405D-B0D3-2C0B47BA215D}");
constexpr core::GUID register_write_mode = core::make_guid("{6E8E3740-0F2C-11D6-A3C7-0050BAE0A776}");
// Ordinals follow from the place in the row: DontIndex is 0, Index is 1 and
// IndexWithAdditionalOrder is 2. A new value belongs at the end so that these stay put.
constexpr core::GUID indexing = core::make_guid("{6B36A200-1957-11D6-A3C7-0050BAE0A776}");
// Kept apart from operational_posting although both offer Allow and Deny: each has its own id and
// messages, 5015 and 5016 here against 5062 and 5063 there.
constexpr core::GUID posting = core::make_guid("{11B16680-1F28-11D6-A3C7-0050BAE0A776}");
constexpr core::GUID operational_posting = core::make_guid("{ABBAD29F-A25C-436E-947C-D32DE05F54FB}");
// AutoDelete comes first and so has ordinal 0, AutoDeleteOff has 1; the numbers run the other way
// round from a boolean, where 0 would mean off.
constexpr core::GUID movement_deletion = core::make_guid("{BAA56FA0-1F2A-11D6-A3C7-0050BAE0A776}");
// Message numbers are written out for each value because they need not be consecutive: the first
// three run from 5056 to 5058, but HTMLDocument uses 106.
constexpr core::GUID template_type = core::make_guid("{57B6CABD-60A1-4294-9AB2-124FC995D1F3}");
constexpr core::GUID catalog_code_type = core::make_guid("{37F2FAA0-B276-11D4-9435-004095E12FC7}");
// No property row has this type, so its enumeration can wait for late_enumerations(). The id is
// one digit away from that of the Name property, CF4ABEA1 against CF4ABEA2.
constexpr core::GUID edit_type = core::make_guid("{CF4ABEA1-37B2-11D4-940F-008048DA11F9}");

}  // namespace

// Each of the nine enumerations here is the type of a row in property_names(), so another
// enumeration used by a property belongs here and not in late_enumerations(). A row nests as id,
// name pair, message, then values, where a value is again a name pair and a message. For example,
// StyleElementType has message 41 and the values Color, Font and Border with messages 42, 43 and
// 44, at ordinals 0, 1 and 2.
const std::vector<EnumRow>& property_type_enumerations() {
    // A function-local static is built once, on the first call, and C++ makes concurrent first
    // calls wait for it. Being built on demand, it is also ready for a caller that runs during the
    // static initialisation of another file.
    static const std::vector<EnumRow> rows = {
        {built_in_language_variant, {u"BuiltInLanguageVariant", u"ВариантВстроенногоЯзыка"}, 23,
         {{{u"English", u"Английский"}, 24}, {{u"Russian", u"Русский"}, 25}}},
        {style_element_type, {u"StyleElementType", u"ВидЭлементаСтиля"}, 41,
         {{{u"Color", u"Цвет"}, 42}, {{u"Font", u"Шрифт"}, 43}, {{u"Border", u"Рамка"}, 44}}},
        {register_write_mode, {u"RegisterWriteMode", u"РежимЗаписиРегистра"}, 4994,
         {{{u"Independent", u"Независимый"}, 4995}, {{u"RecorderSubordinate", u"ПодчинениеРегистратору"}, 4996}}},
        {indexing, {u"Indexing", u"Индексирование"}, 5004,
         {{{u"DontIndex", u"НеИндексировать"}, 5005},
          {{u"Index", u"Индексировать"}, 5006},
          {{u"IndexWithAdditionalOrder", u"ИндексироватьСДопУпорядочиванием"}, 5007}}},
        {posting, {u"Posting", u"Проведение"}, 5014,
         {{{u"Allow", u"Разрешить"}, 5015}, {{u"Deny", u"Запретить"}, 5016}}},
        {operational_posting, {u"OperationalPosting", u"ОперативноеПроведение"}, 5061,
         {{{u"Allow", u"Разрешить"}, 5062}, {{u"Deny", u"Запретить"}, 5063}}},
        {movement_deletion, {u"MovementDeletion", u"УдалениеДвижений"}, 5017,
         {{{u"AutoDelete", u"УдалятьАвтоматически"}, 5018}, {{u"AutoDeleteOff", u"НеУдалятьАвтоматически"}, 5019}}},
        {template_type, {u"TemplateType", u"ТипМакета"}, 5055,
         {{{u"LedraDocument", u"ТабличныйДокумент"}, 5056},
          {{u"BinaryData", u"ДвоичныеДанные"}, 5057},
          {{u"ActiveDocument", u"ActiveDocument"}, 5058},
          {{u"HTMLDocument", u"HTMLДокумент"}, 106}}},
        {catalog_code_type, {u"CatalogCodeType", u"ТипКодаСправочника"}, 377,
         {{{u"Number", u"Число"}, 404}, {{u"String", u"Строка"}, 405}}},
    };
    return rows;
}

// Holds the enumeration that no property row depends on, so it may be registered after the class
// descriptors. If a property ever takes edit_type as its type, the row has to move to
// property_type_enumerations(), or the property would be registered before its type.
const std::vector<EnumRow>& late_enumerations() {
    static const std::vector<EnumRow> rows = {
        {edit_type, {u"EditType", u"СпособРедактирования"}, 524,
         {{{u"InList", u"ВСписке"}, 526}, {{u"InDialog", u"ВДиалоге"}, 533}, {{u"BothWays", u"ОбоимиСпособами"}, 534}}},
    };
    return rows;
}

// Fills the rows by position, so the initialisers must keep the field order of PropertyRow. The
// three booleans stand side by side, and the compiler can't notice two of them swapped. For
// example, the BasedOn row reads 4958, 4959, ref, true, true, false, none: presentation message
// 4958, section message 4959, a list of object references, flagB set, flagC clear and no group.
const std::vector<PropertyRow>& property_names() {
    // These Type values are shorthand and get copied into the rows. They are built again on each
    // call, though only the first call uses them.
    const core::Type string(core::Type::String);
    const core::Type boolean(core::Type::Boolean);
    const core::Type local(core::type_id_local_string);
    const core::Type content(MDContentTypeId);
    // Four rows combine this type with listValued: Subsytems, BasedOn, Content and Movements. The
    // others, such as DefaultLanguage, hold a single reference.
    const core::Type ref(TYPE_MDObjectRef);
    // An empty text, not a null pointer, marks a row without a group, so a reader of these rows
    // can look at the first character without a null test.
    constexpr const char16_t* none = u"";
    // The rows keep the bare pointer, which works because string literals outlive the function; a
    // pointer into a local buffer would dangle after the return.
    constexpr const char16_t* common = u"CommonMDProp";
    constexpr const char16_t* main = u"MainMDProp";
    constexpr const char16_t* view = u"Представление";
    // A row whose type is an enumeration uses the same constant as that enumeration's row, as
    // CodeType does with catalog_code_type, so the two ids can't drift apart.
    static const std::vector<PropertyRow> rows = {
        {core::make_guid("{B06A28C6-99A5-45A2-8DC2-60CDC9713281}"), {u"Password", u"Пароль"}, 29, 55, string, false, true, false, none},
        {core::make_guid("{2B144FD9-4AB7-4F9E-A5A9-753D43A9840E}"), {u"BuiltInLanguageVariant", u"ВариантВстроенногоЯзыка"}, 31, 55,
         core::Type(built_in_language_variant), false, true, false, none},
        {core::make_guid("{A91A4A6E-0268-4EE2-B48C-9986C8C1DBD9}"), {u"DetailedInformation", u"ПодробнаяИнформация"}, 34, 4962, local,
         false, false, false, none},
        {core::make_guid("{12FCE844-EAC7-4413-8235-19256A766F21}"), {u"BriefInformation", u"КраткаяИнформация"}, 35, 4962, local,
         false, true, false, none},
        {core::make_guid("{3035A9DB-D6B2-450E-8B22-4430577F8DAB}"), {u"Logo", u"Логотип"}, 36, 4962, content, false, false, false, none},
        {core::make_guid("{D98A8E01-7219-41CE-9F23-DADA0860B9BF}"), {u"Splash", u"Заставка"}, 37, 4962, content, false, false, false,
         none},
        {core::make_guid("{C5F8BC62-5534-499E-AC1A-D7D043DF2A9E}"), {u"Vendor", u"Поставщик"}, 516, 491, string, false, true, false, none},
        {core::make_guid("{B8C86B25-2E11-4BE1-9CD3-9A9CD6AE0F7A}"), {u"Version", u"Версия"}, 519, 491, string, false, true, false, none},
        {core::make_guid("{75C3042F-989A-47E4-A142-37A2E1B93F12}"), {u"ParentConfigurations", u"РодительскиеКонфигурации"}, 185, 492,
         content, false, true, true, none},
        {core::make_guid("{CF4ABEA2-37B2-11D4-940F-008048DA11F9}"), {u"Name", u"Имя"}, 6, 55, string, false, true, false, common},
        {core::make_guid("{CF4ABEA3-37B2-11D4-940F-008048DA11F9}"), {u"Synonym", u"Синоним"}, 8, 55, local, false, true, false, common},
        {core::make_guid("{CF4ABEA4-37B2-11D4-940F-008048DA11F9}"), {u"Comment", u"Комментарий"}, 22, 55, string, false, true, false,
         common},
        {core::make_guid("{A637F77F-3840-441D-A1C3-699C8C5CB7E0}"), {u"ObjectModule", u"МодульОбъекта"}, 5025, 55, content, false,
         true, false, none},
        {core::make_guid("{9F36FD70-4BF4-47F6-B235-935F73AAB43F}"), {u"RecordSetModule", u"МодульНабораЗаписей"}, 105, 55, content,
         false, true, false, none},
        {core::make_guid("{D5963243-262E-4398-B4D7-FB16D06484F6}"), {u"Module", u"Модуль"}, 5067, 55, content, false, true, false, none},
        {core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}"), {u"Type", u"Тип"}, 17, 54,
         core::Type(core::type_id_type_description), false, true, false, none},
        {core::make_guid("{A93A67A0-1955-11D6-A3C7-0050BAE0A776}"), {u"Indexing", u"Индексирование"}, 5008, 55, core::Type(indexing),
         false, false, false, main},
        {core::make_guid("{37F2FA96-B276-11D4-9435-004095E12FC7}"), {u"ManualEdit", u"РучноеИзменение"}, 12, 55, boolean, false, false,
         false, none},
        {core::make_guid("{37F2FAA1-B276-11D4-9435-004095E12FC7}"), {u"Subsytems", u"Подсистемы"}, 10, 55, ref, true, true, false,
         common},
        {core::make_guid("{37F2FA9E-B276-11D4-9435-004095E12FC7}"), {u"CodeType", u"ТипКода"}, 406, 4959,
         core::Type(catalog_code_type), false, true, false, none},
        {core::make_guid("{84BB2EA5-9BCF-47E8-9D48-1B72249944A9}"), {u"TemplateType", u"ТипМакета"}, 5059, 55,
         core::Type(template_type), false, true, false, common},
        {core::make_guid("{4B2A2BCF-A845-41BA-A03D-05B09A2C6C11}"), {u"LanguageCode", u"КодЯзыка"}, 9, 55, string, false, true, false,
         none},
        {core::make_guid("{1AB4BA03-E4E6-4BF0-93E9-FCC28CC67567}"), {u"Type", u"Вид"}, 45, 55, core::Type(style_element_type), false,
         true, false, none},
        {core::make_guid("{78205E58-FA2B-4BA4-A423-2F91348E2C52}"), {u"Style", u"Стиль"}, 46, 55, content, false, true, false, none},
        {core::make_guid("{AC8F7099-E6C4-4A11-AA97-26105D03CFBC}"), {u"DefaultStyle", u"ОсновнойСтиль"}, 47, 4962, ref, false, true,
         false, none},
        {core::make_guid("{15E3462B-BC9B-40CD-9D9F-DC0922F84560}"), {u"DefaultLanguage", u"ОсновнойЯзык"}, 48, 4962, ref, false, true,
         false, none},
        {core::make_guid("{32E087AB-1491-49B6-ABA7-43571B41AC2B}"), {u"Form", u"Форма"}, 49, 55, content, false, true, false, none},
        {core::make_guid("{8EB4FAD1-1FA6-403E-970F-2C12DBB43E23}"), {u"Template", u"Макет"}, 51, 55, content, false, true, false, none},
        {core::make_guid("{02F3F4DD-36AB-4FD0-A714-1F48D478E678}"), {u"Picture", u"Картинка"}, 53, 55, content, false, true, false, none},
        {core::make_guid("{A78D9CE3-4E0C-48D5-9863-AE7342EEDF94}"), {u"ApplicationModule", u"МодульПриложения"}, 513, 55, content,
         false, true, false, none},
        {core::make_guid("{A4A9C1E2-1E54-4C7F-AF06-4CA341198FAC}"), {u"ExternalConnectionModule", u"МодульВнешнегоСоединения"}, 5066,
         55, content, false, true, false, none},
        {core::make_guid("{E14360BB-C165-49E7-A9BF-5D78C3C66A63}"), {u"Interface", u"Интерфейс"}, 171, 55, content, false, true, false,
         none},
        {core::make_guid("{294048E0-D1F1-11D5-A3C1-0050BAE0A776}"), {u"Switchable", u"Переключаемый"}, 4957, 55, boolean, false, true,
         false, none},
        {core::make_guid("{4C4A88C2-CE59-4124-9369-DDCACCC05740}"), {u"DefaultInerface", u"ОсновнойИнтерфейс"}, 176, 4962, ref, false,
         true, false, none},
        {core::make_guid("{F6CDB7FB-DAB4-4699-A22E-FEAC3E4A2CAE}"), {u"DefaultRole", u"ОсновнаяРоль"}, 177, 55, ref, false, true, false,
         none},
        {core::make_guid("{3245B9FE-57F9-43DC-9C11-030F0617CE16}"), {u"Rights", u"Права"}, 528, 55, content, false, true, false, none},
        {core::make_guid("{A1F564FD-C8E2-4AEA-9E6E-2EE5FD5C2ED4}"), {u"BasedOn", u"ВводитсяНаОсновании"}, 4958, 4959, ref, true, true,
         false, none},
        {core::make_guid("{3E8C558E-64B4-405D-8AD3-7FAF63B866BA}"), {u"DefaultForm", u"ОсновнаяФорма"}, 4963, 4962, ref, false, true,
         false, none},
        {core::make_guid("{B69601F3-4CF6-11D4-9415-008048DA11F9}"), {u"DefaultObjectForm", u"ОсновнаяФормаОбъекта"}, 183, 4962, ref,
         false, false, false, view},
        {core::make_guid("{B69601F5-4CF6-11D4-9415-008048DA11F9}"), {u"DefaultListForm", u"ОсновнаяФормаСписка"}, 184, 4962, ref,
         false, false, false, view},
        {core::make_guid("{B69601F6-4CF6-11D4-9415-008048DA11F9}"), {u"DefaultChoiceForm", u"ОсновнаяФормаДляВыбора"}, 182, 4962, ref,
         false, false, false, view},
        {core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}"), {u"IncludeHelpInContents", u"ВключатьСправкуВСодержание"}, 5034,
         20, boolean, false, false, false, none},
        {core::make_guid("{038B5C85-FB1C-4082-9C4C-E69F8928BF3A}"), {u"Help", u"Справка"}, 4993, 20, content, false, true, false, none},
        {core::make_guid("{3B7BFE00-0B71-11D6-A3C7-0050BAE0A776}"), {u"DenyIncompleteValues", u"ЗапрещатьНезаполненныеЗначения"},
         4992, 55, boolean, false, true, false, none},
        {core::make_guid("{E1E8EA40-0906-11D6-A3C7-0050BAE0A776}"), {u"Content", u"Состав"}, 4964, 55, ref, true, true, false, common},
        {core::make_guid("{09C412E0-0F30-11D6-A3C7-0050BAE0A776}"), {u"WriteMode", u"РежимЗаписи"}, 4997, 4959,
         core::Type(register_write_mode), false, true, false, none},
        {core::make_guid("{AA7DE5C0-0F31-11D6-A3C7-0050BAE0A776}"), {u"Movements", u"Движения"}, 4998, 4959, ref, true, true, false,
         none},
        {core::make_guid("{68548CA0-1F29-11D6-A3C7-0050BAE0A776}"), {u"Posting", u"Проведение"}, 5020, 4959, core::Type(posting), false,
         true, false, none},
        {core::make_guid("{6C363173-16B4-4FE9-93D9-C2C4193E4065}"), {u"OperationalPosting", u"ОперативноеПроведение"}, 5064, 4959,
         core::Type(operational_posting), false, true, false, none},
        {core::make_guid("{CB89C6E0-1F2A-11D6-A3C7-0050BAE0A776}"), {u"MovementDeletion", u"УдалениеДвижений"}, 5021, 4959,
         core::Type(movement_deletion), false, true, false, none},
        {core::make_guid("{F440939A-F130-413B-9C9A-2B18C4AF69C6}"), {u"Predefined", u"Предопределенные"}, 411, 4959, content, false,
         true, false, none},
        {core::make_guid("{436AF77A-E846-4084-818B-740A3378518E}"), {u"Client", u"Клиент"}, 5090, 55, boolean, false, true, false, none},
        {core::make_guid("{6275A02E-96F0-4347-975A-2D661E6A0675}"), {u"Server", u"Сервер"}, 5089, 55, boolean, false, true, false, none},
        {core::make_guid("{D12660A6-7298-4AE2-A332-B95A6459A280}"), {u"ExternalConnection", u"ВнешнееСоединение"}, 5091, 55, boolean,
         false, true, false, none},
    };
    return rows;
}

// Gives three properties with the presentation message 0. Their ids, names, section, type and
// flags match the last three rows of property_names(), which carry the messages 5090, 5089 and
// 5091, so an edit to one set has to be repeated in the other.
const std::vector<PropertyRow>& common_module_flag_names() {
    const core::Type boolean(core::Type::Boolean);
    constexpr const char16_t* none = u"";
    static const std::vector<PropertyRow> rows = {
        {core::make_guid("{436AF77A-E846-4084-818B-740A3378518E}"), {u"Client", u"Клиент"}, 0, 55, boolean, false, true, false, none},
        {core::make_guid("{6275A02E-96F0-4347-975A-2D661E6A0675}"), {u"Server", u"Сервер"}, 0, 55, boolean, false, true, false, none},
        {core::make_guid("{D12660A6-7298-4AE2-A332-B95A6459A280}"), {u"ExternalConnection", u"ВнешнееСоединение"}, 0, 55, boolean,
         false, true, false, none},
    };
    return rows;
}

}  // namespace korvane
