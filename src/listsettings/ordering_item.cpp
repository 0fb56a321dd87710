// Ordering items: effective names and presentation, and the script properties.
#include "listsettings/ordering_item.h"

#include "listsettings/order.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/language.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/sort_direction.h"
#include "platform/core/type.h"

namespace korvane {

namespace {

// Keeps one sort entry and answers script reads and writes by property number. A bound field
// outranks the stored texts: getName uses the stored names only without a field, and
// getPresentation falls back from its own text to the field and then to the path. Script reads
// build a new value each time. A script write of the direction also notifies the order that holds
// the item, and clone copies the entry without that link to its holder.
enum OrderingItemProperty : int32_t {
    ordering_prop_data = 0,
    ordering_prop_presentation = 1,
    ordering_prop_direction = 2
};

}  // namespace

OrderingItemObject::OrderingItemObject() { setTypeId(CLSID_OrderingItemType); }

core::InterfacePtr<OrderingItemObject> OrderingItemObject::create(core::IContextDefBase* definition) {
    // The object is made through its interface, and of() casts it back to the class; the static
    // cast holds because this very call made the object.
    core::InterfacePtr<IOrderingItem> made = core::make_object<OrderingItemObject, IOrderingItem>();
    if (!made) return nullptr;
    core::InterfacePtr<OrderingItemObject> item(of(made.get()));
    if (definition != nullptr) item->bindDefinition(definition);
    else item->attachDefinition(CLSID_OrderingItemType);
    return item;
}

void OrderingItemObject::getPresentation(core::wstring& out, int32_t language) {
    if (!presentation_.empty()) out = presentation_;
    else if (field_) field_->presentation(out, language);
    else out = path_;
}

void OrderingItemObject::setNames(const core::wstring& name0, const core::wstring& name1) {
    names_[0] = name0;
    names_[1] = name1;
}

void OrderingItemObject::setNames(const char16_t* name0, const char16_t* name1) {
    // A null pointer becomes an empty name, since a string must not be constructed from null.
    setNames(core::wstring(name0 ? name0 : u""), core::wstring(name1 ? name1 : u""));
}

core::wstring OrderingItemObject::getName(int32_t language) {
    if (field_) return field_->name(language);
    // Language 0 selects the first name and any other number the second, so the index never leaves
    // the two-element array.
    return language == 0 ? names_[0] : names_[1];
}

bool OrderingItemObject::getPropVal(int32_t prop, core::GenericValue& out) {
    switch (prop) {
        case ordering_prop_data:
            // An item that has only a path, and no field, reads as an empty value; the result is
            // still true because the property itself exists.
            out = field_ ? core::Value(field_->name(core::current_language())) : core::Value();
            return true;
        case ordering_prop_presentation: {
            core::wstring text;
            getPresentation(text, 0);
            out = core::Value(text);
            return true;
        }
        case ordering_prop_direction: {
            core::InterfacePtr<core::IEnumValFactory> factory;
            if (core::SCOM_Process* process = core::current_process())
                factory = process->createObject<core::IEnumValFactory>(core::CLSID_SortDirection);
            // Only a stored 1 reads as descending. Without a process or a factory the property is
            // an empty value, not an error.
            out = factory ? factory->getValue(direction_ == 1 ? core::sort_descending : core::sort_ascending)
                          : core::Value();
            return true;
        }
        default: return false;
    }
}

bool OrderingItemObject::setPropVal(int32_t prop, const core::GenericValue& value) {
    switch (prop) {
        case ordering_prop_presentation:
            if (value.typeCode() != core::Type::String) core::property_type_mismatch();
            presentation_ = value.toText();
            return true;
        case ordering_prop_direction: {
            std::optional<int32_t> ordinal = core::enum_ordinal(value, core::type_id_sort_direction);
            // The dereference below relies on this call not returning when the value has no
            // ordinal.
            if (!ordinal) core::property_type_mismatch();
            direction_ = *ordinal == 1 ? 1 : 0;
            // A free item, such as a fresh clone, has no owner to notify.
            if (owner_ != nullptr) owner_->notify();
            return true;
        }
        default:
            // Data is read-only, and no other index is written: nothing changes.
            return true;
    }
}

core::HRESULT OrderingItemObject::clone(core::IUnknown** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // Passing this item's definition gives the copy the same one; create() uses the type object's
    // only when it is null.
    core::InterfacePtr<OrderingItemObject> copy = create(definition());
    if (!copy) return core::E_OUTOFMEMORY;
    // The copy belongs to no order: an order only detaches the items it holds.
    copy->field_ = field_;
    copy->direction_ = direction_;
    copy->storedId_ = storedId_;
    copy->path_ = path_;
    copy->names_[0] = names_[0];
    copy->names_[1] = names_[1];
    copy->presentation_ = presentation_;
    // This takes the caller's own reference before the local pointer releases its one on return.
    return copy->queryInterface(core::IUnknown::iid, reinterpret_cast<void**>(out));
}

core::Value ordering_item_value(IOrderingItem* item) { return core::Value(static_cast<core::IUnknown*>(item)); }

}  // namespace korvane
