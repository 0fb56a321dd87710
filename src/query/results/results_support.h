// Small helpers that several sources of the result folder share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "query/compiler/result_tree.h"

namespace korvane::query {

// The flags of the total records of the result tree.
inline constexpr uint16_t totals_mask = row_group_total | row_hierarchy_total | row_overall_total;  // 0x0023
// Records with none of these flags are detail records (a transparent record is not one).
inline constexpr uint16_t non_detail_mask = totals_mask | row_transparent;  // 0x0033

// Whether `list` holds `code`.
inline bool list_contains(const std::vector<int32_t>& list, int32_t code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace korvane::query
