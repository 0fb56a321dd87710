// core::IType: the type object of a value type (its code, id, names, and the making of values).
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class IValue;
class Value;

class IType : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{FD7B6CC0-DC8E-11D2-B8D0-008048DA0335}");

    virtual int32_t getTypeCode() = 0;                        // slot 3: Type::Code (100 objects)
    virtual const GUID* getTypeID() = 0;                      // slot 4: the type id, owned by the type
    virtual const char16_t* getTypeString(int language) = 0;  // slot 5: the name; null when none
    virtual bool getString(wstring& out) = 0;                 // slot 6: the presentation
    virtual bool isCOMType() = 0;                             // slot 7
    virtual bool isValueMutable() = 0;                        // slot 8
    virtual InterfacePtr<IValue> createIValue() = 0;          // slot 9: a new empty value
    virtual bool hasCtor(int parameterCount) = 0;             // slot 10
    virtual InterfacePtr<IValue> ctor(const Value* parameters, int count) = 0;  // slot 11
};

}  // namespace core
