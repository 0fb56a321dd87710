// core::ContextDefCore: the IContextDefBase part of a script-object definition, with the
// platform's default answers.
#pragma once

#include "platform/core/context_def_cached.h"
#include "platform/core/context_def_slots.h"
#include "platform/core/context_tables.h"
#include "platform/core/icontext.h"

namespace core {

// List it in core::Implements<...>. Without tables it defines nothing, with the fixed answers:
// readable true, writable false, no methods, no parameters, in and out true, no defaults, no
// result. With tables it answers from them; indexes out of range give null names, false and 0.
// findProp/findMethod go through the name cache, which fillNameCaches() fills (the construction
// hook of classes with fixed tables); an unfilled cache looks the names up each time.
class ContextDefCore : public IContextDefBase {
public:
    static constexpr GUID iid = IContextDefBase::iid;

    ContextDefCore() = default;

    CORE_CONTEXT_DEF_SLOTS

    // The construction hook: fills both caches from this definition; answers S_OK (0).
    int32_t fillNameCaches();
    ContextDefCached& nameCache() { return cache_; }

protected:
    ~ContextDefCore() = default;
    // The class's tables (static storage), given by its constructor.
    void setTables(const ContextTables* tables) { tables_ = tables; }

private:
    const ContextTables* tables_ = nullptr;
    ContextDefCached cache_;
};

}  // namespace core
