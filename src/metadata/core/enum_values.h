// The platform types and values of metadata enumerations: the type factory that the metadata
// service registers for each enumeration, the type object, the values, and the value factory.
#pragma once

#include "interfaces/md_service.h"
#include "platform/core/class_factory.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/object_value_core.h"

namespace korvane {

// Makes the type object of one enumeration; refuses aggregation.
class EnumTypeFactory final : public core::Implements<core::IClassFactory> {
public:
    explicit EnumTypeFactory(const core::GUID& typeId) : typeId_(typeId) {}
    core::HRESULT createInstance(core::IUnknown* outer, const core::GUID& riid, void** out) override;
    core::HRESULT lockServer(bool) override { return core::S_OK; }

private:
    core::GUID typeId_;
};

// The type object: names and presentation from the service's record of the enumeration.
class EnumType final : public core::Implements<core::ObjectTypeCore> {
public:
    explicit EnumType(const core::GUID& typeId);
    const char16_t* getTypeString(int language) override;
    bool getString(core::wstring& out) override;
    core::InterfacePtr<core::IValue> createIValue() override;
};

// One value: the type and a 32-bit ordinal.
class EnumValue final : public core::Implements<core::ObjectValueCore, IEnumValue> {
public:
    EnumValue(core::IType* type, int32_t ordinal) : type_(type), ordinal_(ordinal) {}

    core::InterfacePtr<core::IType> getIType() override { return type_; }
    // The name of the value in the process language; false without a value record.
    bool getString(core::wstring& out) override;
    bool isEqual(core::IValue* other) override;

    const core::GUID* typeId() override;
    int32_t ordinal() override { return ordinal_; }
    MDEnumValue* valueInfo() override;

private:
    core::InterfacePtr<core::IType> type_;
    int32_t ordinal_;
};

// Values of metadata types by type id (a new instance per use).
class EnumValueFactory final : public core::Implements<IEnumValueFactory> {
public:
    void create(core::Value& out, const core::GUID& typeId, const int32_t* ordinal) override;
};

}  // namespace korvane
