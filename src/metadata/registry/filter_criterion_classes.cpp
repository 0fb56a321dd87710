// The class records of the filter criteria: the generated-types provider, which the host finds by
// its category, and the definitions of the criteria collection and of a criterion's manager.
#include "metadata/registry/filter_criterion_types.h"
#include "metadata/registry/filter_definitions.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {

const core::CategoryMapEntry provider_categories[] = {{core::category_implemented, &IGeneratedTypesProvider::iid},
                                                      {0, nullptr}};
const core::CategoryMapEntry* provider_category_map() { return provider_categories; }

const ClassRegistrar filter_criterion_types_record{core::make_class_record(
    CLSID_FilterCriterionTypes, &core::create_instance<FilterCriterionTypes>, 1, nullptr, nullptr,
    &provider_category_map)};
const ClassRegistrar filters_manager_definition_record{
    core::make_class_record(CLSID_FiltersManagerDefinition, &core::create_instance<FiltersManagerDefinition>)};
const ClassRegistrar filter_list_definition_record{
    core::make_class_record(CLSID_FilterListDefinition, &core::create_instance<FilterListDefinition>)};
const ClassRegistrar filter_manager_definition_record{
    core::make_class_record(CLSID_FilterManagerDefinition, &core::create_instance<FilterManagerDefinition>)};

}  // namespace

}  // namespace korvane
