// The SortDirection enumeration of the platform: 0 ascending, 1 descending.
#pragma once

#include "platform/core/enum_val_item.h"
#include "platform/core/type_ids.h"
#include "platform/core/unknown.h"

namespace core {

// The enumeration's factory class (created by class id to get a SortDirection value by ordinal).
inline constexpr GUID CLSID_SortDirection = make_guid("{F789675D-24F8-4E81-9BA2-B8D9BF8C6E04}");
// The type of the factory object (this system's id).
inline constexpr GUID type_id_sort_direction_factory = make_guid("{3C5E07A1-8F52-4D7B-9E31-6B2A4D0C9F18}");

inline constexpr int32_t sort_ascending = 0;
inline constexpr int32_t sort_descending = 1;

extern const EnumerationDef sort_direction_enumeration;

HRESULT create_sort_direction_factory(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core
