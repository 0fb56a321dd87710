// core::ContextDefExternBase: the IContext part of a script object whose definition is a separate
// object.
#pragma once

#include "platform/core/context_def_slots.h"
#include "platform/core/icontext.h"

namespace core {

// List it in core::Implements<...>. The class's constructor attaches the definition: by the class
// id of a definition class (one object of it is created through the current process) or a given
// definition object. Slots 3-15 forward
// unchanged to the definition, slot 16 answers it; getPropVal, setPropVal and call answer false
// until the class overrides them. Without a definition (the class could not be created) the object
// defines nothing: 0 properties and methods, -1 for every name; hasDefinition() tells, and a
// construction hook should refuse the object then.
class ContextDefExternBase : public IContext {
public:
    static constexpr GUID iid = IContext::iid;
    static bool also_answers(const GUID& riid) { return riid == IContextDefBase::iid; }

    ContextDefExternBase() = default;

    CORE_CONTEXT_DEF_SLOTS

    IContextDefBase* getContextDef() override { return definition_.get(); }
    bool getPropVal(int32_t prop, GenericValue& out) override;
    bool setPropVal(int32_t prop, const GenericValue& value) override;
    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override;

    bool hasDefinition() const { return static_cast<bool>(definition_); }
    IContextDefBase* definition() const { return definition_.get(); }

protected:
    ~ContextDefExternBase() = default;
    // False when the class cannot be created (no process, not registered, no definition).
    bool attachDefinition(const GUID& definitionClassId);
    void attachDefinition(IContextDefBase* definition) { definition_ = InterfacePtr<IContextDefBase>(definition); }

private:
    InterfacePtr<IContextDefBase> definition_;
};

}  // namespace core
