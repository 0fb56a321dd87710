// CustomFieldObject, one field that list settings may use (names, presentation, type, allowed
// values, usage flags, place in a field tree), and CustomFieldValue, its script value.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/list_settings.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

// Every change through ICustomField (except user data, parent and children) notifies the sinks.
class CustomFieldObject final : public core::Implements<ICustomField, core::ConnectionPointContainerPart> {
public:
    CustomFieldObject() { addConnectionPoint(ICustomFieldSink::iid); }
    // The sub-fields, which a script may keep, forget their parent (they hold it uncounted).
    ~CustomFieldObject() override;
    static core::InterfacePtr<ICustomField> create();

    void setNames(const char16_t* english, const char16_t* russian) override;
    core::wstring getName(int32_t language) override {
        return language == 1 ? names_[1] : language == 0 ? names_[0] : core::wstring();
    }
    void setValueList(core::IValueList* list) override;
    core::InterfacePtr<core::IValueList> getValueList() override { return valueList_; }
    void setPresentation(const core::wstring& text) override;
    core::wstring getPresentation(std::string_view) override { return presentation_; }
    const core::TypeDomainPattern& valueType() override { return valueType_; }
    void setValueType(const core::TypeDomainPattern& type) override;
    void setFlags(uint32_t flags) override;
    uint32_t getFlags() override { return flags_; }
    void setUserData(int32_t value) override { userData_ = value; }
    int32_t getUserData() override { return userData_; }
    core::wstring getPath(int32_t language) override;
    ICustomField* getParent() override { return parent_; }
    void setParent(ICustomField* parent) override { parent_ = parent; }
    void addChild(ICustomField* child) override;
    void getChildren(std::vector<core::InterfacePtr<ICustomField>>& out) override { out = children_; }

private:
    void notify();

    core::wstring names_[2];
    core::wstring presentation_;
    core::InterfacePtr<core::IValueList> valueList_;
    core::TypeDomainPattern valueType_;
    uint32_t flags_ = 0;
    int32_t userData_ = 0;
    std::vector<core::InterfacePtr<ICustomField>> children_;
    ICustomField* parent_ = nullptr;  // not counted: the parent holds this field; cleared when it goes
};

// The script value: a thin value over one field object; several values may show one field.
class CustomFieldValue final
    : public core::Implements<core::ValueImplBase, core::ContextDefExternBase, ICustomFieldValue> {
public:
    CustomFieldValue() { setTypeId(CLSID_CustomFieldType); }
    // Made by class id: the definition is the CustomField type object's.
    core::HRESULT finalConstruct() override {
        attachDefinition(CLSID_CustomFieldType);
        return core::S_OK;
    }
    void bindDefinition(core::IContextDefBase* definition) { attachDefinition(definition); }

    void setField(ICustomField* field) override { field_ = core::InterfacePtr<ICustomField>(field); }
    ICustomField* getField() override { return field_.get(); }

    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t prop, const core::GenericValue& value) override;

private:
    core::InterfacePtr<ICustomField> field_;
};

// A new script value for `field` (Undefined for a null field).
core::Value wrap_field(ICustomField* field);
// The field object behind a script value, or null.
core::InterfacePtr<ICustomField> field_of(const core::Value& value);

}  // namespace korvane
