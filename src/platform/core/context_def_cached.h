// core::ContextDefCached: the name caches behind findProp and findMethod of script objects.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/icontext.h"
#include "platform/core/wstring.h"

namespace core {

// Two maps (properties, methods) from a name in either language to its index, letter case
// ignored (the system's one case fold), each made with the size hint 100. A cache that was not
// filled answers from the definition's current names (ContextDefNoncached), so objects that never
// fill it still find their names. Filled once while the object is built; read-only afterwards,
// so lookups need no lock.
class ContextDefCached {
public:
    ContextDefCached();

    // Enters every index under its English and its Russian name; the first index entered under a
    // name keeps it. Safe to call again: the map is rebuilt.
    void initPropsCache(IContextDefBase* definition);
    void initMethodsCache(IContextDefBase* definition);

    int32_t findProp(IContextDefBase* definition, wstring_view name) const;
    int32_t findMethod(IContextDefBase* definition, wstring_view name) const;

    bool propsCached() const { return maps_ && maps_->propsCached; }
    bool methodsCached() const { return maps_ && maps_->methodsCached; }

private:
    struct NoCaseHash {
        size_t operator()(const wstring& s) const;
    };
    struct NoCaseEqual {
        bool operator()(const wstring& a, const wstring& b) const;
    };
    using NameMap = std::unordered_map<wstring, int32_t, NoCaseHash, NoCaseEqual>;

    struct Maps {
        bool propsCached = false;
        bool methodsCached = false;
        NameMap props;
        NameMap methods;
    };
    // Made by the first fill: script objects made in numbers (every row of a value table) carry
    // one pointer until asked for a name.
    Maps& maps();

    std::unique_ptr<Maps> maps_;
};

}  // namespace core
