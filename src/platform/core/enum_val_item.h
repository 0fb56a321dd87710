// core::EnumValItem and core::EnumerationDef: the items of a script enumeration and its ids.
#pragma once

#include <cstdint>

#include "platform/core/guid.h"
#include "platform/core/term_string.h"

namespace core {

// One value of an enumeration: its ordinal (what callers store and compare) and its names.
struct EnumValItem {
    int32_t ordinal = 0;
    TermPair names{u"", u""};

    const char16_t* termString(int language) const { return term_string(names, language); }
};

// A whole enumeration as static data: the value type (its class id is the values' type id), the
// factory type, the factory class, the enumeration's name, and the items in list order (the order
// of the factory's properties, which need not be ordinal order).
struct EnumerationDef {
    GUID valueTypeId;
    GUID factoryTypeId;
    GUID factoryClassId;
    TermPair names;
    const EnumValItem* items;
    int32_t count;
};

}  // namespace core
