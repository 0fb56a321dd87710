// The class records of the filter criteria: the generated-types provider, which the host finds by
// its category, the definitions of the criteria collection, a criterion's list and its manager,
// and the list's filter type, filter value and list object.
#include "metadata/registry/filter_criterion_types.h"
#include "metadata/registry/filter_definitions.h"
#include "metadata/registry/filter_list.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {

const core::CategoryMapEntry provider_categories[] = {{core::category_implemented, &IGeneratedTypesProvider::iid},
                                                      {0, nullptr}};
const core::CategoryMapEntry* provider_category_map() { return provider_categories; }

const ClassRegistrar filter_criterion_types_record{
    core::make_class_record(CLSID_FilterCriterionTypes, &core::create_instance<FilterCriterionTypes>, 1, nullptr,
                            nullptr, &provider_category_map)};
const ClassRegistrar filters_manager_definition_record{
    core::make_class_record(CLSID_FiltersManagerDefinition, &core::create_instance<FiltersManagerDefinition>)};
const ClassRegistrar filter_list_definition_record{
    core::make_class_record(CLSID_FilterListDefinition, &core::create_instance<FilterListDefinition>)};
const ClassRegistrar filter_manager_definition_record{
    core::make_class_record(CLSID_FilterManagerDefinition, &core::create_instance<FilterManagerDefinition>)};

const ClassRegistrar filter_list_filter_type_record{
    core::make_class_record(CLSID_FilterListFilterType, &core::create_instance<FilterListFilterType>, 1)};
const ClassRegistrar filter_list_filter_record{
    core::make_class_record(CLSID_FilterListFilter, &core::create_instance<FilterListFilter>)};
const ClassRegistrar filter_list_object_record{
    core::make_class_record(CLSID_FilterListObject, &core::create_instance<FilterListObject>)};

}  // namespace

}  // namespace korvane
