// The class records of the list settings: the type objects of the script classes and the
// component classes created by class id.
#include "listsettings/filter.h"
#include "listsettings/filter_item.h"
#include "listsettings/list_settings_types.h"
#include "listsettings/list_settings_vocabulary.h"
#include "module/class_registrar.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

bool filter_item_prop_type(int32_t prop, core::TypeDomainPattern& out) {
    switch (prop) {
        case filter_item_prop_use: out = core::TypeDomainPattern(core::type_id_boolean); return true;
        case filter_item_prop_comparison: out = core::TypeDomainPattern(CLSID_ComparisonTypeValueType); return true;
        case filter_item_prop_name:
        case filter_item_prop_presentation: out = core::TypeDomainPattern(core::type_id_string); return true;
        case filter_item_prop_value_type: out = core::TypeDomainPattern(core::type_id_type_description); return true;
        default: return false;
    }
}

core::InterfacePtr<core::IValue> new_filter_item(core::IType*, core::IContextDefBase* definition) {
    core::InterfacePtr<FilterItem> item = FilterItem::create(definition);
    return item ? item.query<core::IValue>() : nullptr;
}

core::InterfacePtr<core::IValue> new_filter(core::IType*, core::IContextDefBase*) {
    core::InterfacePtr<Filter> filter = Filter::create();
    return filter ? filter.query<core::IValue>() : nullptr;
}

const ListSettingsTypeDef filter_item_type{&CLSID_FilterItemType, &filter_item_names, 5110, &filter_item_tables,
                                           nullptr, &filter_item_prop_type, nullptr, &new_filter_item};
const ListSettingsTypeDef filter_type{&CLSID_FilterType, &filter_names, 5109, nullptr, nullptr, nullptr, nullptr,
                                      &new_filter};

template <const ListSettingsTypeDef& Def>
core::HRESULT type_creator(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return create_list_settings_type(Def, outer, riid, out);
}

const ClassRegistrar filter_item_type_record{
    list_settings_type_record(filter_item_type, &type_creator<filter_item_type>, &core::class_names_of<filter_item_names>)};
const ClassRegistrar filter_type_record{
    list_settings_type_record(filter_type, &type_creator<filter_type>, &core::class_names_of<filter_names>)};
const ClassRegistrar filter_record{core::make_class_record(CLSID_Filter, &core::create_instance<Filter>)};

}  // namespace

}  // namespace korvane
