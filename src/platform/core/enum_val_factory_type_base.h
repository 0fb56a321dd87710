// core::EnumValFactoryTypeBase: the type object of the factory of a script enumeration.
#pragma once

#include "platform/core/context_def_core.h"
#include "platform/core/enum_val_item.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"

namespace core {

// Also the factory's definition: one readable property per item, in list order; no methods.
class EnumValFactoryTypeBase : public Implements<ObjectTypeCore, ContextDefCore> {
public:
    explicit EnumValFactoryTypeBase(const EnumerationDef& def);

    bool isValueMutable() override { return false; }
    int32_t getNProps() override { return def_.count; }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;

private:
    const EnumerationDef& def_;
};

}  // namespace core
