// FilterItem: retyping, the allowed comparison kinds, list conversion, notifications, the script
// properties and Set.
#include "listsettings/filter_item.h"

#include "globalctx/service_accessors.h"
#include "listsettings/filter.h"
#include "listsettings/list_settings_support.h"
#include "listsettings/list_settings_vocabulary.h"
#include "platform/core/context_exception.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/language.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "platform/core/type.h"
#include "platform/core/type_description_value.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_list.h"

namespace korvane {

namespace {

constexpr unsigned message_value_type_mismatch = 94;
constexpr unsigned message_kind_not_allowed = 113;

// Builds a bit set in which bit k stands for the comparison kind with ordinal k, so ordinals 0 and
// 3 give binary 1001. Membership is then a single AND with 1 << kind, as setPropVal does it.
constexpr ComparisonKindSet kinds(std::initializer_list<int32_t> ordinals) {
    ComparisonKindSet set = 0;
    for (int32_t k : ordinals) set |= ComparisonKindSet(1) << k;
    return set;
}
// Sets bits 0 through last: with last = 3, (1 << 4) - 1 gives binary 1111. The sets built from it
// depend on the order of the comparison constants, so renumbering those silently changes what a
// type allows.
constexpr ComparisonKindSet kinds_upto(int32_t last) { return (ComparisonKindSet(1) << (last + 1)) - 1; }

constexpr ComparisonKindSet boolean_kinds = kinds({comparison_equal, comparison_not_equal});
constexpr ComparisonKindSet limited_string_kinds = kinds_upto(comparison_in_list) | kinds({comparison_not_in_list});
// A single bit on purpose-sized ground: retype() recognises a one-kind set and switches the item
// to that kind, so an item of unlimited string type alone moves to Contain without being told.
constexpr ComparisonKindSet unlimited_string_kinds = kinds({comparison_contain});
constexpr ComparisonKindSet ordered_kinds =
    kinds_upto(comparison_interval_including_upper_bound) | kinds({comparison_in_list, comparison_not_in_list});
constexpr ComparisonKindSet object_kinds =
    kinds({comparison_equal, comparison_not_equal, comparison_in_list, comparison_in_list_by_hierarchy,
           comparison_not_in_list, comparison_not_in_list_by_hierarchy});

// Decides whether a plain value is worth carrying into a new list: convertForKind() leaves out an
// undefined value as well as one that is empty for its type.
bool is_empty_value(const core::TypedValue& value) { return value.value().isUndefined() || value.isEmptyValue(); }

}  // namespace

// The result is the union over the types in the pattern, so a composite type allows a kind as soon
// as one of its types does. Number together with an unlimited string, for example, gives the
// ordered kinds plus Contain. A pattern without types gives 0, which retype() must treat apart.
ComparisonKindSet allowed_comparison_kinds(const core::TypeDomainPattern& type) {
    ComparisonKindSet set = 0;
    for (const core::GUID& id : type.types()) {
        switch (core::Type(id).code()) {
            case core::Type::Boolean: set |= boolean_kinds; break;
            case core::Type::String:
                // A length qualifier of 0 means a string of unlimited length, which is matched by
                // Contain and not by equality or lists.
                set |= type.stringQualifiers().length == 0 ? unlimited_string_kinds : limited_string_kinds;
                break;
            case core::Type::Number:
            case core::Type::Date: set |= ordered_kinds; break;
            default: set |= object_kinds; break;
        }
    }
    return set;
}

// The sink's connection point has to be registered here, because notify() looks it up by this
// interface id and skips the event when there is none.
FilterItem::FilterItem() {
    setTypeId(CLSID_FilterItemType);
    addConnectionPoint(IFilterItemSink::iid);
}

// Passing a definition lets several items share one, as clone() does with its source's; without
// one the item attaches the definition of its own type. Returns null when the object cannot be
// made, so callers must check.
core::InterfacePtr<FilterItem> FilterItem::create(core::IContextDefBase* definition) {
    core::InterfacePtr<IFilterItem> made = core::make_object<FilterItem, IFilterItem>();
    if (!made) return nullptr;
    core::InterfacePtr<FilterItem> item(of(made.get()));
    if (definition != nullptr) item->bindDefinition(definition);
    else item->attachDefinition(CLSID_FilterItemType);
    return item;
}

// --- type and value ---

core::TypeDomainPattern FilterItem::getValueType() {
    // The field outranks the metadata object, and both outrank the stored type. A type given to
    // setValueType() therefore shows only while neither of them is set.
    if (field_) return field_->types();
    if (metadataObject_) return md_type_of(metadataObject_.get());
    return valueType_;
}

// Brings the value, the bounds and possibly the kind in line after the source of the type has
// changed. The setters must store the new field, object or type before calling it, since it reads
// them back through getValueType(). It sends no notification itself.
void FilterItem::retype() {
    core::TypeDomainPattern type = getValueType();
    if (is_list_comparison(comparison_)) {
        // The value stays the item's list; the list takes the new type for its entries.
        if (core::InterfacePtr<core::IValueList> list = value_list_of(value_.value())) list->setValueType(type);
    } else {
        value_.setDomain(type);
    }
    // The bounds are retyped under every kind, list kinds included, so they already fit if an
    // interval is chosen later.
    valueFrom_.setDomain(type);
    valueTo_.setDomain(type);
    ComparisonKindSet allowed = allowedKinds();
    // allowed & (allowed - 1) clears the lowest set bit, so zero means exactly one kind is left: 8
    // & 7 is 0, while 6 & 5 is 4. The test for a nonzero set also protects the loop below, which
    // would find no bit to stop at.
    if (allowed != 0 && (allowed & (allowed - 1)) == 0) {
        int32_t only = 0;
        while (!(allowed & (ComparisonKindSet(1) << only))) ++only;
        convertForKind(only);
    }
}

// A value-only item is pinned to Equal whatever its type, which also keeps value lists out of the
// type that childInfo() reports.
ComparisonKindSet FilterItem::allowedKinds() {
    if (valueOnly_) return kinds({comparison_equal});
    return allowed_comparison_kinds(getValueType());
}

// Switches the kind and reshapes the value when the switch crosses between list and single-value
// kinds; within one family only the kind changes. It notifies nobody, so setComparisonType() does
// that after calling it.
void FilterItem::convertForKind(int32_t kind) {
    if (kind == comparison_) return;
    if (is_list_comparison(kind) && !is_list_comparison(comparison_)) {
        // A value list held already (an item for a list field) stays the list.
        core::InterfacePtr<core::IValueList> list = value_list_of(value_.value());
        // The old value becomes the first entry of the new list: going from Equal with 5 to a list
        // kind gives a list holding 5, and an empty value gives an empty list.
        if (!list && (list = core::make_value_list())) {
            list->setValueType(getValueType());
            if (!is_empty_value(value_)) list->add(core::value_list_item(value_.value()));
        }
        // The domain is changed before the assignment because the value has to be assigned into a
        // domain that admits a list. The old value was already read above, so nothing is lost by
        // the change.
        value_.setDomain(core::TypeDomainPattern(core::type_id_value_list));
        value_.assign(list ? core::Value(list.get()) : core::Value());
    } else if (!is_list_comparison(kind) && is_list_comparison(comparison_)) {
        // Only the first entry survives leaving a list: A, B, C becomes A, and an empty list
        // leaves an undefined value. It must be read before the domain changes and the list is
        // replaced.
        core::Value first;
        if (core::InterfacePtr<core::IValueList> list = value_list_of(value_.value()))
            if (list->count() > 0) first = list->itemAt(0)->value();
        value_.setDomain(getValueType());
        value_.assign(first);
    }
    // Stored last because both branches above compare the new kind with the old one still held
    // here.
    comparison_ = kind;
}

// Retypes without notifying, unlike setValueType(); a caller that needs observers to know must
// signal the change itself.
void FilterItem::setField(IColumn* field) {
    field_ = core::InterfacePtr<IColumn>(field);
    retype();
}

void FilterItem::setMetadataObject(IMDObject* object) {
    metadataObject_ = core::InterfacePtr<IMDObject>(object);
    retype();
}

// filter_item_whole makes notify() tell the parent filter without sending the item's sinks a
// property event.
void FilterItem::setValueType(const core::TypeDomainPattern& type) {
    valueType_ = type;
    retype();
    notify(filter_item_whole);
}

// Does no type check of its own. The script path tests the value with acceptsValue() first, so
// that a mismatch raises an error there.
void FilterItem::setValue(const core::Value& value) {
    value_.assign(value);
    notify(filter_item_value);
}

// Puts a list in place without touching the comparison kind. If the item later moves to a list
// kind, convertForKind() finds this list and keeps it instead of wrapping it in another. A null
// list leaves the value undefined.
void FilterItem::setValueList(core::IValueList* list) {
    value_.setDomain(core::TypeDomainPattern(core::type_id_value_list));
    value_.assign(list != nullptr ? core::Value(list) : core::Value());
    notify(filter_item_value);
}

void FilterItem::setValueFrom(const core::Value& value) {
    valueFrom_.assign(value);
    notify(filter_item_value_from);
}

void FilterItem::setValueTo(const core::Value& value) {
    valueTo_.assign(value);
    notify(filter_item_value_to);
}

// The value is announced along with the kind because the conversion may have replaced a single
// value by a list or the reverse. The kind is taken as given; setPropVal() checks it against
// allowedKinds() beforehand.
void FilterItem::setComparisonType(int32_t kind) {
    if (kind == comparison_) return;
    convertForKind(kind);
    notify(filter_item_comparison);
    notify(filter_item_value);
}

void FilterItem::setUse(bool use) {
    use_ = use;
    notify(filter_item_use);
}

// Turning the mode on reduces the exposed properties to the value, switches the item on and forces
// Equal, since use and kind can then no longer be set from script. Turning it off exposes the
// other properties again but does not bring back the earlier use or kind.
void FilterItem::setValueOnly(bool valueOnly) {
    valueOnly_ = valueOnly;
    exposed_.clear();
    exposed_.emplace_back(filter_item_value);
    if (!valueOnly) {
        for (int32_t id : {filter_item_use, filter_item_value_from, filter_item_value_to, filter_item_comparison})
            exposed_.emplace_back(id);
        return;
    }
    use_ = true;
    convertForKind(comparison_equal);
}

// Rebuilds the exposed ids from the current mode without altering use or kind. Clearing first
// makes repeated calls harmless, and the value stays at index 0, which childId() hands out first.
void FilterItem::exposeProperties() {
    exposed_.clear();
    exposed_.emplace_back(filter_item_value);
    if (valueOnly_) return;
    for (int32_t id : {filter_item_use, filter_item_value_from, filter_item_value_to, filter_item_comparison})
        exposed_.emplace_back(id);
}

// --- names ---

void FilterItem::setPresentation(const core::wstring& text) {
    presentation_ = text;
    notify(filter_item_whole);
}

// An explicit presentation wins, then the field's, then the metadata object's, and the key name is
// the last resort. The language reaches the field alone.
void FilterItem::getPresentation(core::wstring& out, int32_t language) {
    if (!presentation_.empty()) {
        out = presentation_;
    } else if (field_) {
        field_->presentation(out, language);
    } else if (metadataObject_) {
        metadataObject_->presentation(out, {});
    } else {
        out = keyName_;
    }
}

// The id kept in storedId_ answers only while there is neither a field nor a metadata object, so
// an item that has not been resolved can still be found by its id.
core::CompositeID FilterItem::getDataId() {
    if (field_) return field_->id();
    if (metadataObject_) return core::CompositeID(metadataObject_->id());
    return storedId_;
}

void FilterItem::setNames(const core::wstring& name0, const core::wstring& name1) {
    names_[0] = name0;
    names_[1] = name1;
}

// Null pointers become empty names, as building a string from null would be undefined.
void FilterItem::setNames(const char16_t* name0, const char16_t* name1) {
    setNames(core::wstring(name0 ? name0 : u""), core::wstring(name1 ? name1 : u""));
}

// Of the stored names, language 0 picks the first and any other number the second. A metadata
// object has one name for all languages.
core::wstring FilterItem::getName(int32_t language) {
    if (field_) return field_->name(language);
    if (metadataObject_) return metadataObject_->name();
    return language == 0 ? names_[0] : names_[1];
}

// The text is kept in a slot per language so that the returned pointer outlives the call; it holds
// until the next call for the same language. The range check guards the two-element array.
const char16_t* FilterItem::nameText(int32_t language) {
    if (language < 0 || language > 1) return nullptr;
    nameTexts_[language] = getName(language);
    return nameTexts_[language].c_str();
}

void FilterItem::setKeyName(const core::wstring& name) {
    keyName_ = name;
    notify(filter_item_whole);
}

// --- notifications ---

void FilterItem::notify(int32_t propertyId) {
    // The parent hears of every change, including those of the whole item, while the sinks below
    // receive only changes that name one property. An item outside a filter, such as a fresh
    // clone, has no parent to signal.
    if (parent_ != nullptr) parent_->signalChange();
    if (propertyId == filter_item_whole) return;
    const core::CompositeID id(propertyId);
    if (core::ConnectionPoint* point = connectionPoint(IFilterItemSink::iid))
        point->fire<IFilterItemSink>([&](IFilterItemSink* sink) { sink->propertyChanged(id); });
}

// --- script face ---

void FilterItem::refuse() { throw core::ContextException(load_message(message_not_changeable)); }

// An empty domain admits everything. Under a list kind the domain of value_ is the value list, so
// a single value is judged against that and not against the item's own type.
bool FilterItem::acceptsValue(const core::TypedValue& target, const core::Value& value) {
    const core::TypeDomainPattern& domain = target.domain();
    if (domain.isEmpty() || domain.contains(value.type().getTypeID())) return true;
    // A custom field's value list admits its own values whatever the type says.
    if (valueChecker_)
        if (core::InterfacePtr<core::IValueList> list = valueChecker_.query<core::IValueList>())
            return list->count() != 0;
    return false;
}

bool FilterItem::getPropVal(int32_t prop, core::GenericValue& out) {
    switch (prop) {
        case filter_item_prop_use: out = core::Value(use_); return true;
        case filter_item_prop_value: out = value_.value(); return true;
        case filter_item_prop_comparison: {
            // The kind leaves as a value of the script enumeration, which the process's factory
            // supplies; without a process or factory the property reads as undefined.
            core::InterfacePtr<core::IEnumValFactory> factory;
            if (core::SCOM_Process* process = core::current_process())
                factory = process->createObject<core::IEnumValFactory>(CLSID_ComparisonTypeFactory);
            out = factory ? factory->getValue(comparison_) : core::Value();
            return true;
        }
        case filter_item_prop_value_from: out = valueFrom_.value(); return true;
        case filter_item_prop_value_to: out = valueTo_.value(); return true;
        case filter_item_prop_name: out = core::Value(getName(core::current_language())); return true;
        case filter_item_prop_presentation: {
            core::wstring text;
            getPresentation(text, 0);
            out = core::Value(text);
            return true;
        }
        case filter_item_prop_value_type: {
            core::InterfacePtr<core::ITypeDomainPatternValue> type = core::create_type_domain_val(getValueType());
            out = type ? core::Value(type.get()) : core::Value();
            return true;
        }
        default: return false;
    }
}

bool FilterItem::setPropVal(int32_t prop, const core::GenericValue& value) {
    // Use and comparison kind are closed by any of the three flags, whereas the value is closed by
    // readOnly_ alone: a value-only item still takes a new value.
    const bool conditionLocked = readOnly_ || !conditionChangeable_ || valueOnly_;
    switch (prop) {
        case filter_item_prop_use:
            // The type is tested before the lock, so a wrong type on a locked item is reported as
            // a type mismatch.
            if (value.typeCode() != core::Type::Boolean) core::property_type_mismatch();
            if (conditionLocked) refuse();
            setUse(value.toBool());
            return true;
        case filter_item_prop_value:
            if (readOnly_) refuse();
            if (!acceptsValue(value_, value)) throw core::ContextException(load_message(message_value_type_mismatch));
            setValue(value);
            return true;
        case filter_item_prop_comparison: {
            std::optional<int32_t> kind = core::enum_ordinal(value, CLSID_ComparisonTypeValueType);
            // This call must not return when the kind is empty, because *kind is read below.
            if (!kind) core::property_type_mismatch();
            if (conditionLocked) refuse();
            // The range test has to come before the shift, since shifting by a negative or too
            // large count is undefined. For a Boolean item only the Equal and not-equal bits are
            // set, so Less is refused here.
            if (*kind < 0 || *kind >= comparison_kind_count || !(allowedKinds() & (ComparisonKindSet(1) << *kind)))
                throw core::ContextException(load_message(message_kind_not_allowed));
            setComparisonType(*kind);
            return true;
        }
        case filter_item_prop_value_from:
        case filter_item_prop_value_to: {
            if (readOnly_ || valueOnly_) refuse();
            core::TypedValue& target = prop == filter_item_prop_value_from ? valueFrom_ : valueTo_;
            if (!acceptsValue(target, value)) throw core::ContextException(load_message(message_value_type_mismatch));
            if (prop == filter_item_prop_value_from) setValueFrom(value);
            else setValueTo(value);
            return true;
        }
        case filter_item_prop_presentation:
            if (readOnly_) refuse();
            if (value.typeCode() != core::Type::String) core::property_type_mismatch();
            setPresentation(value.toText());
            return true;
        case filter_item_prop_name:
        case filter_item_prop_value_type:
            // Read-only: the write is ignored.
            return true;
        default: return false;
    }
}

// Carries out Set(value, use). With 5 alone the item becomes Equal to 5 and is switched on; with
// an undefined value and False it keeps its value and kind and is switched off.
bool FilterItem::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    if (method != filter_item_method_set) return false;
    (void)result;
    const core::Value& value = core::script_arg(params, 0);
    const core::Value& use = core::script_arg(params, 1);
    // The value and Equal are set before the use argument is looked at: a use that is not Boolean
    // is refused with the new value in place.
    if (!value.isUndefined()) {
        // From a list kind the item leaves its list first: assigned into the list's place, the
        // value would be dropped, and leaving the list would then take the list's first entry.
        if (is_list_comparison(comparison_)) setComparisonType(comparison_equal);
        setValue(value);
        // Comes after the value so that an interval or Contain item also ends at Equal. After the
        // list branch above the kind is Equal already and this returns at once without a second
        // notification.
        setComparisonType(comparison_equal);
    }
    // Leaving out the use argument switches the item on, even if it was off before.
    bool newUse = true;
    if (!use.isUndefined()) {
        if (use.typeCode() != core::Type::Boolean) core::parameter_type_mismatch(1, u"");
        newUse = use.toBool();
    }
    setUse(newUse);
    return true;
}

// --- properties by id ---

namespace {

// The names of the properties that controls reach by id.
const core::TermPair* property_names(int32_t id) {
    // Indexed by filter_item_value - id, so the entries must follow the ids downwards from
    // filter_item_value: the id one below it takes index 1. A new property needs its entry at the
    // matching place and the range test widened.
    static const core::TermPair names[] = {{u"Value", u"Значение"},
                                           {u"Use", u"Использование"},
                                           {u"ValueFrom", u"ЗначениеС"},
                                           {u"ValueTo", u"ЗначениеПо"},
                                           {u"ComparisonType", u"ВидСравнения"}};
    if (id > filter_item_value || id < filter_item_comparison) return nullptr;
    return &names[filter_item_value - id];
}

// The value has a type parameter of its own because it may hold a list, while the two bounds fall
// to the default case and take the plain type. For an id that is not a number or not known, it
// returns false and leaves out untouched.
bool describe_property(const core::CompositeID& id, const core::TypeDomainPattern& valueType,
                       const core::TypeDomainPattern& valueTypeWithLists, core::ContextValueInfo& out) {
    if (!id.isNumber()) return false;
    const core::TermPair* names = property_names(id.number());
    if (names == nullptr) return false;
    out.englishName = names->english;
    out.russianName = names->russian;
    switch (id.number()) {
        case filter_item_value: out.type = valueTypeWithLists; break;
        case filter_item_use: out.type = core::TypeDomainPattern(core::type_id_boolean); break;
        case filter_item_comparison: out.type = core::TypeDomainPattern(CLSID_ComparisonTypeValueType); break;
        default: out.type = valueType; break;
    }
    out.anyType = false;
    return true;
}

}  // namespace

// The way in for controls: it goes straight to the setters, so observers are notified as usual. A
// use that is not Boolean, a kind of another type or an unknown id is ignored without an error,
// where setPropVal() would raise one or return false.
void FilterItem::setById(const core::CompositeID& id, const core::Value& value) {
    if (!id.isNumber()) return;
    switch (id.number()) {
        case filter_item_value: setValue(value); break;
        case filter_item_use:
            if (value.typeCode() == core::Type::Boolean) setUse(value.toBool());
            break;
        case filter_item_value_from: setValueFrom(value); break;
        case filter_item_value_to: setValueTo(value); break;
        case filter_item_comparison:
            if (std::optional<int32_t> kind = core::enum_ordinal(value, CLSID_ComparisonTypeValueType))
                setComparisonType(*kind);
            break;
        default: break;
    }
}

// Translates property ids into the separate numbering of script properties and lets getPropVal()
// do the reading, so both faces give the same values. The output is written only for a known id.
bool FilterItem::getById(const core::CompositeID& id, core::Value& out) {
    if (!id.isNumber()) return false;
    core::GenericValue value;
    bool known = true;
    switch (id.number()) {
        case filter_item_value: known = getPropVal(filter_item_prop_value, value); break;
        case filter_item_use: known = getPropVal(filter_item_prop_use, value); break;
        case filter_item_value_from: known = getPropVal(filter_item_prop_value_from, value); break;
        case filter_item_value_to: known = getPropVal(filter_item_prop_value_to, value); break;
        case filter_item_comparison: known = getPropVal(filter_item_prop_comparison, value); break;
        default: known = false; break;
    }
    if (known) out = value;
    return known;
}

// Walks the exposed ids, so a value-only item yields one child and others five once their
// properties are exposed. An index out of range gives the id of the whole item.
core::CompositeID FilterItem::childId(int32_t index) {
    if (index < 0 || index >= count()) return core::CompositeID(filter_item_whole);
    return exposed_[static_cast<size_t>(index)];
}

// The descriptor is made on first use and kept; if it cannot be made, the plain whole-item id is
// returned.
core::CompositeID FilterItem::noChildId() {
    if (!descriptor_) descriptor_ = core::make_object<FilterItemDescriptor, IPropertyDescriptions>();
    return descriptor_ ? descriptor_->wholeId() : core::CompositeID(filter_item_whole);
}

bool FilterItem::childInfo(const core::CompositeID& id, core::ContextValueInfo& out) {
    const core::TypeDomainPattern valueType = getValueType();
    core::TypeDomainPattern withLists = valueType;
    const ComparisonKindSet listKinds = kinds({comparison_in_list, comparison_in_list_by_hierarchy,
                                               comparison_not_in_list, comparison_not_in_list_by_hierarchy});
    // The value is described as possibly a list when at least one list kind is allowed: a limited
    // string gains the list type, a Boolean does not.
    if (allowedKinds() & listKinds) withLists.add(core::type_id_value_list);
    return describe_property(id, valueType, withLists, out);
}

// Lists the same ids in the same order as an item that is not value-only, but without needing an
// item. The bound 5 must follow the length of the array.
core::CompositeID FilterItemDescriptor::childId(int32_t index) {
    static const int32_t ids[] = {filter_item_value, filter_item_use, filter_item_value_from, filter_item_value_to,
                                  filter_item_comparison};
    if (index < 0 || index >= 5) return core::CompositeID(filter_item_whole);
    return core::CompositeID(ids[index]);
}

bool FilterItemDescriptor::childInfo(const core::CompositeID& id, core::ContextValueInfo& out) {
    // With no item there is no value type to report, so the value and the bounds get an empty one;
    // use and comparison kind still carry their fixed types.
    return describe_property(id, core::TypeDomainPattern(), core::TypeDomainPattern(), out);
}

core::HRESULT FilterItem::clone(core::IUnknown** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // Members are then copied directly and not through the setters, which would retype and convert
    // the value halfway and send notifications. A member added to the class must be added to this
    // list too, or clones will lose it.
    core::InterfacePtr<FilterItem> copy = create(definition());
    if (!copy) return core::E_OUTOFMEMORY;
    FilterItem& c = *copy;
    // The copy belongs to no filter: a filter only lets go of the items it holds, so a parent
    // kept here could outlive it.
    c.field_ = field_;
    c.metadataObject_ = metadataObject_;
    c.value_ = value_;
    c.valueFrom_ = valueFrom_;
    c.valueTo_ = valueTo_;
    c.comparison_ = comparison_;
    c.use_ = use_;
    c.readOnly_ = readOnly_;
    c.conditionChangeable_ = conditionChangeable_;
    c.exposed_ = exposed_;
    c.entries_ = entries_;
    c.storedId_ = storedId_;
    c.valueChecker_ = valueChecker_;
    c.valueType_ = valueType_;
    c.valueOnly_ = valueOnly_;
    c.keyName_ = keyName_;
    c.names_[0] = names_[0];
    c.names_[1] = names_[1];
    c.presentation_ = presentation_;
    // The query gives the caller a reference of its own, so the object survives when the local
    // pointer lets go on return.
    return copy->queryInterface(core::IUnknown::iid, reinterpret_cast<void**>(out));
}

}  // namespace korvane
