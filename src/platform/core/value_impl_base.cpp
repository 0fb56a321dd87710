// Default answers of object values: ObjectValueCore and ValueImplBase.
#include "platform/core/value_impl_base.h"

#include "platform/core/itype.h"
#include "platform/core/language.h"
#include "platform/core/type.h"

namespace core {

// Gives object values their default behaviour: no text, equality by identity, and, for registered
// types, a type object looked up on demand, cached and used to supply the presentation.
bool ObjectValueCore::getString(wstring& out) {
    out.clear();
    return false;
}

bool ObjectValueCore::isEqual(IValue* other) {
    if (other == nullptr) return false;
    // Both sides are reduced to IUnknown first, since one object may have different pointers for
    // its different interfaces.
    InterfacePtr<IUnknown> mine = query_interface<IUnknown>(static_cast<IValue*>(this));
    InterfacePtr<IUnknown> theirs = query_interface<IUnknown>(other);
    return mine && mine == theirs;
}

ValueImplBase::~ValueImplBase() {
    if (IType* type = type_.load(std::memory_order_acquire)) type->release();
}

InterfacePtr<IType> ValueImplBase::getIType() {
    IType* known = type_.load(std::memory_order_acquire);
    if (known == nullptr) {
        InterfacePtr<IType> found = Type(typeId_).getIType();
        // A failed lookup is not remembered, so the next call tries again.
        if (!found) return nullptr;
        // Two threads may find it at once: the first keeps its reference, the other drops its own.
        IType* expected = nullptr;
        if (type_.compare_exchange_strong(expected, found.get(), std::memory_order_acq_rel)) {
            // This reference belongs to type_ and is released by the destructor; `found` drops its
            // own on leaving.
            found->addRef();
            known = found.get();
        } else {
            // The failed exchange has put the other thread's pointer into `expected`.
            known = expected;
        }
    }
    return InterfacePtr<IType>(known);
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
