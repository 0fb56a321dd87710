// Column type texts of one type component (CAST targets, empty values, temporary-table columns).
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "interfaces/dbms_kind.h"
#include "platform/core/wstring.h"

namespace korvane {

// "NUMERIC(" precision "," scale ")", a precision of 0 written as 1.
void appendNumericTypeText(const SqlTypeComponent& component, core::wstring& out);
core::wstring numericTypeText(const SqlTypeComponent& component);

// The column type of the component; tableNumber asks for the table-number column of a reference.
// Empty when the kind has no column type (UNDEFINED, the type of NULL, BOOLEAN of an unknown
// dialect).
core::wstring columnTypeText(const SqlTypeComponent& component, bool tableNumber, int32_t dbmsKind);

}  // namespace korvane
