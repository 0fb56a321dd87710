// core::ContextDefNoncached: name lookup over a definition's current names, done on every call.
#pragma once

#include <cstdint>

#include "platform/core/icontext.h"
#include "platform/core/wstring.h"

namespace core {

// For collections whose properties are their items (the names change with the contents): the
// first index whose English or Russian name equals `name` without regard to letter case; -1 when
// none does or the definition is null.
class ContextDefNoncached {
public:
    static int32_t findProp(IContextDefBase* definition, wstring_view name);
    static int32_t findMethod(IContextDefBase* definition, wstring_view name);
};

}  // namespace core
