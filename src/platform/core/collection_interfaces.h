// The platform's collection interfaces: indexed and keyed access, enumeration and iteration, the
// change count that makes iteration safe, and the key-and-value pair.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace core {

class IValueIterator;

// Items by position from 0 (also called the row values or the indexed values).
class IIndexedValues : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{920E4923-2CAF-4E62-9618-C80B9C3D75EC}");
    virtual int32_t count() = 0;                       // slot 3
    virtual bool item(Value& out, int32_t index) = 0;  // slot 4: false out of range
};

// Items by key (a name, letter case ignored, or another value the collection takes as a key).
class IItemByKey : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{5A92A1F0-3320-48EC-8F1C-A9EF9DCBE8A3}");
    virtual int32_t count() = 0;                          // slot 3
    virtual bool item(Value& out, const Value& key) = 0;  // slot 4: false when absent
};

// A collection that scripts walk with For Each.
class IValueEnumerable : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{487A8C70-62D4-11D4-941D-008048DA11F9}");
    virtual InterfacePtr<IValueIterator> createEnumerator() = 0;  // slot 3
};

// A position in a collection. next raises ContextException when the collection changed since the
// iterator was made or reset (its items would otherwise be skipped or repeated).
class IValueIterator : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A4DE49F0-62BE-11D4-941D-008048DA11F9}");
    virtual HRESULT clone(IValueIterator** out) = 0;  // slot 3
    virtual bool next(Value& out) = 0;                // slot 4: false at the end
    virtual bool reset() = 0;                         // slot 5
    virtual bool skip(int32_t count) = 0;             // slot 6: false when it passes the end
};

// This system's own addition: a count that changes with every change of a collection's items,
// read by iterators to refuse walking a collection that changed under them.
class ICollectionChangeCount : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{6B1F3E2A-74C8-4D0E-A5B9-2C8E1F0D7A31}");
    virtual uint64_t changeCount() = 0;  // slot 3
};

// The platform's enumerator over indexed values.
inline constexpr GUID CLSID_Enumerator = make_guid("{4F226CE1-B9AB-11D5-A3C1-0050BAE0A776}");
class IIndexedEnumerator : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{4F226CE0-B9AB-11D5-A3C1-0050BAE0A776}");
    // Walks `values` from position 0; a collection answering ICollectionChangeCount is watched.
    virtual void attach(IIndexedValues* values) = 0;  // slot 3
};

// A key and its value, as structures and keyed collections hand out their items.
inline constexpr GUID CLSID_KeyAndValue = make_guid("{556B08AB-8EF5-4635-9698-C19F7E52AAF3}");
inline constexpr GUID type_id_key_and_value = make_guid("{9E1B6F1C-2D7A-4C55-8A0E-3F6B2C1D4E71}");
class IKeyAndValue : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{4D87E4FC-64D6-463B-9DF8-51A647D5B259}");
    virtual void set(const Value& key, const Value& value) = 0;  // slot 3
    virtual Value key() = 0;                                     // slot 4
    virtual Value value() = 0;                                   // slot 5
};

}  // namespace core
