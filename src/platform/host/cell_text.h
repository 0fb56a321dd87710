// The text forms in which the host tool prints values: dates, references, ids and bytes.
#pragma once

#include <cstdint>
#include <span>

#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/guid.h"
#include "platform/core/numeric.h"
#include "platform/core/wstring.h"

namespace host {

// "YYYY-MM-DD hh:mm:ss"; the empty date as the empty text.
core::wstring date_text(const core::Date& date);
// The braced id; the null id as the empty text.
core::wstring guid_text(const core::GUID& id);
// The table number, ":" and the id's 32 hexadecimal digits in storage order.
core::wstring reference_text(const korvane::TableRecordRef& ref);
// Whether the reference names a record (a table number or a non-zero id).
bool is_reference(const korvane::TableRecordRef& ref);
// The exact decimal text with at least `scale` digits after the point (12.5 at scale 2 "12.50",
// 5 "5.00"); digits the value has beyond the scale are kept. A negative scale: the value's own text.
core::wstring numeric_text(const core::Numeric& value, int32_t scale);
// "0x" and two upper-case hexadecimal digits per byte.
core::wstring bytes_text(std::span<const uint8_t> bytes);

}  // namespace host
