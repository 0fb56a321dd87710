// OrderingItemObject: one entry of an order (a field or a data path, a direction, a presentation),
// as a script value (Data, Presentation, Direction) and through IOrderingItem.
#pragma once

#include "interfaces/list_settings.h"
#include "platform/core/cloneable.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class OrderObject;

class OrderingItemObject final : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, IOrderingItem,
                                                         core::IK5Bookmark, core::ICloneable> {
public:
    OrderingItemObject();
    // A new free item with the OrderingItem definition (`definition`, or the type object's).
    static core::InterfacePtr<OrderingItemObject> create(core::IContextDefBase* definition = nullptr);
    static OrderingItemObject* of(IOrderingItem* item) { return static_cast<OrderingItemObject*>(item); }

    void setField(IColumn* field) override { field_ = core::InterfacePtr<IColumn>(field); }
    core::InterfacePtr<IColumn> getField() override { return field_; }
    int32_t getDirection() override { return direction_; }
    void setDirection(int32_t direction) override { direction_ = direction; }
    void setStoredId(const core::CompositeID& id) override { storedId_ = id; }
    core::CompositeID getStoredId() override { return storedId_; }
    void setPresentation(const core::wstring& text) override { presentation_ = text; }
    void getPresentation(core::wstring& out, int32_t language) override;
    void setNames(const core::wstring& name0, const core::wstring& name1) override;
    void setNames(const char16_t* name0, const char16_t* name1) override;
    core::wstring getName(int32_t language) override;
    void setPath(const core::wstring& path) override { path_ = path; }
    core::wstring getPath() override { return path_; }
    core::CompositeID getDataId() override { return field_ ? field_->id() : storedId_; }

    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t prop, const core::GenericValue& value) override;
    core::HRESULT clone(core::IUnknown** out) override;

    // The order that holds the item (not counted); null once it let the item go.
    OrderObject* owner() const { return owner_; }
    void setOwner(OrderObject* owner) { owner_ = owner; }

private:
    void bindDefinition(core::IContextDefBase* definition) { attachDefinition(definition); }

    OrderObject* owner_ = nullptr;
    core::InterfacePtr<IColumn> field_;
    int32_t direction_ = 0;
    core::CompositeID storedId_;
    core::wstring path_;
    core::wstring names_[2];
    core::wstring presentation_;
};

// The item as a script value.
core::Value ordering_item_value(IOrderingItem* item);

}  // namespace korvane
