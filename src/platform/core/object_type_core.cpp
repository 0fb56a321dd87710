// core::ObjectTypeCore defaults and the registration of type objects.
#include "platform/core/object_type_core.h"

#include "platform/core/class_factory.h"
#include "platform/core/language.h"
#include "platform/core/scom_process.h"
#include "platform/core/type.h"

namespace core {

// Gives a type object its default code and its presentation in the process language, and registers
// type objects by wrapping a creator function in a class factory that goes to the process under
// the type id.
int32_t ObjectTypeCore::getTypeCode() { return Type::Object; }

bool ObjectTypeCore::getString(wstring& out) {
    // With no name for the language, `out` is emptied and false returned.
    const char16_t* name = term_string(names_, current_language());
    out = name ? wstring(name) : wstring();
    return name != nullptr;
}

HRESULT register_type_object(SCOM_Process& process, const GUID& typeId, InstanceCreator creator) {
    InterfacePtr<IClassFactory> factory;
    HRESULT hr = create_class_object(creator, IClassFactory::iid, factory.putVoid());
    if (hr < 0) return hr;
    return process.registerType(typeId, factory.get(), true);
}

}  // namespace core
