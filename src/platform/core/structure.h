// The structure: named values in insertion order, whose names are its script properties.
#pragma once

#include <cstdint>

#include "platform/core/collection_interfaces.h"

namespace core {

inline constexpr GUID CLSID_Structure = make_guid("{7A0C4E52-91D3-4B8F-A6E2-5D13C9F0B824}");
inline constexpr GUID type_id_structure = make_guid("{7A0C4E53-91D3-4B8F-A6E2-5D13C9F0B824}");

// Keys are names (core::is_valid_name), unique without regard to letter case; an item keeps the
// spelling it was first inserted with. The object also answers IItemByKey, IIndexedValues and
// IValueEnumerable (items as key-and-value pairs, in order; iteration refuses to go on after an
// insertion or removal), ICloneable, IValue (type_id_structure) and IContext (the keys as
// writable properties; Insert, Delete, Property, Clear, Count).
class IStructure : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{D55C9347-9320-49E1-B2E6-A1D2B87C1193}");

    virtual int32_t count() = 0;  // slot 3
    // Replaces the value of an existing key; false for a key that is not a name.
    virtual bool insert(const wstring& key, const Value& value) = 0;     // slot 4
    virtual bool property(const wstring& key, Value& out) = 0;           // slot 5
    virtual bool remove(const wstring& key) = 0;                         // slot 6
    virtual void clear() = 0;                                            // slot 7
    virtual bool itemAt(int32_t index, wstring& key, Value& value) = 0;  // slot 8
};

HRESULT create_structure_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IStructure> make_structure();

}  // namespace core
