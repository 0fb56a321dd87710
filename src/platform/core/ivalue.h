// core::IValue: the value side of every object value (its type, and its primitive forms if any).
#pragma once

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class Date;
class IType;
class Numeric;

// The reads answer false when the object has no such form; getString gives its presentation.
class IValue : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{FD7B6CC3-DC8E-11D2-B8D0-008048DA0335}");

    virtual InterfacePtr<IType> getIType() = 0;  // slot 3: the type object, or null
    virtual void* getDataPtr() = 0;              // slot 4: e.g. an enumeration value's int32 ordinal
    virtual bool getBoolean(bool& out) = 0;      // slot 5
    virtual bool getNumeric(Numeric& out) = 0;   // slot 6
    virtual bool getString(wstring& out) = 0;    // slot 7
    virtual bool getDate(Date& out) = 0;         // slot 8
    virtual bool isEqual(IValue* other) = 0;     // slot 9
};

}  // namespace core
