// The array ("list of references"): a script collection of values by position.
#pragma once

#include <cstdint>

#include "platform/core/collection_interfaces.h"

namespace core {

inline constexpr GUID CLSID_Array = make_guid("{1BB40B60-BBFA-11D5-A3C1-0050BAE0A776}");

// Elements are values. The object also answers IIndexedValues, IValueEnumerable (iteration
// refuses to go on after a change), ICloneable (a copy of the elements), IValue (type
// type_id_array) and IContext (Count, UBound, Add, Insert, Get, Set, Delete, Clear, Find).
class IValueArray : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{B98D9CE2-D69F-4A6A-B49E-B25416CD866F}");

    virtual Value makeElement(const Value& value) = 0;             // slot 3: the element of a value
    virtual int32_t count() = 0;                                   // slot 4
    virtual bool get(int32_t index, Value& out) = 0;               // slot 5: false out of range
    virtual void clear(int32_t reserve) = 0;                       // slot 6
    virtual void append(const Value& element) = 0;                 // slot 7
    virtual bool insert(int32_t index, const Value& element) = 0;  // slot 8: 0..count
    virtual bool set(int32_t index, const Value& element) = 0;     // slot 9
    virtual bool remove(int32_t index) = 0;                        // slot 10
    virtual int32_t find(const Value& value) = 0;                  // slot 11: -1 if absent
};

HRESULT create_array_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IValueArray> make_value_array();

}  // namespace core
