// core::ContextDefExtCore: information records from the type answers of a definition.
#include "platform/core/context_def_ext_core.h"

namespace core {

namespace {

// Builds information records by joining two sources: names from the object's definition interface
// and types from the overridable type methods. A missing definition or name becomes an empty
// string, and a missing type becomes the "any type" mark, so the property and method records are
// fully overwritten in those fields either way.
wstring name_or_empty(const char16_t* name) { return name ? wstring(name) : wstring(); }

}  // namespace

void ContextDefExtCore::getElementInfo(ContextValueInfo& info) {
    // For a non-collection `info.type` is left as the caller passed it, so anyType has to be read
    // first.
    if (!isCollection()) {
        info.anyType = true;
        return;
    }
    info.type = elementType();
    info.anyType = false;
}

bool ContextDefExtCore::getPropInfo(int32_t prop, ContextValueInfo& info) {
    // The names belong to another part of the same object, hence the query on `this`; without that
    // part the type is still looked up and returned.
    InterfacePtr<IContextDefBase> definition = query_interface<IContextDefBase>(this);
    info.englishName = name_or_empty(definition ? definition->getPropName(prop, 0) : nullptr);
    info.russianName = name_or_empty(definition ? definition->getPropName(prop, 1) : nullptr);
    TypeDomainPattern type;
    const bool typed = getPropType(prop, type);
    // The type is received in a local, so anything an override wrote before answering false is
    // discarded.
    info.type = typed ? type : TypeDomainPattern();
    info.anyType = !typed;
    return typed;
}

bool ContextDefExtCore::getMethodReturnInfo(int32_t method, ContextValueInfo& info) {
    InterfacePtr<IContextDefBase> definition = query_interface<IContextDefBase>(this);
    info.englishName = name_or_empty(definition ? definition->getMethodName(method, 0) : nullptr);
    info.russianName = name_or_empty(definition ? definition->getMethodName(method, 1) : nullptr);
    TypeDomainPattern type;
    const bool typed = getMethodReturnType(method, type);
    info.type = typed ? type : TypeDomainPattern();
    info.anyType = !typed;
    return typed;
}

void ContextDefExtCore::reserved9(void** out) {
    // Clears the caller's pointer, so it never reads a leftover value as a result.
    if (out != nullptr) *out = nullptr;
}

bool ContextDefExtCore::reserved14(int32_t, void** out) {
    if (out != nullptr) *out = nullptr;
    return false;
}

}  // namespace core
