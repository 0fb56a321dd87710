// Default answers of object values: ObjectValueCore and ValueImplBase.
#include "platform/core/value_impl_base.h"

#include "platform/core/itype.h"
#include "platform/core/language.h"
#include "platform/core/type.h"

namespace core {

bool ObjectValueCore::getString(wstring& out) {
    out.clear();
    return false;
}

bool ObjectValueCore::isEqual(IValue* other) {
    if (other == nullptr) return false;
    InterfacePtr<IUnknown> mine = query_interface<IUnknown>(static_cast<IValue*>(this));
    InterfacePtr<IUnknown> theirs = query_interface<IUnknown>(other);
    return mine && mine == theirs;
}

InterfacePtr<IType> ValueImplBase::getIType() {
    std::lock_guard lock(typeMutex_);
    if (!type_) type_ = Type(typeId_).getIType();
    return type_;
}

bool ValueImplBase::getString(wstring& out) {
    out.clear();
    InterfacePtr<IType> type = getIType();
    if (!type) return false;
    const char16_t* name = type->getTypeString(current_language());
    if (name == nullptr) return false;
    out = name;
    return true;
}

}  // namespace core
