// core::EnumValFactoryBase: the factory object of a script enumeration, whose properties are its
// values.
#pragma once

#include <map>
#include <vector>

#include "platform/core/cloneable.h"
#include "platform/core/context_core.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_item.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace core {

// Each factory makes its own value objects at construction (two factories hold different but
// equal values). Its name cache is never filled: names are looked up over the items. It is its
// own definition (getContextDef answers itself) and immutable (cloning answers itself).
class EnumValFactoryBase : public Implements<ValueImplBase, ContextCore, IEnumValFactory, ICloneable> {
public:
    explicit EnumValFactoryBase(const EnumerationDef& def);

    int32_t getNProps() override { return static_cast<int32_t>(values_.size()); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    IContextDefBase* getContextDef() override { return static_cast<ContextCore*>(this); }
    bool getPropVal(int32_t prop, GenericValue& out) override;

    Value getValue(int32_t ordinal) override;
    void getValues(std::vector<Value>& out) override;
    HRESULT clone(IUnknown** out) override;

    // The factory's presentation: the enumeration's name in the process language.
    bool getString(wstring& out) override;

protected:
    // For factories whose values carry presentations: sets that of the value with `ordinal`;
    // false when there is none.
    bool setPresentation(int32_t ordinal, wstring text);

private:
    const EnumerationDef& def_;
    std::vector<Value> values_;
    std::map<int32_t, Value> byOrdinal_;
};

}  // namespace core
