// Custom fields: the field object's data and notifications, and the script value's properties.
#include "listsettings/custom_field.h"

#include "listsettings/list_settings_functions.h"
#include "listsettings/list_settings_types.h"
#include "listsettings/list_settings_vocabulary.h"
#include "platform/core/generic_value.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/type.h"
#include "platform/core/type_description_value.h"

namespace korvane {

namespace {

enum CustomFieldProperty : int32_t {
    field_prop_name = 0,
    field_prop_presentation = 1,
    field_prop_value_list = 2,
    field_prop_value_type = 3,
    field_prop_dimension = 4,
    field_prop_field = 5,
    field_prop_filter = 6,
    field_prop_order = 7,
};

constexpr uint32_t any_filter_bits = custom_field_in_filter | custom_field_in_filter_more | custom_field_in_filter_list;

}  // namespace

core::InterfacePtr<ICustomField> CustomFieldObject::create() {
    return core::make_object<CustomFieldObject, ICustomField>();
}

void CustomFieldObject::notify() {
    if (core::ConnectionPoint* point = connectionPoint(ICustomFieldSink::iid))
        point->fire<ICustomFieldSink>([](ICustomFieldSink* sink) { sink->fieldChanged(); });
}

void CustomFieldObject::setNames(const char16_t* english, const char16_t* russian) {
    if (english != nullptr && *english != 0) names_[0] = english;
    if (russian != nullptr && *russian != 0) names_[1] = russian;
    notify();
}

void CustomFieldObject::setValueList(core::IValueList* list) {
    valueList_ = core::InterfacePtr<core::IValueList>(list);
    notify();
}

void CustomFieldObject::setPresentation(const core::wstring& text) {
    presentation_ = text;
    notify();
}

void CustomFieldObject::setValueType(const core::TypeDomainPattern& type) {
    valueType_ = type;
    notify();
}

void CustomFieldObject::setFlags(uint32_t flags) {
    flags_ = flags;
    notify();
}

core::wstring CustomFieldObject::getPath(int32_t language) {
    // The names from this field up to the top, read in a loop: a field tree is as deep as its
    // user expanded it, one level at a time.
    std::vector<core::wstring> names;
    for (ICustomField* field = this; field != nullptr; field = field->getParent()) {
        core::wstring own = field->getName(language);
        names.push_back(own.empty() ? field->getName(0) : std::move(own));
    }
    core::wstring path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += u'.';
        path += *name;
    }
    return path;
}

namespace {

// The sub-fields let go while the outermost field being destroyed on this thread lets go of its
// own: that one releases them one at a time, so that the end of a deep field tree takes as much
// stack as the end of one field.
thread_local std::vector<core::InterfacePtr<ICustomField>>* fields_to_release = nullptr;

}  // namespace

CustomFieldObject::~CustomFieldObject() {
    for (auto& child : children_)
        if (child->getParent() == this) child->setParent(nullptr);
    if (fields_to_release != nullptr) {
        for (auto& child : children_) fields_to_release->push_back(std::move(child));
        return;
    }
    std::vector<core::InterfacePtr<ICustomField>> pending = std::move(children_);
    fields_to_release = &pending;
    while (!pending.empty()) {
        core::InterfacePtr<ICustomField> last = std::move(pending.back());
        pending.pop_back();
        last = nullptr;  // may add its own sub-fields to pending
    }
    fields_to_release = nullptr;
}

void CustomFieldObject::addChild(ICustomField* child) {
    if (child == nullptr) return;
    child->setParent(this);
    children_.emplace_back(child);
}

bool CustomFieldValue::getPropVal(int32_t prop, core::GenericValue& out) {
    if (!field_) return false;
    const uint32_t flags = field_->getFlags();
    switch (prop) {
        case field_prop_name: {
            core::wstring name = field_->getName(get_language());
            out = core::Value(name.empty() ? field_->getName(0) : name);
            return true;
        }
        case field_prop_presentation: out = core::Value(field_->getPresentation({})); return true;
        case field_prop_value_list: {
            core::InterfacePtr<core::IValueList> list = field_->getValueList();
            out = list ? core::Value(list.get()) : core::Value();
            return true;
        }
        case field_prop_value_type: {
            core::InterfacePtr<core::ITypeDomainPatternValue> type = core::create_type_domain_val(field_->valueType());
            out = type ? core::Value(type.get()) : core::Value();
            return true;
        }
        case field_prop_dimension: out = core::Value((flags & custom_field_as_dimension) != 0); return true;
        case field_prop_field: out = core::Value((flags & custom_field_as_field) != 0); return true;
        case field_prop_filter: out = core::Value((flags & any_filter_bits) != 0); return true;
        case field_prop_order: out = core::Value((flags & custom_field_in_order) != 0); return true;
        default: return false;
    }
}

bool CustomFieldValue::setPropVal(int32_t prop, const core::GenericValue& value) {
    if (!field_) return false;
    // A flag property takes any value as Boolean: a value that reads as true sets the bits.
    auto flag = [&](uint32_t set, uint32_t clear) {
        const uint32_t flags = field_->getFlags();
        field_->setFlags(value.toBool() ? (flags | set) : (flags & ~clear));
        return true;
    };
    switch (prop) {
        case field_prop_presentation:
            if (value.typeCode() != core::Type::String) core::property_type_mismatch();
            field_->setPresentation(value.toText());
            return true;
        case field_prop_value_type: {
            core::InterfacePtr<core::IValue> object = value.valueObject();
            core::InterfacePtr<core::ITypeDomainPatternValue> type =
                object ? object.query<core::ITypeDomainPatternValue>() : nullptr;
            // A value that is no type description gives no pattern: refused as Presentation is.
            if (!type) core::property_type_mismatch();
            field_->setValueType(type->pattern());
            return true;
        }
        case field_prop_dimension: return flag(custom_field_as_dimension, custom_field_as_dimension);
        case field_prop_field: return flag(custom_field_as_field, custom_field_as_field);
        case field_prop_filter: return flag(custom_field_in_filter, any_filter_bits);
        case field_prop_order: return flag(custom_field_in_order, custom_field_in_order);
        default: return false;  // Name and ValueList are read-only
    }
}

core::Value wrap_field(ICustomField* field) {
    if (field == nullptr) return core::Value();
    core::InterfacePtr<ICustomFieldValue> value;
    if (core::SCOM_Process* process = core::current_process())
        value = process->createObject<ICustomFieldValue>(CLSID_CustomFieldValue);
    if (!value) return core::Value();
    value->setField(field);
    return core::Value(value.get());
}

core::InterfacePtr<ICustomField> field_of(const core::Value& value) {
    core::InterfacePtr<core::IValue> object = value.valueObject();
    core::InterfacePtr<ICustomFieldValue> wrapper = object ? object.query<ICustomFieldValue>() : nullptr;
    return wrapper ? core::InterfacePtr<ICustomField>(wrapper->getField()) : nullptr;
}

}  // namespace korvane
