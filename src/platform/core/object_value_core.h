// core::ObjectValueCore: the IValue part of an object value, with the platform's default answers.
#pragma once

#include "platform/core/ivalue.h"

namespace core {

// List it in core::Implements<...>: no type, no data pointer, no Boolean, number or date form, no
// presentation, and equality by identity (the same object).
class ObjectValueCore : public IValue {
public:
    static constexpr GUID iid = IValue::iid;

    InterfacePtr<IType> getIType() override { return nullptr; }
    void* getDataPtr() override { return nullptr; }
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric&) override { return false; }
    bool getString(wstring& out) override;
    bool getDate(Date&) override { return false; }
    bool isEqual(IValue* other) override;

protected:
    ~ObjectValueCore() = default;
};

}  // namespace core
