// core::ContextCore: the IContext part of a script object that defines itself, with the platform's
// default answers.
#pragma once

#include "platform/core/context_def_cached.h"
#include "platform/core/context_def_slots.h"
#include "platform/core/context_tables.h"
#include "platform/core/icontext.h"

namespace core {

// List it in core::Implements<...>; the object then answers IContext and IContextDefBase. The
// definition answers are those of ContextDefCore (tables or the fixed answers), getContextDef is
// null, getPropVal/setPropVal/call answer false until a class overrides them. findProp and
// findMethod go through the object's name cache with the object itself as the definition.
class ContextCore : public IContext {
public:
    static constexpr GUID iid = IContext::iid;
    static bool also_answers(const GUID& riid) { return riid == IContextDefBase::iid; }

    ContextCore() = default;

    CORE_CONTEXT_DEF_SLOTS

    IContextDefBase* getContextDef() override { return nullptr; }
    bool getPropVal(int32_t prop, GenericValue& out) override;
    bool setPropVal(int32_t prop, const GenericValue& value) override;
    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override;

    // The construction hook (ScriptObject::FinalConstruct): fills both caches from this object's
    // own definition answers; answers S_OK (0).
    int32_t fillNameCaches();
    ContextDefCached& nameCache() { return cache_; }

protected:
    ~ContextCore() = default;
    // The class's tables (static storage), given by its constructor.
    void setTables(const ContextTables* tables) { tables_ = tables; }

    const ContextTables* tables() const { return tables_; }

private:
    const ContextTables* tables_ = nullptr;
    ContextDefCached cache_;
};

}  // namespace core
