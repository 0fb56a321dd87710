// core::Type: one value type, as its code and its type id.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/core/guid.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/unknown.h"

namespace core {

// The primitive types have fixed codes and ids (type_ids.h); every other type has the code Object
// and is known by its id, whose type object the process makes (SCOM_Process::createTypeObject).
class Type {
public:
    enum Code : int {
        Undefined = 0,
        Null = 1,
        Boolean = 2,
        Number = 3,
        String = 4,
        Date = 5,
        Object = 100,
    };

    Type() = default;  // Undefined
    // A primitive type by code 0..5; any other code raises core::Exception (an object type needs its id).
    explicit Type(Code code);
    // The primitive type with this id, else the object type of this id (the null id: an object of
    // an unknown type).
    explicit Type(const GUID& typeId);
    // The type of a type object: its id (and code); Undefined for a null pointer.
    explicit Type(IType* typeObject);

    Code code() const { return code_; }
    const GUID& getTypeID() const { return id_; }
    bool isPrimitive() const { return code_ != Object; }

    // The type object registered with the current process for this id, or null.
    InterfacePtr<IType> getIType() const;
    // Whether the current process knows a type object for this id.
    bool isResolvable() const { return static_cast<bool>(getIType()); }
    // A new empty object value of the type (through its type object); null for primitive types and
    // types that the process does not know.
    InterfacePtr<IValue> createIValue() const;

    friend bool operator==(const Type& a, const Type& b) { return a.id_ == b.id_; }

private:
    Code code_ = Undefined;
    GUID id_;
};

// The id of the primitive type with code 0..5; the null GUID for any other code.
const GUID& primitive_type_id(int code);

}  // namespace core

template <>
struct std::hash<core::Type> {
    size_t operator()(const core::Type& t) const noexcept { return core::GuidHash()(t.getTypeID()); }
};
