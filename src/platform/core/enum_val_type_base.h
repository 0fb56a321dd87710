// core::EnumValTypeBase: the type object of the values of a script enumeration.
#pragma once

#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_item.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"

namespace core {

// Named by the enumeration's term pair; its values are immutable and made only by a factory.
class EnumValTypeBase : public Implements<ObjectTypeCore, IEnumValReader, IEnumValTypeFactory> {
public:
    explicit EnumValTypeBase(const EnumerationDef& def);

    bool isValueMutable() override { return false; }
    Value deserialize(IInPersistenceStorage* storage) override;
    InterfacePtr<IEnumValFactory> enumValFactory() override;

private:
    const EnumerationDef& def_;
};

}  // namespace core
