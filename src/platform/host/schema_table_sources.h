// The host's stand-in for the components that provide metadata tables: every top-level table of
// the physical schema in force becomes a query source named as engine SQL names it, and the
// references into a table with a key become values of the table's own reference type.
#pragma once

#include <cstdint>

#include "platform/core/guid.h"
#include "platform/core/unknown.h"

namespace host {

// The provider (category korvane::ITableSourceProvider, answers ISchemaTableSourceProvider).
inline constexpr core::GUID CLSID_SchemaTableSourceProvider = core::make_guid("{2E8C4A71-5D93-4B6F-A0C2-7F1D3E8B9A64}");
// The reference class of the provider's tables (host::SchemaReference).
inline constexpr core::GUID CLSID_SchemaReference = core::make_guid("{2E8C4A72-5D93-4B6F-A0C2-7F1D3E8B9A64}");

// The reference type of the schema table with this number: a fixed 12-byte prefix and the number
// in the last four bytes (big-endian), so that a reference knows its type from itself.
core::GUID schema_reference_type(uint32_t tableNumber);
// The table number that a reference type made by schema_reference_type names; 0 for other ids.
uint32_t schema_reference_table(const core::GUID& typeId);

core::HRESULT create_schema_table_source_provider(core::IUnknown* outer, const core::GUID& riid, void** out);
core::HRESULT create_schema_reference(core::IUnknown* outer, const core::GUID& riid, void** out);

}  // namespace host
