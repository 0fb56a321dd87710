// The ComparisonType enumeration's ordinals and class ids: how a filter item compares its field.
#pragma once

#include <cstdint>

#include "platform/core/guid.h"

namespace korvane {

// What filter items store, the filter block writes and the condition text reads.
enum ComparisonKind : int32_t {
    comparison_equal = 0,
    comparison_not_equal = 1,
    comparison_less = 2,
    comparison_less_or_equal = 3,
    comparison_greater = 4,
    comparison_greater_or_equal = 5,
    comparison_interval = 6,
    comparison_interval_including_bounds = 7,
    comparison_interval_including_lower_bound = 8,
    comparison_interval_including_upper_bound = 9,
    comparison_contain = 10,
    comparison_in_list = 11,
    comparison_in_list_by_hierarchy = 12,
    comparison_not_in_list = 13,
    comparison_not_in_list_by_hierarchy = 14,
};
inline constexpr int32_t comparison_kind_count = 15;

// The kinds whose value is a value list.
constexpr bool is_list_comparison(int32_t kind) {
    return kind >= comparison_in_list && kind <= comparison_not_in_list_by_hierarchy;
}
// The kinds that compare with a lower and an upper bound.
constexpr bool is_interval_comparison(int32_t kind) {
    return kind >= comparison_interval && kind <= comparison_interval_including_upper_bound;
}

// The value type (its class id is the type id of every value), the factory's type, and the factory
// that scripts see as ComparisonType (created by class id; answers core::IEnumValFactory).
inline constexpr core::GUID CLSID_ComparisonTypeValueType = core::make_guid("{B1B064F3-AE38-49BF-8C6D-390C65FD94AF}");
inline constexpr core::GUID CLSID_ComparisonTypeFactoryType = core::make_guid("{F5B33F41-5396-4640-91E3-7EB1931D567A}");
inline constexpr core::GUID CLSID_ComparisonTypeFactory = core::make_guid("{A3A34E93-80C4-4EFB-A4FC-E21A232927EE}");

}  // namespace korvane
