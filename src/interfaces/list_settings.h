// The list settings' interfaces: filter items and filters, the sinks they notify, and their ids.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/md_object.h"
#include "interfaces/table_source.h"
#include "platform/core/child_contexts.h"
#include "platform/core/composite_id.h"
#include "platform/core/term_string.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_interfaces.h"

namespace korvane {

class LiteralFormatter;

// Usage bits of a custom field.
enum CustomFieldFlag : uint32_t {
    custom_field_as_field = 0x01,
    custom_field_as_dimension = 0x02,
    custom_field_in_filter = 0x04,
    custom_field_in_filter_more = 0x08,
    custom_field_in_order = 0x10,
    custom_field_in_filter_list = 0x20,
};
// The bits by which a field may be used in a filter.
inline constexpr uint32_t custom_field_filter_bits = 0x2c;

// One field that list settings may use; a node of a tree of fields.
class ICustomField : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{A3A4B94D-CA45-4A8C-90AA-518BE3D00021}");
    // slot 3: each non-null, non-empty text replaces that language's name; notifies.
    virtual void setNames(const char16_t* english, const char16_t* russian) = 0;
    virtual core::wstring getName(int32_t language) = 0;                               // slot 4
    virtual void setValueList(core::IValueList* list) = 0;                             // slot 5
    virtual core::InterfacePtr<core::IValueList> getValueList() = 0;                   // slot 6
    virtual void setPresentation(const core::wstring& text) = 0;                       // slot 7
    virtual core::wstring getPresentation(std::string_view localeCode) = 0;            // slot 8
    virtual const core::TypeDomainPattern& valueType() = 0;                            // slot 9
    virtual void setValueType(const core::TypeDomainPattern& type) = 0;                // slot 10
    virtual void setFlags(uint32_t flags) = 0;                                         // slot 11
    virtual uint32_t getFlags() = 0;                                                   // slot 12
    virtual void setUserData(int32_t value) = 0;                                       // slot 13
    virtual int32_t getUserData() = 0;                                                 // slot 14
    virtual core::wstring getPath(int32_t language) = 0;                               // slot 15
    virtual ICustomField* getParent() = 0;                                             // slot 16: no reference
    virtual void setParent(ICustomField* parent) = 0;                                  // slot 17
    virtual void addChild(ICustomField* child) = 0;                                    // slot 18
    virtual void getChildren(std::vector<core::InterfacePtr<ICustomField>>& out) = 0;  // slot 19
};

// The available fields of filters and orders: top-level fields in order, found by name.
class ICustomFields : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C30229E1-1F7B-4255-B101-D4641E91E88F}");
    // slot 3: before `position`, or appended when it is beyond the count (compared unsigned).
    virtual void insert(ICustomField* field, uint32_t position) = 0;
    virtual int32_t count() = 0;                                                 // slot 4
    virtual core::InterfacePtr<ICustomField> get(int32_t index) = 0;             // slot 5
    virtual int32_t indexOf(ICustomField* field) = 0;                            // slot 6: -1 when absent
    virtual core::InterfacePtr<ICustomField> find(core::wstring_view name) = 0;  // slot 7
    virtual void remove(ICustomField* field) = 0;                                // slot 8
    virtual void clear() = 0;                                                    // slot 9
    virtual void move(ICustomField* field, int32_t offset) = 0;                  // slot 10
};

// Told of a change of a custom field, and of a custom fields collection.
class ICustomFieldSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D6318FA5-5CED-4F49-ABEE-E4F6A4B14D51}");
    virtual void fieldChanged() = 0;  // slot 3
};
class ICustomFieldsSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{11E04EBE-88B6-4AA7-8A02-D32D4268A119}");
    virtual void fieldsChanged() = 0;  // slot 3
};

// The script value of a custom field: the field object it shows.
class ICustomFieldValue : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B1D2C4A1-C626-431E-92C5-F2D28D477E40}");
    virtual void setField(ICustomField* field) = 0;  // slot 3
    virtual ICustomField* getField() = 0;            // slot 4: no reference
};

inline constexpr core::GUID CLSID_CustomFieldObject = core::make_guid("{54817B18-42E1-4AE5-9A09-1924CFBFF6B3}");
inline constexpr core::GUID CLSID_CustomFieldValue = core::make_guid("{78F78AA6-3DE7-4F17-BB86-4E2129E0345C}");
inline constexpr core::GUID CLSID_CustomFields = core::make_guid("{1CF40763-8995-492C-82D6-B31EA13BDB48}");

// The script classes (the class id is also the type id of the values).
inline constexpr core::GUID CLSID_FilterItemType = core::make_guid("{3BFFCD36-90C6-4CAC-958F-EE9B65288C98}");
inline constexpr core::GUID CLSID_FilterType = core::make_guid("{4652C4EC-1D1D-4AF4-B835-E33FCB43AF8C}");
inline constexpr core::GUID CLSID_FilterItemControlType = core::make_guid("{4C4BEAA0-EFC3-45BF-8698-D7BD951F0FC7}");
inline constexpr core::GUID CLSID_OrderingItemType = core::make_guid("{7B17CF9A-7924-43F3-A2B0-25C566383147}");
inline constexpr core::GUID CLSID_OrderingItemControlType = core::make_guid("{EBB120B8-C62E-4555-9036-6A4087A94856}");
inline constexpr core::GUID CLSID_OrderType = core::make_guid("{0BBD3A56-3629-40A6-BF30-F3EA76D721A5}");
inline constexpr core::GUID CLSID_ListColumnType = core::make_guid("{66D3E735-17B6-44E2-B499-2DB791FF42A5}");
inline constexpr core::GUID CLSID_ListColumnsType = core::make_guid("{99D350DE-2DE4-490D-9B01-53FDBFBEBBE6}");
inline constexpr core::GUID CLSID_FilterSettingsType = core::make_guid("{B6CD02C9-A2F5-4F5B-8678-D62EF585DDDC}");
inline constexpr core::GUID CLSID_OrderSettingType = core::make_guid("{A246DF8A-68B3-43C2-9271-5081AAC52701}");
inline constexpr core::GUID CLSID_CustomFieldType = core::make_guid("{AAD92BB0-9DED-4842-994D-DF04E4A3DAA9}");
inline constexpr core::GUID CLSID_CustomFieldsType = core::make_guid("{4D599114-9432-447F-AB67-2D9AAFBCE68E}");
// The filter object itself (created by this id; saved and re-created by it).
inline constexpr core::GUID CLSID_Filter = core::make_guid("{D28B4599-CC62-4BA4-91D5-EF767FAF6DCF}");
// The description of filter items in general (property ids and their types).
inline constexpr core::GUID CLSID_FilterItemDescriptor = core::make_guid("{CBF4D263-FAAC-4593-B6D9-6CE018F628F6}");

// Property ids by which controls reach an item's properties (core::CompositeID of the number).
enum FilterItemPropertyId : int32_t {
    filter_item_whole = -1,
    filter_item_value = -2,
    filter_item_use = -3,
    filter_item_value_from = -4,
    filter_item_value_to = -5,
    filter_item_comparison = -6,
};

// One record of the content list handed over with a metadata object; kept and copied whole.
struct FilterEntry {
    core::GUID id;
    core::wstring text;
    uint8_t extra[32] = {};
};
using FilterEntryList = std::vector<FilterEntry>;

// Properties reached by property id (a filter item's by the ids above; a filter's items by their
// data ids), for the controls of forms.
class IPropertiesById : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C7E20ADB-7D36-40A1-BD51-10830BD48BE5}");
    virtual void setById(const core::CompositeID& id, const core::Value& value) = 0;  // slot 3
    virtual bool getById(const core::CompositeID& id, core::Value& out) = 0;          // slot 4
    virtual bool isEditable() = 0;                                                    // slot 5
    virtual bool isReadOnly() = 0;                                                    // slot 6
};

// The description of what may be reached by property id: the exposed ids and, per id, the names
// (English, Russian) and the type. It is the platform's child-context description
// (core::IChildContexts, the same id and slots), so design tools that open a filter or an item as a
// child context read it through either declaration; the named operations below are its slots.
class IPropertyDescriptions : public core::IChildContexts {
public:
    static constexpr core::GUID iid = core::IChildContexts::iid;
    int32_t describedCount() { return count(); }                             // slot 3
    core::CompositeID describedId(int32_t index) { return childId(index); }  // slot 4: -1 past the end
    core::CompositeID wholeId() { return noChildId(); }                      // slot 5: -1
    // slot 6: false (outputs untouched) for an id that is not described.
    bool describe(const core::CompositeID& id, core::wstring& name0, core::wstring& name1,
                  core::TypeDomainPattern& type) {
        core::ContextValueInfo info;
        if (!childInfo(id, info)) return false;
        name0 = std::move(info.englishName);
        name1 = std::move(info.russianName);
        type = std::move(info.type);
        return true;
    }
};

class IFilterItem;

// A filter's item by data id: the platform's child-context lookup (core::IChildContextLookup, the
// same id and slot), the item being the child context of its data id.
class IFilterItemById : public core::IChildContextLookup {
public:
    static constexpr core::GUID iid = core::IChildContextLookup::iid;
    core::InterfacePtr<IFilterItem> itemById(const core::CompositeID& dataId);  // slot 3
};

// One condition of a filter. No operation checks its arguments: the filter, the persistence reader
// and controls may set any value, kind and flag. "Effective" answers prefer the field, then the
// metadata object, then what the item stores.
class IFilterItem : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E0F8F1BC-A212-4C62-8F93-3798673EB317}");
    virtual void setField(IColumn* field) = 0;                               // slot 3: retypes
    virtual core::InterfacePtr<IColumn> getField() = 0;                      // slot 4
    virtual void setMetadataObject(IMDObject* object) = 0;                   // slot 5: retypes
    virtual core::InterfacePtr<IMDObject> getMetadataObject() = 0;           // slot 6
    virtual void setStoredId(const core::CompositeID& id) = 0;               // slot 7
    virtual core::CompositeID getStoredId() = 0;                             // slot 8
    virtual void setEntries(const FilterEntryList& entries) = 0;             // slot 9
    virtual FilterEntryList getEntries() = 0;                                // slot 10
    virtual core::TypeDomainPattern getValueType() = 0;                      // slot 11: effective
    virtual void setValueType(const core::TypeDomainPattern& type) = 0;      // slot 12
    virtual void setPresentation(const core::wstring& text) = 0;             // slot 13
    virtual void getPresentation(core::wstring& out, int32_t language) = 0;  // slot 14: effective
    virtual core::Value getValue() = 0;                                      // slot 15
    virtual void setValue(const core::Value& value) = 0;                     // slot 16
    virtual core::Value getValueFrom() = 0;                                  // slot 17
    virtual void setValueFrom(const core::Value& value) = 0;                 // slot 18
    virtual core::Value getValueTo() = 0;                                    // slot 19
    virtual void setValueTo(const core::Value& value) = 0;                   // slot 20
    virtual int32_t getComparisonType() = 0;                                 // slot 21
    virtual void setComparisonType(int32_t kind) = 0;                        // slot 22
    virtual bool getUse() = 0;                                               // slot 23
    virtual void setUse(bool use) = 0;                                       // slot 24
    virtual bool getReadOnly() = 0;                                          // slot 25
    virtual void setReadOnly(bool readOnly) = 0;                             // slot 26
    virtual bool getConditionChangeable() = 0;                               // slot 27
    virtual void setConditionChangeable(bool changeable) = 0;                // slot 28
    // slot 29: the item's condition on the field written as `fieldText`, used or not.
    virtual LiteralFormatter conditionText(const core::wstring& fieldText) = 0;
    virtual core::CompositeID getDataId() = 0;                                          // slot 30: effective
    virtual void setNames(const core::wstring& name0, const core::wstring& name1) = 0;  // slot 31
    virtual void setNames(const char16_t* name0, const char16_t* name1) = 0;            // slot 32: null = ""
    virtual core::wstring getName(int32_t language) = 0;                                // slot 33: effective
    virtual void setValueChecker(core::IUnknown* checker) = 0;                          // slot 34
    virtual core::InterfacePtr<core::IUnknown> getValueChecker() = 0;                   // slot 35
    virtual void setValueOnly(bool valueOnly) = 0;                                      // slot 36
    virtual void setKeyName(const core::wstring& name) = 0;                             // slot 37
    virtual core::wstring getKeyName() = 0;                                             // slot 38
};

// A list's filter: its items in order. The list source is kept without a reference: whoever
// attaches it keeps it alive and detaches it (null) before it goes.
inline core::InterfacePtr<IFilterItem> IFilterItemById::itemById(const core::CompositeID& dataId) {
    core::InterfacePtr<core::IUnknown> item;
    childContext(item, dataId);
    return core::query_interface<IFilterItem>(item.get());
}

class IFilter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4357C13A-705C-4912-95E4-443629F06AD4}");
    virtual void setListSource(ITableSource* source) = 0;  // slot 3
    virtual int32_t count() = 0;                           // slot 4
    // slot 5: a new unused item for a dotted path in the available fields; null when unresolved.
    virtual core::InterfacePtr<IFilterItem> addItemByPath(const core::wstring& path, const core::wstring& name,
                                                          const core::wstring& presentation) = 0;
    // slot 6: a new unused item for an available field (and a path below it); null when the
    // available fields do not hold it.
    virtual core::InterfacePtr<IFilterItem> addItemForField(ICustomField* field, const core::wstring& subPath,
                                                            const core::wstring& name,
                                                            const core::wstring& presentation) = 0;
    virtual core::InterfacePtr<IFilterItem> addItemForObject(IMDObject* object,
                                                             const FilterEntryList& entries) = 0;  // slot 7
    // slot 8: bound to the list source's field of that id when it knows it, else keeping the id.
    virtual core::InterfacePtr<IFilterItem> addItemById(const core::CompositeID& dataId) = 0;
    virtual void setItemPath(IFilterItem* item, const core::wstring& path,
                             const core::wstring& presentation) = 0;                        // slot 9
    virtual core::InterfacePtr<IFilterItem> findItem(const core::CompositeID& dataId) = 0;  // slot 10
    // slot 11: null outside the items.
    virtual core::InterfacePtr<IFilterItem> item(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;  // slot 12: std::out_of_range
    virtual void removeAll() = 0;              // slot 13
    // slot 14: the used items' conditions joined by AND; fields named in `language`, each after
    // `prefix` and "." when the prefix is not empty.
    virtual LiteralFormatter conditionText(int32_t language, const core::wstring& prefix) = 0;
    virtual void setAvailableFields(ICustomFields* fields) = 0;          // slot 15
    virtual core::InterfacePtr<ICustomFields> getAvailableFields() = 0;  // slot 16
    virtual void assignFrom(IFilter* other) = 0;                         // slot 17
    virtual void moveItem(IFilterItem* item, int32_t offset) = 0;        // slot 18
    virtual bool isComplete() = 0;                                       // slot 19
};

// Told of any change of a filter (its items, their order or their conditions).
class IFilterChangeSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{67465A45-0D1F-4118-B545-547C189DBEBB}");
    virtual void changed() = 0;  // slot 3
};

// Told of items added to (0) or removed from (1) a filter, by the item's data id.
class IFilterItemsSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{14A8665C-C007-4BE8-BA7D-FF3BAB6FD300}");
    virtual void itemsChanged(const core::CompositeID& dataId, int32_t removed) = 0;  // slot 3
};

// Told of a changed property of one filter item, by its property id.
class IFilterItemSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{876ACDD1-D1A3-48DC-8F87-3A9C5DB9BC41}");
    virtual void propertyChanged(const core::CompositeID& propertyId) = 0;  // slot 3
};

// The order object (created by this id; saved and re-created by it).
inline constexpr core::GUID CLSID_Order = core::make_guid("{C07CCEA1-FCD4-420F-B40E-C9E7991CAE25}");
// The data id that stands for no field: an item made with it is not bound.
inline const core::CompositeID no_field_id{-1};

// One entry of an order: sort by this data, in this direction (0 ascending, 1 descending).
class IOrderingItem : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{46A6230F-975C-4B1E-B9A9-719B5AA25A26}");
    virtual void setField(IColumn* field) = 0;                                          // slot 3
    virtual core::InterfacePtr<IColumn> getField() = 0;                                 // slot 4
    virtual int32_t getDirection() = 0;                                                 // slot 5
    virtual void setDirection(int32_t direction) = 0;                                   // slot 6
    virtual void setStoredId(const core::CompositeID& id) = 0;                          // slot 7
    virtual core::CompositeID getStoredId() = 0;                                        // slot 8
    virtual void setPresentation(const core::wstring& text) = 0;                        // slot 9
    virtual void getPresentation(core::wstring& out, int32_t language) = 0;             // slot 10: effective
    virtual void setNames(const core::wstring& name0, const core::wstring& name1) = 0;  // slot 11
    virtual void setNames(const char16_t* name0, const char16_t* name1) = 0;            // slot 12: null = ""
    virtual core::wstring getName(int32_t language) = 0;                                // slot 13
    virtual void setPath(const core::wstring& path) = 0;                                // slot 14
    virtual core::wstring getPath() = 0;                                                // slot 15
    virtual core::CompositeID getDataId() = 0;                                          // slot 16
};

// A list's sort order: fixed items (from the host, first, never stored) and user items. With a
// data source (kept without a reference) items refer to its fields; without, to paths in the
// available fields.
class IOrder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C01A9414-C5BA-4E3F-A1E5-E7ED1670A4FF}");
    virtual void setDataSource(ITableSource* source) = 0;                       // slot 3
    virtual void setFixedItems(const std::vector<core::CompositeID>& ids) = 0;  // slot 4
    virtual bool fixedContains(const core::CompositeID& id) = 0;                // slot 5
    virtual int32_t count() = 0;                                                // slot 6
    // Each of slots 7-11 puts the item in its out argument (null when there is none).
    // slot 7: null when the path does not resolve in the available fields.
    virtual void addByPath(core::InterfacePtr<IOrderingItem>& out, const core::wstring& path, int32_t direction,
                           const core::wstring& name, const core::wstring& presentation) = 0;
    // slot 8: the creating half of addByPath for an available field and the path's segments.
    virtual void createByPath(core::InterfacePtr<IOrderingItem>& out, ICustomField* field,
                              const std::vector<core::wstring>& segments, int32_t direction, const core::wstring& name,
                              const core::wstring& presentation) = 0;
    virtual void append(core::InterfacePtr<IOrderingItem>& out, const core::CompositeID& dataId,
                        int32_t direction) = 0;  // slot 9
    virtual void insertAt(core::InterfacePtr<IOrderingItem>& out, int32_t position, const core::CompositeID& dataId,
                          int32_t direction) = 0;  // slot 10
    virtual void get(core::InterfacePtr<IOrderingItem>& out,
                     int32_t index) = 0;                                 // slot 11: null outside
    virtual void removeAt(int32_t index) = 0;                            // slot 12: fixed ones stay
    virtual void clearUserItems() = 0;                                   // slot 13
    virtual bool setFromText(const core::wstring& text) = 0;             // slot 14
    virtual bool contains(const core::CompositeID& dataId) = 0;          // slot 15
    virtual void setAvailableFields(core::IUnknown* fields) = 0;         // slot 16
    virtual core::InterfacePtr<ICustomFields> getAvailableFields() = 0;  // slot 17
    virtual void mergeFrom(IOrder* other) = 0;                           // slot 18
    virtual void changePath(IOrderingItem* item, const core::wstring& path,
                            const core::wstring& presentation) = 0;  // slot 19
    virtual void move(IOrderingItem* item, int32_t offset) = 0;      // slot 20
};

// Told of every change of an order.
class IOrderSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{FF7A36B1-63D3-4052-951A-905518A2B17F}");
    virtual void orderChanged() = 0;  // slot 3
};

// An item control: a field that the user may choose for the order or the filter, with its names
// and an Enabled flag. The order side and the filter side have one design and two ids.
class IItemControl : public core::IUnknown {
public:
    // slot 3: the names term_string gives for languages 0, 1, ... until it gives none.
    virtual void setControlNames(const core::TermPair& names) = 0;
    virtual const char16_t* controlName(int32_t language) = 0;  // slot 4: null when there is none
    virtual void setEnabled(bool enabled) = 0;                  // slot 5
    virtual bool isEnabled() = 0;                               // slot 6
};
class IOrderingItemControl : public IItemControl {
public:
    static constexpr core::GUID iid = core::make_guid("{51763673-1CBB-4408-A01B-BBC2789EFE41}");
};
class IFilterItemControl : public IItemControl {
public:
    static constexpr core::GUID iid = core::make_guid("{4CDDDDC4-D3D7-424D-8AA6-51833576703E}");
};

// The host's side of OrderSetting and FilterSettings: the controls in order, by data id and by name.
class IItemControls : public core::IUnknown {
public:
    // slot 3: names holding a non-space character enter the name map (taking a name over); no
    // notification.
    virtual void addControl(const core::wstring& name0, const core::wstring& name1, IItemControl* control,
                            const core::CompositeID& dataId) = 0;
    virtual int32_t controlCount() = 0;                                     // slot 4
    virtual core::InterfacePtr<IItemControl> controlAt(int32_t index) = 0;  // slot 5: null past the end
    virtual int32_t indexOfControl(IItemControl* control) = 0;              // slot 6: -1 when absent
    virtual core::InterfacePtr<IItemControl> findById(const core::CompositeID& dataId) = 0;  // slot 7
    virtual core::InterfacePtr<IItemControl> findByName(core::wstring_view name) = 0;        // slot 8
    virtual void removeControl(IItemControl* control) = 0;                                   // slot 9: notifies
    virtual void clearControls() = 0;                                                        // slot 10: notifies
};
class IOrderSetting : public IItemControls {
public:
    static constexpr core::GUID iid = core::make_guid("{777B552C-98ED-43EF-AAD4-9648C04B3D31}");
};
class IFilterSettings : public IItemControls {
public:
    static constexpr core::GUID iid = core::make_guid("{451E2475-66E8-42CA-A9CB-0238FA3CD1EE}");
};

// Told of a change of OrderSetting or FilterSettings (op 3, no arguments), and of a control
// (the entry sinks).
class IOrderSettingSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{8FBC1C65-1AAF-48CE-8F15-DEDE0FDCC9FA}");
    virtual void settingsChanged() = 0;  // slot 3
};
class IFilterSettingsSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{666B8A1B-11F9-454A-AF79-9BDC5EAB8FD1}");
    virtual void settingsChanged() = 0;  // slot 3
};
class IOrderingControlSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{27E4738E-1214-4234-941F-A146734B3690}");
    virtual void controlChanged() = 0;  // slot 3
};
class IFilterControlSink : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CA49C215-E30C-4C46-BE8D-8B94F3BBF78E}");
    virtual void controlChanged() = 0;  // slot 3
};

inline constexpr core::GUID CLSID_OrderSetting = core::make_guid("{18319B51-8A23-4440-97DD-E726918A9C32}");
inline constexpr core::GUID CLSID_FilterSettings = core::make_guid("{ED670E82-012C-4383-84B4-F19FA89C7FEF}");
inline constexpr core::GUID CLSID_OrderingItemControl = core::make_guid("{2CF3BB51-330B-4F3E-A65C-261D6652B363}");
inline constexpr core::GUID CLSID_FilterItemControl = core::make_guid("{5DCD3AC7-69D3-4F7C-8BF8-6DE28D2A7B15}");

// The host object a row change tracker tells of every event of its table (an id of this system).
class IRowChangeOwner : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5E0C2B7A-3D41-4A8E-9F17-6B2C8D4E1A90}");
    virtual void tableEvent() = 0;  // slot 3
};

// Follows the events of a value table and records, since the last reset, the rows appended at the
// end and the rows the table reported changed or moved; anything else marks everything changed.
class IRowChangeTracker : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9C92ECE4-CFD2-4F8E-9083-1DC5DB5A43E4}");
    virtual void attach(IRowChangeOwner* owner, core::IUnknown* table) = 0;                   // slot 3
    virtual void detach() = 0;                                                                // slot 4
    virtual void reset() = 0;                                                                 // slot 5
    virtual void markAllChanged() = 0;                                                        // slot 6
    virtual bool isAllChanged() = 0;                                                          // slot 7
    virtual const std::vector<core::InterfacePtr<core::IValueTableRow>>& addedRows() = 0;     // slot 8
    virtual const std::vector<core::InterfacePtr<core::IValueTableRow>>& reportedRows() = 0;  // slot 9
    virtual bool hasChanges() = 0;                                                            // slot 10
};

inline constexpr core::GUID CLSID_RowChangeTracker = core::make_guid("{294C3E30-0679-47BD-A471-5579BB65375B}");

// The host's column source of a list: these are the slots of the object the host hands to
// IColumnSourceHolder::setColumnSource, which the list columns call on it without asking for an
// id (the id is this system's, for objects that also answer it); the columns' keys, names and
// AutoDelete flags come through core::IK5DSColumnInfo and IColumnAutoDelete of the same object.
class IListColumnSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3F6A9D21-8C4B-4E57-A1D3-7B90E2C64F18}");
    virtual bool addColumn(const core::wstring& name, core::wstring& error) = 0;     // slot 3
    virtual bool deleteColumn(const core::wstring& name, core::wstring& error) = 0;  // slot 4
    virtual void clearColumns() = 0;                                                 // slot 5
    virtual bool setColumns(const core::wstring& text, core::wstring& error) = 0;    // slot 6
};

// The AutoDelete flag of a column by key; the source's other operations of this interface are not
// used here.
class IColumnAutoDelete : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AEDA25B0-AB1D-42ED-B2C5-9C74CA754469}");
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void setAutoDelete(int32_t key, bool autoDelete) = 0;  // slot 10
    virtual bool autoDelete(int32_t key) = 0;                      // slot 11
};

// How the host attaches its column source to the list columns (kept without a reference).
class IColumnSourceHolder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{AA84579B-4F7A-4D00-9269-4C1FD168B14E}");
    virtual void setColumnSource(core::IUnknown* source) = 0;  // slot 3
    virtual void clearColumnSource() = 0;                      // slot 4
};

inline constexpr core::GUID CLSID_ListColumns = core::make_guid("{0298F4DA-AFE4-428E-AC16-096B388E6D4A}");
inline constexpr core::GUID CLSID_ListColumn = core::make_guid("{F4FF6A35-C762-405E-B6D1-A4ABA09F8EE0}");

}  // namespace korvane
