// FilterItem: one condition of a list's filter (a field, a comparison kind, a value or bounds or a
// value list, and the use flag), as a script value and through IFilterItem.
#pragma once

#include <cstdint>

#include "interfaces/comparison_type.h"
#include "interfaces/list_settings.h"
#include "platform/core/cloneable.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/object.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class Filter;

// A bit per allowed ComparisonType ordinal.
using ComparisonKindSet = uint32_t;

class FilterItem final : public core::Implements<core::ValueImplBase, core::ContextDefExternBase,
                                                 core::ConnectionPointContainerPart, IFilterItem, IPropertiesById,
                                                 IPropertyDescriptions, core::IK5Bookmark, core::ICloneable> {
public:
    FilterItem();

    // A new item with the FilterItem definition (`definition`, or the type object's through the
    // process when null).
    static core::InterfacePtr<FilterItem> create(core::IContextDefBase* definition = nullptr);
    static FilterItem* of(IFilterItem* item) { return static_cast<FilterItem*>(item); }

    // IFilterItem
    void setField(IColumn* field) override;
    core::InterfacePtr<IColumn> getField() override { return field_; }
    void setMetadataObject(IMDObject* object) override;
    core::InterfacePtr<IMDObject> getMetadataObject() override { return metadataObject_; }
    void setStoredId(const core::CompositeID& id) override { storedId_ = id; }
    core::CompositeID getStoredId() override { return storedId_; }
    void setEntries(const FilterEntryList& entries) override { entries_ = entries; }
    FilterEntryList getEntries() override { return entries_; }
    core::TypeDomainPattern getValueType() override;
    void setValueType(const core::TypeDomainPattern& type) override;
    void setPresentation(const core::wstring& text) override;
    void getPresentation(core::wstring& out, int32_t language) override;
    core::Value getValue() override { return value_.value(); }
    void setValue(const core::Value& value) override;
    // Holds `list` as the value whatever the comparison kind (an item for a field whose values
    // are chosen from a list).
    void setValueList(core::IValueList* list);
    core::Value getValueFrom() override { return valueFrom_.value(); }
    void setValueFrom(const core::Value& value) override;
    core::Value getValueTo() override { return valueTo_.value(); }
    void setValueTo(const core::Value& value) override;
    int32_t getComparisonType() override { return comparison_; }
    void setComparisonType(int32_t kind) override;
    bool getUse() override { return use_; }
    void setUse(bool use) override;
    bool getReadOnly() override { return readOnly_; }
    void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    bool getConditionChangeable() override { return conditionChangeable_; }
    void setConditionChangeable(bool changeable) override { conditionChangeable_ = changeable; }
    LiteralFormatter conditionText(const core::wstring& fieldText) override;
    core::CompositeID getDataId() override;
    void setNames(const core::wstring& name0, const core::wstring& name1) override;
    void setNames(const char16_t* name0, const char16_t* name1) override;
    core::wstring getName(int32_t language) override;
    void setValueChecker(core::IUnknown* checker) override {
        valueChecker_ = core::InterfacePtr<core::IUnknown>(checker);
    }
    core::InterfacePtr<core::IUnknown> getValueChecker() override { return valueChecker_; }
    void setValueOnly(bool valueOnly) override;
    void setKeyName(const core::wstring& name) override;
    core::wstring getKeyName() override { return keyName_; }

    // IContext
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t prop, const core::GenericValue& value) override;
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    core::HRESULT clone(core::IUnknown** out) override;

    // IPropertiesById: Value, Use, ValueFrom, ValueTo and ComparisonType by property id, unchecked.
    void setById(const core::CompositeID& id, const core::Value& value) override;
    bool getById(const core::CompositeID& id, core::Value& out) override;
    bool isEditable() override { return !readOnly_; }
    bool isReadOnly() override { return readOnly_; }

    // IPropertyDescriptions: the exposed ids, and each one's names and type for this item.
    int32_t count() override { return static_cast<int32_t>(exposed_.size()); }
    core::CompositeID childId(int32_t index) override;
    core::CompositeID noChildId() override;
    bool childInfo(const core::CompositeID& id, core::ContextValueInfo& out) override;

    // The kinds a script may choose for the item's current value type.
    ComparisonKindSet allowedKinds();
    // The filter that holds the item (not counted): set when it adopts the item, cleared when it
    // lets it go.
    Filter* parent() const { return parent_; }
    void setParent(Filter* parent) { parent_ = parent; }
    // Exposes Value and, unless value-only, Use, ValueFrom, ValueTo and ComparisonType.
    void exposeProperties();
    const std::vector<core::CompositeID>& exposedIds() const { return exposed_; }
    bool valueOnly() const { return valueOnly_; }
    // The effective name kept in the item, valid until the next call for that language.
    const char16_t* nameText(int32_t language);

private:
    void bindDefinition(core::IContextDefBase* definition) { attachDefinition(definition); }
    void retype();
    // Turns the value into a value list or back for kind `kind`, and stores the kind.
    void convertForKind(int32_t kind);
    void notify(int32_t propertyId);
    bool acceptsValue(const core::TypedValue& target, const core::Value& value);
    [[noreturn]] void refuse();

    Filter* parent_ = nullptr;
    core::InterfacePtr<IColumn> field_;
    core::InterfacePtr<IMDObject> metadataObject_;
    core::TypedValue value_;
    core::TypedValue valueFrom_;
    core::TypedValue valueTo_;
    int32_t comparison_ = comparison_equal;
    bool use_ = false;
    bool readOnly_ = false;
    bool conditionChangeable_ = true;
    std::vector<core::CompositeID> exposed_;
    FilterEntryList entries_;
    core::CompositeID storedId_;
    core::InterfacePtr<core::IUnknown> valueChecker_;
    core::TypeDomainPattern valueType_;
    bool valueOnly_ = false;
    core::wstring keyName_;
    core::wstring names_[2];
    core::wstring presentation_;
    core::wstring nameTexts_[2];
    core::InterfacePtr<IPropertyDescriptions> descriptor_;
};

// The description of filter items in general: the five property ids, any value for the values.
class FilterItemDescriptor final : public core::Implements<IPropertyDescriptions> {
public:
    FilterItemDescriptor() = default;
    int32_t count() override { return 5; }
    core::CompositeID childId(int32_t index) override;
    core::CompositeID noChildId() override { return core::CompositeID(filter_item_whole); }
    bool childInfo(const core::CompositeID& id, core::ContextValueInfo& out) override;
};

// The allowed kinds of a value type (the union over its types); value-only items allow Equal alone.
ComparisonKindSet allowed_comparison_kinds(const core::TypeDomainPattern& type);

}  // namespace korvane
