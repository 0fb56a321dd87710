// core::ContextDefExternBase: forwarding of the definition slots to a separate definition object.
#include "platform/core/context_def_extern_base.h"

#include "platform/core/scom_process.h"

namespace core {

// Lets a script object borrow its definition from another object, held by a counted pointer.
// Attaching creates that object through the current process, and from then on each definition
// question is passed to it with the same arguments. Every forwarder tests the pointer first and
// has its own answer for the unattached state, so those calls work before or without an
// attachment.
bool ContextDefExternBase::attachDefinition(const GUID& definitionClassId) {
    // Dropped first, so that with no current process the result is false and not the success of an
    // earlier attachment.
    definition_ = nullptr;
    if (SCOM_Process* process = current_process())
        process->createObject(definitionClassId, nullptr, IContextDefBase::iid, definition_.putVoid());
    // Success is judged by the pointer received; the answer of createObject itself is not looked
    // at.
    return static_cast<bool>(definition_);
}

int32_t ContextDefExternBase::getNProps() { return definition_ ? definition_->getNProps() : 0; }
const char16_t* ContextDefExternBase::getPropName(int32_t prop, int32_t lang) {
    return definition_ ? definition_->getPropName(prop, lang) : nullptr;
}
bool ContextDefExternBase::isPropReadable(int32_t prop) {
    // Unattached objects call every property readable, yet the next method calls none writable;
    // isParamIn and isParamOut also default to true.
    return definition_ ? definition_->isPropReadable(prop) : true;
}
bool ContextDefExternBase::isPropWritable(int32_t prop) { return definition_ && definition_->isPropWritable(prop); }
// The lookup is left to the definition, so whether names are cached is its choice; this class
// keeps no maps.
int32_t ContextDefExternBase::findProp(wstring_view name) { return definition_ ? definition_->findProp(name) : -1; }
int32_t ContextDefExternBase::getNMethods() { return definition_ ? definition_->getNMethods() : 0; }
const char16_t* ContextDefExternBase::getMethodName(int32_t method, int32_t lang) {
    return definition_ ? definition_->getMethodName(method, lang) : nullptr;
}
int32_t ContextDefExternBase::getNParams(int32_t method) { return definition_ ? definition_->getNParams(method) : 0; }
bool ContextDefExternBase::isParamIn(int32_t method, int32_t param) {
    return definition_ ? definition_->isParamIn(method, param) : true;
}
bool ContextDefExternBase::isParamOut(int32_t method, int32_t param) {
    return definition_ ? definition_->isParamOut(method, param) : true;
}
bool ContextDefExternBase::getParamDefValue(int32_t method, int32_t param, GenericValue* out) {
    // When this answers false for lack of a definition, `out` is left untouched.
    return definition_ && definition_->getParamDefValue(method, param, out);
}
bool ContextDefExternBase::hasRetVal(int32_t method) { return definition_ && definition_->hasRetVal(method); }
int32_t ContextDefExternBase::findMethod(wstring_view name) { return definition_ ? definition_->findMethod(name) : -1; }

bool ContextDefExternBase::getPropVal(int32_t, GenericValue&) { return false; }
bool ContextDefExternBase::setPropVal(int32_t, const GenericValue&) { return false; }
bool ContextDefExternBase::call(int32_t, GenericValue*, std::vector<GenericValue*>&) { return false; }

}  // namespace core
