// The class record of the filter-criterion types: a provider of generated types, which the host
// finds by its category.
#include "metadata/registry/filter_criterion_types.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {

const core::CategoryMapEntry provider_categories[] = {{core::category_implemented, &IGeneratedTypesProvider::iid},
                                                      {0, nullptr}};
const core::CategoryMapEntry* provider_category_map() { return provider_categories; }

const ClassRegistrar filter_criterion_types_record{core::make_class_record(
    CLSID_FilterCriterionTypes, &core::create_instance<FilterCriterionTypes>, 1, nullptr, nullptr,
    &provider_category_map)};

}  // namespace

}  // namespace korvane
