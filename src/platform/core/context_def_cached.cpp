// The name caches of script objects, and the uncached lookup they fall back to.
#include "platform/core/context_def_cached.h"

#include "platform/core/case_fold.h"
#include "platform/core/context_def_noncached.h"

namespace core {

namespace {

// Finds the index of a property or method by name, either in hash maps filled beforehand or by
// walking the definition's present names. The fill functions read every name through the
// definition's interface and raise a flag per map at the end; the find functions test that flag to
// choose between map and walk. Both routes ignore letter case and prefer the lowest index, so they
// agree as long as the names do not change after the fill.
constexpr size_t name_map_size_hint = 100;

// A definition may give null for a missing name; it matches nothing, not even an empty search
// name.
bool name_matches(const char16_t* candidate, wstring_view name) {
    return candidate != nullptr && equals_nocase(candidate, name);
}

}  // namespace

// Must fold case the same way as NoCaseEqual: two names that compare equal but hash differently
// could land in different buckets and miss each other.
size_t ContextDefCached::NoCaseHash::operator()(const wstring& s) const { return hash_nocase(s); }

bool ContextDefCached::NoCaseEqual::operator()(const wstring& a, const wstring& b) const { return equals_nocase(a, b); }

ContextDefCached::ContextDefCached() = default;

ContextDefCached::Maps& ContextDefCached::maps() {
    if (!maps_) maps_ = std::make_unique<Maps>();
    return *maps_;
}

void ContextDefCached::initPropsCache(IContextDefBase* definition) {
    // Nothing to empty and nothing to read, so no maps are allocated. With maps present, a null
    // definition instead clears the names and leaves the flag down.
    if (definition == nullptr && !maps_) return;
    Maps& m = maps();
    m.props.clear();
    // The flag stays down until the loop is done, so a lookup made by the definition during the
    // fill, or after a fill cut short by an exception, walks the names instead of trusting a
    // partial map.
    m.propsCached = false;
    if (definition == nullptr) return;
    const int32_t count = definition->getNProps();
    m.props.rehash(bucket_count_for(name_map_size_hint));
    // emplace does not overwrite. If property 0 is "Code" and property 3 is "CODE", the second
    // insert is dropped and both spellings find 0.
    for (int32_t i = 0; i < count; ++i)
        for (int lang = 0; lang < 2; ++lang)
            if (const char16_t* name = definition->getPropName(i, lang)) m.props.emplace(name, i);
    m.propsCached = true;
}

void ContextDefCached::initMethodsCache(IContextDefBase* definition) {
    if (definition == nullptr && !maps_) return;
    Maps& m = maps();
    m.methods.clear();
    m.methodsCached = false;
    // The two maps have separate flags, so emptying the methods here leaves cached properties
    // usable.
    if (definition == nullptr) return;
    const int32_t count = definition->getNMethods();
    m.methods.rehash(bucket_count_for(name_map_size_hint));
    for (int32_t i = 0; i < count; ++i)
        for (int lang = 0; lang < 2; ++lang)
            if (const char16_t* name = definition->getMethodName(i, lang)) m.methods.emplace(name, i);
    m.methodsCached = true;
}

int32_t ContextDefCached::findProp(IContextDefBase* definition, wstring_view name) const {
    // Once the map is filled, `definition` is not consulted at all and may be null; names changed
    // since then are seen only after another fill.
    if (!propsCached()) return ContextDefNoncached::findProp(definition, name);
    auto it = maps_->props.find(wstring(name));
    return it == maps_->props.end() ? -1 : it->second;
}

int32_t ContextDefCached::findMethod(IContextDefBase* definition, wstring_view name) const {
    if (!methodsCached()) return ContextDefNoncached::findMethod(definition, name);
    auto it = maps_->methods.find(wstring(name));
    return it == maps_->methods.end() ? -1 : it->second;
}

int32_t ContextDefNoncached::findProp(IContextDefBase* definition, wstring_view name) {
    if (definition == nullptr) return -1;
    const int32_t count = definition->getNProps();
    // Indexes are the outer order: a Russian match at index 1 wins over an English match at index
    // 2.
    for (int32_t i = 0; i < count; ++i)
        if (name_matches(definition->getPropName(i, 0), name) || name_matches(definition->getPropName(i, 1), name))
            return i;
    return -1;
}

int32_t ContextDefNoncached::findMethod(IContextDefBase* definition, wstring_view name) {
    if (definition == nullptr) return -1;
    const int32_t count = definition->getNMethods();
    for (int32_t i = 0; i < count; ++i)
        if (name_matches(definition->getMethodName(i, 0), name) || name_matches(definition->getMethodName(i, 1), name))
            return i;
    return -1;
}

}  // namespace core
