// The system enumerations: items in list order and the class records of their twelve classes.
#include "globalctx/system_enumerations.h"

#include "interfaces/event_log.h"
#include "module/class_registrar.h"
#include "platform/core/enumeration.h"

namespace korvane {

namespace {

// Defines four enumerations that scripts see under English and Russian names, and registers their
// classes. Each is built in three layers: a table of items, a definition joining the table to its
// ids and names, and a records object that registers a value type, a factory type and a factory.
// The definition is a template argument of the creators, so each class is tied to its enumeration
// at compile time. A new enumeration needs all three layers.
constexpr core::EnumValItem iteration_items[] = {
    {iteration_linear, {u"Linear", u"Прямой"}},
    {iteration_by_groups, {u"ByGroups", u"ПоГруппировкам"}},
    {iteration_by_groups_with_hierarchy, {u"ByGroupsWithHierarchy", u"ПоГруппировкамСИерархией"}},
};
// Each row pairs a constant with its two names. The constant, not the row's place, carries the
// ordinal, so rows can be moved without changing stored numbers, though the list order changes.
constexpr core::EnumValItem record_type_items[] = {
    {record_detail, {u"DetailRecord", u"ДетальнаяЗапись"}},
    {record_group_total, {u"GroupTotal", u"ИтогПоГруппировке"}},
    {record_total_by_hierarchy, {u"TotalByHierarchy", u"ИтогПоИерархии"}},
    {record_overall, {u"Overall", u"ОбщийИтог"}},
};
// The list order differs from the ordinal order: Information stands third.
constexpr core::EnumValItem message_status_items[] = {
    {message_without_status, {u"WithoutStatus", u"БезСтатуса"}},
    {message_ordinary, {u"Ordinary", u"Обычное"}},
    {message_information, {u"Information", u"Информация"}},
    {message_attention, {u"Attention", u"Внимание"}},
    {message_important, {u"Important", u"Важное"}},
    {message_very_important, {u"VeryImportant", u"ОченьВажное"}},
};
// Information is also an item of the message statuses; the two do not clash, because each table
// belongs to its own definition.
constexpr core::EnumValItem event_level_items[] = {
    {event_level_note, {u"Note", u"Примечание"}},
    {event_level_information, {u"Information", u"Информация"}},
    {event_level_warning, {u"Warning", u"Предупреждение"}},
    {event_level_error, {u"Error", u"Ошибка"}},
};

}  // namespace

// The three ids serve the three records of EnumerationRecords, so each must be unique. The last
// number is the length of iteration_items and is written by hand: adding a row means raising 3 to
// 4 here as well.
const core::EnumerationDef query_result_iteration_enumeration{core::make_guid("{FE5DAD88-7ACE-4C95-A422-5BC557F0280F}"),
                                                              core::make_guid("{C125BEDF-B785-4267-951B-50D310DEF8ED}"),
                                                              core::make_guid("{09A28343-E7CB-4178-92E1-5EF6B8E212DC}"),
                                                              {u"QueryResultIteration", u"ОбходРезультатаЗапроса"},
                                                              iteration_items,
                                                              3};
const core::EnumerationDef select_record_type_enumeration{core::make_guid("{955C1F8C-6B8A-4E5A-9D46-99AF8E3964E7}"),
                                                          core::make_guid("{83C2CA64-EE26-476B-A169-F15293388E90}"),
                                                          core::make_guid("{6970F211-D10A-46CD-B495-63C602AB0983}"),
                                                          {u"SelectRecordType", u"ТипЗаписиЗапроса"},
                                                          record_type_items,
                                                          4};
// The count must match the table: 5 would leave out VeryImportant, the last row, and 7 would reach
// past the end.
const core::EnumerationDef message_status_enumeration{core::make_guid("{66C64A63-C5F8-477F-BEBA-0A061835D517}"),
                                                      core::make_guid("{3B522AF7-970D-48F6-AEBF-FE54EFD3BB9B}"),
                                                      core::make_guid("{9EFB4472-A034-4CAD-99EC-0715F9E5225E}"),
                                                      {u"MessageStatus", u"СтатусСообщения"},
                                                      message_status_items,
                                                      6};
const core::EnumerationDef event_log_level_enumeration{core::make_guid("{87345CE9-F140-4D75-92E1-4EDCC38237CB}"),
                                                       core::make_guid("{1CF2ADA0-E99F-4DD6-A19C-1447F2731C0E}"),
                                                       core::make_guid("{45009859-F886-4E02-B964-9456D454912A}"),
                                                       {u"EventLogLevel", u"УровеньЖурналаРегистрации"},
                                                       event_level_items,
                                                       4};

namespace {

// The value type's record carries the enumeration's names; the other two carry none.
template <const core::EnumerationDef& Def>
const char16_t* const* enumeration_names() {
    // Each definition gets its own instantiation and so its own static list, which stays valid
    // after the return. The null marks the end.
    static const char16_t* const list[] = {Def.names.english, Def.names.russian, nullptr};
    return list;
}

// Constructing one object makes the three records of one enumeration, in member order; four
// objects give 4 x 3 = 12 classes. Def is a reference parameter, so it takes only objects with
// static storage, such as the definitions above.
template <const core::EnumerationDef& Def>
struct EnumerationRecords {
    ClassRegistrar valueType{core::make_class_record(Def.valueTypeId, &core::enum_value_type_creator<Def>, 1, nullptr,
                                                     &enumeration_names<Def>)};
    ClassRegistrar factoryType{core::make_class_record(Def.factoryTypeId, &core::enum_factory_type_creator<Def>, 1)};
    ClassRegistrar factory{core::make_class_record(Def.factoryClassId, &core::enum_factory_creator<Def>, 1)};
};

// Nothing reads these objects; their construction does the work, and dropping one would leave its
// enumeration without class records. They stand below the definitions because objects in one
// source file are initialized from top to bottom, so the ids are ready when the records copy them.
const EnumerationRecords<query_result_iteration_enumeration> iteration_records;
const EnumerationRecords<select_record_type_enumeration> record_type_records;
const EnumerationRecords<message_status_enumeration> message_status_records;
const EnumerationRecords<event_log_level_enumeration> event_level_records;

}  // namespace

}  // namespace korvane
