// The text forms of a GUID: braced, unbraced, compact and storage order, and reading them back.
#pragma once

#include <optional>

#include "platform/core/guid.h"
#include "platform/core/wstring.h"

namespace core {

// "{8182374E-7600-47BF-974E-05F8E0432420}": the braced 8-4-4-4-12 form in upper case, the
// platform's text of a GUID (profile and lock names, content keys, event-log record ids).
wstring to_string(const GUID& g);
// "8182374E-7600-47BF-974E-05F8E0432420": the same without braces, for storage entry names.
wstring to_string_unbraced(const GUID& g);
// "8182374E760047BF974E05F8E0432420": text order, no dashes; one lexer word (temporary table
// names).
wstring to_compact_string(const GUID& g);
// "4E3782810076BF47974E05F8E0432420": the 16 bytes as they lie in memory, high nibble first.
// The first three groups appear byte-reversed compared with the braced form.
wstring to_storage_hex(const GUID& g);

// Reads the braced or unbraced 8-4-4-4-12 form in either case; anything else gives no value.
std::optional<GUID> from_string(wstring_view text);
// Reads the 32-digit storage-order form in either case; anything else gives no value.
std::optional<GUID> from_storage_hex(wstring_view text);

// The 16 bytes in memory order (Data1, Data2, Data3 little-endian, then Data4), and back.
void guid_to_bytes(const GUID& g, uint8_t out[16]);
GUID guid_from_bytes(const uint8_t bytes[16]);
// Orders GUIDs by their 16 bytes in memory order (Data1's lowest byte first).
bool bytes_less(const GUID& a, const GUID& b);

}  // namespace core
