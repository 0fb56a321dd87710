// core::EnumValValueBase: a value of a script enumeration (immutable; its data is the ordinal).
#pragma once

#include "platform/core/cloneable.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_item.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace core {

// getDataPtr gives the 32-bit ordinal; getString the item's name in the process language; two
// values are equal when they are of one enumeration type with one ordinal. Cloning answers itself.
class EnumValValueBase : public Implements<ValueImplBase, IEnumValWriter, ICloneable> {
public:
    EnumValValueBase(const EnumerationDef& def, const EnumValItem& item, InterfacePtr<IType> type);

    InterfacePtr<IType> getIType() override { return type_; }
    void* getDataPtr() override { return &item_.ordinal; }
    bool getString(wstring& out) override;
    bool isEqual(IValue* other) override;

    void serialize(IOutPersistenceStorage* storage) override;
    HRESULT clone(IUnknown** out) override;

    const EnumValItem& item() const { return item_; }
    // A text shown for the value besides its name (empty unless the enumeration gives one); set
    // by the factory before the value is handed out.
    const wstring& presentation() const { return presentation_; }
    void setPresentation(wstring text) { presentation_ = std::move(text); }

private:
    const EnumerationDef& def_;
    EnumValItem item_;
    InterfacePtr<IType> type_;
    wstring presentation_;
};

// The presentation of an enumeration value (empty for any other value).
wstring enum_presentation(const Value& value);

// The ordinal of an enumeration value of type `typeId`, or nothing for any other value.
std::optional<int32_t> enum_ordinal(const Value& value, const GUID& typeId);

}  // namespace core
