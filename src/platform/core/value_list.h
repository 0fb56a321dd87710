// The value list: values with a presentation, a check mark and a picture, in the order the caller
// keeps them.
#pragma once

#include <cstdint>

#include "platform/core/type_domain_pattern.h"
#include "platform/core/type_ids.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace core {

inline constexpr GUID CLSID_ValueList = make_guid("{649E95CA-E319-4550-9BEF-EE49B4740822}");

// The platform's picture of a list item; only the empty picture exists here.
struct K5Picture {
    friend bool operator==(const K5Picture&, const K5Picture&) { return true; }
};

struct ValueListItemData {
    Value value;
    wstring presentation;
    bool check = false;
    K5Picture picture;
};
ValueListItemData value_list_item(const Value& value, const wstring& presentation = {}, bool check = false,
                                  const K5Picture& picture = {});

// One entry of a list (also an IValue and an IContext with Value, Presentation and Check).
class IValueListItem : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{2C4B8E61-5F0A-4D93-B7E2-91A3C6D05F42}");
    virtual wstring presentation() = 0;                     // slot 3
    virtual Value value() = 0;                              // slot 4
    virtual bool check() = 0;                               // slot 5
    virtual void setValue(const Value& value) = 0;          // slot 6: converted to the list's type
    virtual void setPresentation(const wstring& text) = 0;  // slot 7
    virtual void setCheck(bool check) = 0;                  // slot 8
};

// Indexes from 0. A value type, once set, converts every value put into the list (and those it
// holds) to that type. The object also answers IK5DataSource (lines are the items, whose
// bookmark is the item; columns 0 value, 1 presentation, 2 check), IK5LineValues (the line of a
// value, a line's value and presentation), IIndexedValues (the items),
// IValueEnumerable
// (iteration refuses to go on after a change of the items), ICloneable, IValue
// (type_id_value_list) and IContext (Count, Add, Insert, Get, Delete, Clear, FindByValue,
// IndexOf, Move, SortByValue, SortByPresentation).
class IValueList : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{1A440940-2AAD-4F75-A15B-CAD156CCBC42}");

    virtual void clear(int32_t reserve) = 0;  // slot 3
    virtual int32_t count() = 0;              // slot 4
    // Null when index is outside 0..count.
    virtual InterfacePtr<IValueListItem> insert(int32_t index, const ValueListItemData& item) = 0;  // slot 5
    virtual InterfacePtr<IValueListItem> itemAt(int32_t index) = 0;                                 // slot 6
    virtual int32_t indexOf(IValueListItem* item) = 0;                                              // slot 7
    virtual InterfacePtr<IValueListItem> findByValue(const Value& value) = 0;                       // slot 8
    virtual bool remove(int32_t index) = 0;                                                         // slot 9
    // False (nothing moves) when the item or its new place is outside 0..count-1.
    virtual bool move(int32_t index, int32_t offset) = 0;                         // slot 10
    virtual InterfacePtr<IValueListItem> add(const ValueListItemData& item) = 0;  // slot 11
    virtual void setValueType(const TypeDomainPattern& type) = 0;                 // slot 12
    virtual TypeDomainPattern valueType() = 0;                                    // slot 13
    // direction: 0 ascending, 1 descending; stable; values by compare_values in the global locale.
    virtual void sortByValue(int32_t direction) = 0;         // slot 14
    virtual void sortByPresentation(int32_t direction) = 0;  // slot 15
};

HRESULT create_value_list_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IValueList> make_value_list();

}  // namespace core
