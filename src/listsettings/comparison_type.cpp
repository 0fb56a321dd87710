// The ComparisonType enumeration: items, presentation table and the class records of its classes.
#include "listsettings/comparison_type.h"

#include "globalctx/service_accessors.h"
#include "listsettings/list_settings_support.h"
#include "module/class_registrar.h"
#include "platform/core/enumeration.h"
#include "platform/core/itype.h"

namespace korvane {

namespace {

// Describes one enumeration through tables and registers its classes with the platform. The items
// give each value its names in two languages, the definition joins them with the class ids, and a
// separate table links each value to a message. The class records hand the definition to the
// platform's creators as a template argument. When a factory is built, its constructor passes the
// definition to the base class and then walks the message table, so a new value needs a row in
// both tables.
constexpr core::EnumValItem comparison_items[] = {
    {comparison_equal, {u"Equal", u"Равно"}},
    {comparison_not_equal, {u"NotEqual", u"НеРавно"}},
    {comparison_less, {u"Less", u"Меньше"}},
    {comparison_less_or_equal, {u"LessOrEqual", u"МеньшеИлиРавно"}},
    {comparison_greater, {u"Greater", u"Больше"}},
    {comparison_greater_or_equal, {u"GreaterOrEqual", u"БольшеИлиРавно"}},
    {comparison_interval, {u"Interval", u"Интервал"}},
    {comparison_interval_including_bounds, {u"IntervalIncludingBounds", u"ИнтервалВключаяГраницы"}},
    {comparison_interval_including_lower_bound, {u"IntervalIncludingLowerBound", u"ИнтервалВключаяНачало"}},
    {comparison_interval_including_upper_bound, {u"IntervalIncludingUpperBound", u"ИнтервалВключаяОкончание"}},
    {comparison_contain, {u"Contain", u"Содержит"}},
    {comparison_in_list, {u"InList", u"ВСписке"}},
    {comparison_in_list_by_hierarchy, {u"InListByHierarchy", u"ВСпискеПоИерархии"}},
    {comparison_not_in_list, {u"NotInList", u"НеВСписке"}},
    {comparison_not_in_list_by_hierarchy, {u"NotInListByHierarchy", u"НеВСпискеПоИерархии"}},
};
// The definition below passes comparison_kind_count as the length of this array, so a row added or
// dropped without changing the constant stops the build. The presentation table has no such check.
static_assert(std::size(comparison_items) == comparison_kind_count);

}  // namespace

const core::EnumerationDef comparison_type_enumeration{CLSID_ComparisonTypeValueType,
                                                       CLSID_ComparisonTypeFactoryType,
                                                       CLSID_ComparisonTypeFactory,
                                                       {u"ComparisonType", u"ВидСравнения"},
                                                       comparison_items,
                                                       comparison_kind_count};

// Rows are matched to values by ordinal, not by position. The closing row is required: the
// factory's loop has no other bound.
const ComparisonPresentation comparison_presentations[] = {
    {comparison_equal, 703},
    {comparison_not_equal, 704},
    {comparison_less, 603},
    {comparison_less_or_equal, 705},
    {comparison_greater, 706},
    {comparison_greater_or_equal, 707},
    {comparison_interval, 99},
    {comparison_interval_including_bounds, 100},
    {comparison_interval_including_lower_bound, 101},
    {comparison_interval_including_upper_bound, 102},
    {comparison_contain, 103},
    {comparison_in_list, 108},
    {comparison_in_list_by_hierarchy, 109},
    {comparison_not_in_list, 110},
    {comparison_not_in_list_by_hierarchy, 111},
    {0, 0},
};

// The base class must receive the definition first, because setPresentation then addresses its
// values by ordinal.
ComparisonTypeFactory::ComparisonTypeFactory() : EnumValFactoryBase(comparison_type_enumeration) {
    for (const ComparisonPresentation* row = comparison_presentations; row->messageId != 0; ++row)
        setPresentation(row->ordinal, load_message(row->messageId));
}

namespace {

// The value type's record names the enumeration; the record is filled on every call.
const char16_t* const* comparison_type_names() {
    // Static, because the caller receives a bare pointer to the list. The null entry marks its
    // end, and the names themselves belong to the definition.
    static const char16_t* list[3];
    list[0] = comparison_type_enumeration.names.english;
    list[1] = comparison_type_enumeration.names.russian;
    list[2] = nullptr;
    return list;
}

// The value type is a script value type of the platform (listed under the type category).
const ClassRegistrar value_type_record{
    core::make_class_record(CLSID_ComparisonTypeValueType, &core::enum_value_type_creator<comparison_type_enumeration>,
                            1, nullptr, &comparison_type_names, &list_settings_type_category_map)};
// Registered without a names function or category map, unlike the value type above.
const ClassRegistrar factory_type_record{core::make_class_record(
    CLSID_ComparisonTypeFactoryType, &core::enum_factory_type_creator<comparison_type_enumeration>, 1)};
// The plain creator is enough here, since the factory's own constructor supplies the definition.
const ClassRegistrar factory_record{
    core::make_class_record(CLSID_ComparisonTypeFactory, &core::create_instance<ComparisonTypeFactory>, 1)};

}  // namespace

}  // namespace korvane
