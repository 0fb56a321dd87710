// korvane::PhysicalColumn: one column of a physical table, as the schema describes it and the engine
// connection creates it.
#pragma once

#include <cstdint>

#include "platform/core/wstring.h"

namespace korvane {

// One physical column.
struct PhysicalColumn {
    int32_t kind = 0;  // SqlTypeKind of the column
    core::wstring name;
    uint8_t keyFlag = 0;   // 1 on a REF SELF column
    uint8_t keyFlag2 = 0;  // 1 on a REF SELF column
    uint8_t nullable = 0;
    int32_t length = 0;
    int32_t scale = 0;
    uint8_t varying = 0;

    friend bool operator==(const PhysicalColumn&, const PhysicalColumn&) = default;
};

}  // namespace korvane
