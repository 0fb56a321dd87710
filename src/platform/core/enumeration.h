// Creators and registration of the classes of a script enumeration described by an EnumerationDef.
#pragma once

#include "platform/core/class_record.h"
#include "platform/core/enum_val_item.h"
#include "platform/core/unknown.h"

namespace core {

class SCOM_Process;

// The creator protocol (object.h), plain or aggregated, for the factory, the value type object and
// the factory type object of `def` (which must outlive every object made).
HRESULT create_enum_factory(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out);
HRESULT create_enum_value_type(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out);
HRESULT create_enum_factory_type(const EnumerationDef& def, IUnknown* outer, const GUID& riid, void** out);

// Class-record creators for an enumeration of static storage.
template <const EnumerationDef& Def>
HRESULT enum_factory_creator(IUnknown* outer, const GUID& riid, void** out) {
    return create_enum_factory(Def, outer, riid, out);
}
template <const EnumerationDef& Def>
HRESULT enum_value_type_creator(IUnknown* outer, const GUID& riid, void** out) {
    return create_enum_value_type(Def, outer, riid, out);
}
template <const EnumerationDef& Def>
HRESULT enum_factory_type_creator(IUnknown* outer, const GUID& riid, void** out) {
    return create_enum_factory_type(Def, outer, riid, out);
}

// Registers the two type objects of the enumeration with the process's types (so Type(id) finds
// them); the classes themselves go into class records.
template <const EnumerationDef& Def>
void register_enumeration_types(SCOM_Process& process);
void register_enumeration_types(SCOM_Process& process, const GUID& valueTypeId, InstanceCreator valueType,
                                const GUID& factoryTypeId, InstanceCreator factoryType);

template <const EnumerationDef& Def>
void register_enumeration_types(SCOM_Process& process) {
    register_enumeration_types(process, Def.valueTypeId, &enum_value_type_creator<Def>, Def.factoryTypeId,
                               &enum_factory_type_creator<Def>);
}

}  // namespace core
