// core::ITypeValue: a type held as a value (what a script gets from Type("Number") and TypeOf).
#pragma once

#include <optional>

#include "platform/core/type.h"
#include "platform/core/unknown.h"

namespace core {

// The value object also answers IValue, of type type_id_type; two such values are equal when their
// types are. The type never changes after creation.
class ITypeValue : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{79874A1E-701B-4D76-9D00-17C652546266}");

    virtual Type type() = 0;  // slot 3
};

// A new value holding `type`.
InterfacePtr<ITypeValue> create_type_value(const Type& type);

// The type held by a value object that answers ITypeValue; no value for any other object.
std::optional<Type> type_of_type_value(IUnknown* object);

}  // namespace core
