// Filter: its items (adding, finding, moving, removing, taking over another filter's conditions),
// its script face and its change notifications.
#include "listsettings/filter.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "globalctx/service_accessors.h"
#include "listsettings/list_lines.h"
#include "listsettings/list_settings_support.h"
#include "listsettings/list_settings_types.h"
#include "listsettings/list_settings_vocabulary.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_exception.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "platform/core/text.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"
#include "platform/core/uuid.h"
#include "platform/core/value_list.h"

namespace korvane {

namespace {

// Gives null when the value holds no object, when the object has no IFilterItem interface, or when
// FilterItem::of finds no item behind it; callers turn that null into a type error or a refusal.
// The returned pointer is not counted, so it is good only while something else holds the item.
FilterItem* filter_item_of(const core::Value& value) {
    core::InterfacePtr<core::IValue> object = value.valueObject();
    if (!object) return nullptr;
    core::InterfacePtr<IFilterItem> item = object.query<IFilterItem>();
    return item ? FilterItem::of(item.get()) : nullptr;
}

// The cast picks one interface out of the several a FilterItem has, so that each value made here
// wraps an item through the same one.
core::Value item_value(FilterItem* item) { return core::Value(static_cast<IFilterItem*>(item)); }

// An item for a whole available field: a field with a value list checks values by that list and
// has no type of its own; one with bit 0x20 gets a new value list of its type as its value (the
// comparison kind stays as it was).
void take_field_type(FilterItem& item, ICustomField& field) {
    if (core::InterfacePtr<core::IValueList> list = field.getValueList()) {
        item.setValueChecker(list.get());
        item.setValueType(core::TypeDomainPattern());
        return;
    }
    // An item can come here a second time through setItemPath, so a checker left from an earlier
    // field has to go, or its list would stay in force beside the new type.
    item.setValueChecker(nullptr);
    item.setValueType(field.valueType());
    if ((field.getFlags() & custom_field_in_filter_list) == 0) return;
    core::InterfacePtr<core::IValueList> values = core::make_value_list();
    // The new list gets the field's type before the item receives it, so the item does not see an
    // untyped list.
    if (values) values->setValueType(field.valueType());
    item.setValueList(values.get());
}

// A script argument that must be a number: its whole part.
int64_t number_arg(std::vector<core::GenericValue*>& params, size_t i) { return core::script_int_arg(params, i); }

}  // namespace

// Both connection points are registered here because signalChange and announce look them up by
// interface id and do nothing when they find none. Without a current process availableFields_
// stays null; adding by path or by field then returns null until setAvailableFields supplies a
// collection.
Filter::Filter() {
    setTypeId(CLSID_FilterType);
    setTables(&filter_tables);
    addConnectionPoint(IFilterChangeSink::iid);
    addConnectionPoint(IFilterItemsSink::iid);
    if (core::SCOM_Process* process = core::current_process())
        availableFields_ = process->createObject<ICustomFields>(CLSID_CustomFields);
}

Filter::~Filter() {
    // Items that scripts still hold must not call a filter that is gone.
    for (auto& item : items_) item->setParent(nullptr);
}

// The object is made through its interface, then the class pointer is recovered with of. The
// returned pointer takes its own reference before `made` gives up the first one.
core::InterfacePtr<Filter> Filter::create() {
    core::InterfacePtr<IFilter> made = core::make_object<Filter, IFilter>();
    return made ? core::InterfacePtr<Filter>(of(made.get())) : nullptr;
}

// --- items ---

core::InterfacePtr<FilterItem> Filter::newItem() {
    // The definition is fetched once and shared by the items this filter makes; while it is still
    // null, the next call asks again.
    if (!itemDefinition_) itemDefinition_ = list_settings_definition(CLSID_FilterItemType);
    return FilterItem::create(itemDefinition_.get());
}

// Common last step for every way of appending an item. The item has its parent and its properties
// and is in the list before anyone is told, so a listener that looks it up from its callback finds
// it complete.
void Filter::addItem(FilterItem* item) {
    assert(item != nullptr);
    item->setParent(this);
    item->exposeProperties();
    items_.emplace_back(item);
    signalChange();
    // The second argument tells the two kinds of announcement apart: 0 for an added item, 1 for a
    // removed one (see removeAt).
    announce(item->getDataId(), 0);
}

// Undoes the parent link only; taking the item out of items_ is left to the caller.
void Filter::detachItem(FilterItem* item) { item->setParent(nullptr); }

int32_t Filter::indexOf(FilterItem* item) const {
    // Compares addresses, from the end to the start. The test comes before the decrement, so three
    // items are visited as 2, 1, 0 and the unsigned counter stops without wrapping.
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i].get() == item) return static_cast<int32_t>(i);
    return -1;
}

// Splits the path at its first dot: "Ref.Owner.Code" gives the field "Ref" and the sub-path
// "Owner.Code". Null means that nothing was added: no available fields, an empty path, an unknown
// field, a field without any of the filter bits, or a sub-path that does not resolve.
core::InterfacePtr<IFilterItem> Filter::addItemByPath(const core::wstring& path, const core::wstring& name,
                                                      const core::wstring& presentation) {
    if (!availableFields_ || path.empty()) return nullptr;
    const size_t dot = path.find(u'.');
    core::wstring first = path.substr(0, dot);
    core::wstring subPath = dot == core::wstring::npos ? core::wstring() : path.substr(dot + 1);
    core::InterfacePtr<ICustomField> field = availableFields_->find(first);
    if (!field || (field->getFlags() & custom_field_filter_bits) == 0) return nullptr;
    // Without a name the path loses its dots, so "Ref.Owner" becomes "RefOwner". The name passed
    // on is therefore the same for both languages.
    core::wstring itemName = name.empty() ? core::replace_all(path, u".", u"") : name;
    return addItemForField(field.get(), subPath, itemName, presentation);
}

// Appends the item it makes; itemForField with `append` false builds the same item but leaves it
// without a parent, outside the list and unannounced.
core::InterfacePtr<IFilterItem> Filter::addItemForField(ICustomField* field, const core::wstring& subPath,
                                                        const core::wstring& name, const core::wstring& presentation) {
    return itemForField(field, subPath, name, presentation, true);
}

core::InterfacePtr<IFilterItem> Filter::itemForField(ICustomField* field, const core::wstring& subPath,
                                                     const core::wstring& name, const core::wstring& presentation,
                                                     bool append) {
    // The field must be a member of this filter's own available fields; one from another
    // collection is refused even if it has the same name.
    if (field == nullptr || !availableFields_ || availableFields_->indexOf(field) < 0) return nullptr;
    core::TypeDomainPattern resolvedType;
    core::wstring resolvedPresentation;
    if (!subPath.empty()) {
        // Segment 0 is the field itself, whose type is passed separately, so resolving begins at
        // segment 1. This happens before an item is made, so a bad path leaves the filter as it
        // was and signals nothing.
        std::vector<core::wstring> segments{field->getName(0)};
        for (const core::wstring& segment : core::string_tokenize(subPath, u".")) segments.push_back(segment);
        if (!typeFields_.resolvePath(field->valueType(), segments, 1, resolvedType, resolvedPresentation))
            return nullptr;
    }
    core::InterfacePtr<FilterItem> item = newItem();
    if (!item) return nullptr;
    if (subPath.empty()) {
        // Index 0 is the English name and 1 the Russian one, as childInfo hands them out. The
        // field's own pair is used just when the caller gives no name; a given name serves both
        // languages.
        if (name.empty()) item->setNames(field->getName(0), field->getName(1));
        else item->setNames(name, name);
        item->setKeyName(name.empty() ? field->getName(0) : name);
        take_field_type(*item, *field);
        item->setPresentation(presentation.empty() ? field->getPresentation({}) : presentation);
    } else {
        // The default name is built per language from the field's name, while the sub-path is the
        // same text in both: with the sub-path "Owner.Code", a field named "Ref" in language 0
        // gives "RefOwnerCode".
        core::wstring names[2];
        for (int32_t language : {0, 1})
            names[language] =
                name.empty() ? core::replace_all(field->getName(language) + u"." + subPath, u".", u"") : name;
        item->setNames(names[0], names[1]);
        // The key keeps its dots, unlike the names, so assignFrom can pass it to addItemByPath and
        // reach the same sub-field again.
        item->setKeyName(field->getName(0) + u"." + subPath);
        item->setValueType(resolvedType);
        item->setPresentation(presentation.empty() ? resolvedPresentation : presentation);
    }
    // A fresh non-null id marks the item as one that assignFrom may remove when the other filter
    // has no counterpart; items with a null stored id are merely switched off there.
    item->setStoredId(core::CompositeID(core::create_UUID()));
    // The item starts switched off, so isComplete passes over it until someone turns it on;
    // addLine does the opposite.
    item->setUse(false);
    if (append) addItem(item.get());
    return core::InterfacePtr<IFilterItem>(item.get());
}

// Needs neither available fields nor a list source: the item is described by the metadata object
// and the entries, both set before addItem announces it.
core::InterfacePtr<IFilterItem> Filter::addItemForObject(IMDObject* object, const FilterEntryList& entries) {
    core::InterfacePtr<FilterItem> item = newItem();
    if (!item) return nullptr;
    item->setMetadataObject(object);
    item->setEntries(entries);
    addItem(item.get());
    return core::InterfacePtr<IFilterItem>(item.get());
}

core::InterfacePtr<IFilterItem> Filter::addItemById(const core::CompositeID& dataId) {
    // Ids are looked up among the columns of the list source, so a filter not bound to a list
    // returns null here.
    if (listSource_ == nullptr) return nullptr;
    core::InterfacePtr<FilterItem> item = newItem();
    if (!item) return nullptr;
    // An id with no matching column is kept in the item itself, so the item is still added rather
    // than refused.
    if (IColumn* field = listSource_->columnById(dataId)) item->setField(field);
    else item->setStoredId(dataId);
    addItem(item.get());
    return core::InterfacePtr<IFilterItem>(item.get());
}

// Points an existing item at another field or sub-field. All checks, including the resolving of
// the path, come before the first setter, so a refused call leaves the item untouched. Refusal is
// silent: the caller gets no result.
void Filter::setItemPath(IFilterItem* target, const core::wstring& path, const core::wstring& presentation) {
    if (target == nullptr || !availableFields_ || path.empty()) return;
    FilterItem* own = FilterItem::of(target);
    // The item must belong to this filter, since the path is judged by this filter's available
    // fields.
    if (indexOf(own) < 0) return;
    std::vector<core::wstring> segments = core::string_tokenize(path, u".");
    if (segments.empty()) return;
    core::InterfacePtr<ICustomField> field = availableFields_->find(segments[0]);
    if (!field || (field->getFlags() & custom_field_filter_bits) == 0) return;
    core::TypeDomainPattern resolvedType;
    core::wstring resolvedPresentation;
    if (segments.size() > 1 &&
        !typeFields_.resolvePath(field->valueType(), segments, 1, resolvedType, resolvedPresentation))
        return;
    own->setKeyName(path);
    if (segments.size() > 1) {
        // A checker from an earlier field with a value list would no longer fit the sub-field,
        // whose type comes from resolvePath.
        own->setValueChecker(nullptr);
        own->setValueType(resolvedType);
    } else {
        take_field_type(*own, *field);
        resolvedPresentation = field->getPresentation({});
    }
    own->setPresentation(presentation.empty() ? resolvedPresentation : presentation);
}

// Searches from the front and gives the first item with this id, or null; getById, childInfo and
// childContext all rest on it.
core::InterfacePtr<IFilterItem> Filter::findItem(const core::CompositeID& dataId) {
    for (auto& item : items_)
        if (item->getDataId() == dataId) return core::InterfacePtr<IFilterItem>(item.get());
    return nullptr;
}

core::InterfacePtr<IFilterItem> Filter::item(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return core::InterfacePtr<IFilterItem>(items_[static_cast<size_t>(index)].get());
}

// Unlike item(), a bad index throws here, so callers check the range first or take the index from
// a lookup.
void Filter::removeAt(int32_t index) {
    if (index < 0 || index >= count()) throw std::out_of_range("vector");
    // This reference keeps the item alive after erase drops the list's own; it is still needed to
    // clear the parent and to read the id for the announcement. Listeners see the list already
    // shortened.
    core::InterfacePtr<FilterItem> removed = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    detachItem(removed.get());
    signalChange();
    announce(removed->getDataId(), 1);
}

void Filter::removeAll() {
    while (!items_.empty()) removeAt(0);
}

// Same end state as removeAll but with no listener told. The parents are cleared first because
// items held elsewhere outlive the list.
void Filter::clearItemsQuietly() {
    for (auto& item : items_) detachItem(item.get());
    items_.clear();
}

// Each of the other filter's items is paired with an own item, first by id, then by key name
// without regard to case. A pair has its condition copied over; an item without a partner is added
// by its path. Own items left without a partner are then removed or, with a null stored id,
// switched off.
void Filter::assignFrom(IFilter* other) {
    if (other == nullptr) return;
    // Counted: a sink told of a change may remove items from this filter while the loop runs.
    std::vector<core::InterfacePtr<FilterItem>> unmatched(items_.begin(), items_.end());
    // An own item leaves the pool once it is paired, so two items of the other filter with the
    // same key cannot both write into it.
    auto take = [&](FilterItem* own) { std::erase_if(unmatched, [&](const auto& item) { return item.get() == own; }); };
    const int32_t n = other->count();
    for (int32_t i = 0; i < n; ++i) {
        core::InterfacePtr<IFilterItem> theirs = other->item(i);
        if (!theirs) continue;
        FilterItem* found = nullptr;
        const core::CompositeID id = theirs->getDataId();
        for (auto& own : unmatched)
            if (own->getDataId() == id) {
                found = own.get();
                break;
            }
        const core::wstring key = theirs->getKeyName();
        if (found == nullptr && !key.empty())
            for (auto& own : unmatched)
                if (core::equals_nocase(own->getKeyName(), key)) {
                    found = own.get();
                    break;
                }
        // Copies the condition only. Names, read-only state, presentation and checker of a paired
        // item stay its own; for an added item most of these are set separately below.
        auto copyCondition = [&](IFilterItem* to) {
            to->setValueType(theirs->getValueType());
            to->setComparisonType(theirs->getComparisonType());
            to->setValue(theirs->getValue());
            to->setValueFrom(theirs->getValueFrom());
            to->setValueTo(theirs->getValueTo());
            to->setUse(theirs->getUse());
        };
        if (found != nullptr) {
            // `found` is a bare pointer. A listener may drop the item from the filter during the
            // copying, and take then drops the pool's reference.
            core::InterfacePtr<FilterItem> held(found);
            copyCondition(found);
            take(found);
            continue;
        }
        // Without a key there is no path to build a new item from, so such an item is passed over.
        if (key.empty()) continue;
        core::wstring presentation;
        theirs->getPresentation(presentation, 0);
        // The path is looked up in this filter's available fields, not the other's; an item whose
        // field is unknown here is skipped and the loop goes on.
        core::InterfacePtr<IFilterItem> made = addItemByPath(key, theirs->getName(0), presentation);
        if (!made) continue;
        copyCondition(made.get());
        made->setReadOnly(theirs->getReadOnly());
        made->setConditionChangeable(theirs->getConditionChangeable());
        // addItemByPath gave one name to both languages, so the real pair is put back here.
        made->setNames(theirs->getName(0), theirs->getName(1));
        made->setValueChecker(theirs->getValueChecker().get());
    }
    for (auto& own : unmatched) {
        if (own->getStoredId() == core::CompositeID(core::null_guid)) {
            own->setUse(false);
            continue;
        }
        // The position is looked up anew for each item: earlier removals shift the later ones, and
        // a listener may already have taken this one out.
        const int32_t index = indexOf(own.get());
        if (index >= 0) removeAt(index);
    }
}

// Moves an item by `offset` places; a target outside the list or a move past either end changes
// nothing and signals nothing. Listeners hear of a changed filter, but no item is announced as
// added or removed.
void Filter::moveItem(IFilterItem* target, int32_t offset) {
    if (offset == 0 || target == nullptr) return;
    FilterItem* own = FilterItem::of(target);
    const int32_t c = indexOf(own);
    if (c < 0) return;
    // In 64 bits: a host's offset near the 32-bit limits cannot overflow the insertion point.
    const int64_t d = int64_t{c} + offset + (offset > 0 ? 1 : 0);
    if (d < 0 || d > count()) return;
    // The insertion point d counts positions before the old entry is erased, hence the extra 1 for
    // a move towards the end. In A B C D, moving B by 2 gives d = 4: A B C D B, then index 1 is
    // erased, leaving A C D B. Moving B by -1 gives d = 0: B A B C D, where the old entry has
    // shifted to index 2.
    core::InterfacePtr<FilterItem> held = items_[static_cast<size_t>(c)];
    items_.insert(items_.begin() + d, held);
    items_.erase(items_.begin() + (d <= c ? c + 1 : c));
    signalChange();
}

// Tells whether each item in use has a value to compare with; an interval comparison needs both of
// its ends. Items not in use do not count, so an empty or wholly switched-off filter is complete.
bool Filter::isComplete() {
    for (auto& item : items_) {
        if (!item->getUse()) continue;
        if (is_interval_comparison(item->getComparisonType())) {
            if (item->getValueFrom() == core::Value() || item->getValueTo() == core::Value()) return false;
        } else if (item->getValue() == core::Value()) {
            return false;
        }
    }
    return true;
}

// --- notifications ---

void Filter::signalChange() {
    if (core::ConnectionPoint* point = connectionPoint(IFilterChangeSink::iid))
        point->fire<IFilterChangeSink>([](IFilterChangeSink* sink) { sink->changed(); });
}

void Filter::announce(const core::CompositeID& dataId, int32_t removed) {
    if (core::ConnectionPoint* point = connectionPoint(IFilterItemsSink::iid))
        point->fire<IFilterItemsSink>([&](IFilterItemsSink* sink) { sink->itemsChanged(dataId, removed); });
}

// --- collection and script face ---

bool Filter::item(core::Value& out, int32_t index) {
    // On a bad index `out` is emptied as well, so a caller that ignores the result does not go on
    // with an old value.
    if (index < 0 || index >= count()) {
        out = core::Value();
        return false;
    }
    out = item_value(items_[static_cast<size_t>(index)].get());
    return true;
}

core::InterfacePtr<core::IValueIterator> Filter::createEnumerator() {
    // The cast chooses the indexed interface, so enumeration walks the items by position through
    // item(out, index).
    return core::make_enumerator(static_cast<core::IIndexedValues*>(this));
}

// The items are the script properties, so a property number is a position in the list and changes
// its meaning after a removal or a move.
const char16_t* Filter::getPropName(int32_t prop, int32_t lang) {
    if (prop < 0 || prop >= count() || lang < 0 || lang > 1) return nullptr;
    return items_[static_cast<size_t>(prop)]->nameText(lang);
}

// Accepts either language's name without regard to case; with equal names the item nearest the
// front wins.
int32_t Filter::findProp(core::wstring_view name) {
    for (int32_t i = 0; i < count(); ++i) {
        FilterItem* item = items_[static_cast<size_t>(i)].get();
        if (core::equals_nocase(item->getName(0), name) || core::equals_nocase(item->getName(1), name)) return i;
    }
    return -1;
}

bool Filter::getPropVal(int32_t prop, core::GenericValue& out) {
    if (prop < 0 || prop >= count()) return false;
    out = item_value(items_[static_cast<size_t>(prop)].get());
    return true;
}

// Guards the script methods that add or delete items or deal with the available fields. Resetting,
// moving and reading stay allowed while a list source is set, and the C++ methods do not check it.
void Filter::refuseWhenAttached() const {
    if (listSource_ != nullptr) throw core::ContextException(load_message(message_bound_to_list));
}

// Returns false just for an unknown method number; wrong arguments are reported through the core
// helpers. The code after each report relies on it not returning, as when an index is used right
// after its check.
bool Filter::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    switch (method) {
        case filter_method_reset: {
            // Over a counted copy: each change is signalled, and a sink may change the items.
            const std::vector<core::InterfacePtr<FilterItem>> items = items_;
            for (auto& item : items)
                if (!item->getReadOnly()) item->setUse(false);
            return true;
        }
        case filter_method_count: core::set_script_result(result, core::Value(count())); return true;
        case filter_method_index_of: {
            FilterItem* item = filter_item_of(core::script_arg(params, 0));
            if (item == nullptr) core::parameter_type_mismatch(0, u"");
            core::set_script_result(result, core::Value(indexOf(item)));
            return true;
        }
        // An unknown name is not an error: the script receives an empty value. Both of an item's
        // names are tried, through findProp.
        case filter_method_find: {
            const core::Value& name = core::script_arg(params, 0);
            if (name.typeCode() != core::Type::String) core::parameter_type_mismatch(0, u"");
            const int32_t index = findProp(name.toText());
            core::set_script_result(result,
                                    index < 0 ? core::Value() : item_value(items_[static_cast<size_t>(index)].get()));
            return true;
        }
        case filter_method_add: {
            refuseWhenAttached();
            const core::Value& path = core::script_arg(params, 0);
            if (path.typeCode() != core::Type::String) core::parameter_type_mismatch(0, u"");
            core::wstring texts[2];
            // Parameters 1 and 2 are the optional name and presentation, stored at 0 and 1. An
            // undefined one stays an empty text, which addItemByPath and itemForField replace with
            // a default.
            for (size_t i = 1; i <= 2; ++i) {
                const core::Value& text = core::script_arg(params, i);
                if (text.isUndefined()) continue;
                if (text.typeCode() != core::Type::String) core::parameter_type_mismatch(static_cast<int32_t>(i), u"");
                texts[i - 1] = text.toText();
            }
            core::InterfacePtr<IFilterItem> made = addItemByPath(path.toText(), texts[0], texts[1]);
            // Whatever the reason for the null, the error is reported against the path, parameter
            // 0.
            if (!made) core::parameter_value_mismatch(0, u"");
            core::set_script_result(result, item_value(FilterItem::of(made.get())));
            return true;
        }
        case filter_method_delete: {
            refuseWhenAttached();
            const int64_t index = number_arg(params, 0);
            // A negative index is the script's mistake, not a range error of the item list.
            if (index < 0 || index >= count()) core::parameter_value_mismatch(0, u"");
            // Narrowed after the range check: cast beforehand, 4294967296 would turn into 0 and
            // delete the first item.
            removeAt(static_cast<int32_t>(index));
            return true;
        }
        case filter_method_move: {
            const int64_t index = number_arg(params, 0);
            const int64_t offset = number_arg(params, 1);
            if (index < 0 || index >= count()) core::parameter_value_mismatch(0, u"");
            // index + offset in 0 .. count, checked without computing the sum (no overflow).
            if (offset < -index || offset > count() - index) core::parameter_value_mismatch(1, u"");
            moveItem(items_[static_cast<size_t>(index)].get(), static_cast<int32_t>(offset));
            return true;
        }
        case filter_method_set_available_fields: {
            refuseWhenAttached();
            core::InterfacePtr<core::IValue> object = core::script_arg(params, 0).valueObject();
            core::InterfacePtr<ICustomFields> fields = object ? object.query<ICustomFields>() : nullptr;
            if (!fields) core::parameter_type_mismatch(0, u"");
            setAvailableFields(fields.get());
            return true;
        }
        case filter_method_get_available_fields:
            refuseWhenAttached();
            core::set_script_result(result, availableFields_ ? core::Value(availableFields_.get()) : core::Value());
            return true;
        case filter_method_get: {
            const int64_t index = number_arg(params, 0);
            if (index < 0 || index >= count()) core::raise_bad_index();
            core::set_script_result(result, item_value(items_[static_cast<size_t>(index)].get()));
            return true;
        }
        default: return false;
    }
}

// --- lines, properties by id and scroll positions ---

int32_t Filter::lineIndex(core::IK5Bookmark* line) const { return line_index(items_, line); }

core::InterfacePtr<core::IK5Bookmark> Filter::bookmarkAt(int32_t index) const { return line_bookmark(items_, index); }

bool Filter::getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) {
    if (!core::query_interface<IFilterItem>(line)) return false;
    flat_line_info(line, out);
    return true;
}

// The column is ignored: each cell of a line holds the whole item as its value.
bool Filter::getCellValue(core::IK5Bookmark* line, int32_t, core::GenericValue& out) {
    const int32_t index = lineIndex(line);
    if (index < 0) return false;
    out = item_value(items_[static_cast<size_t>(index)].get());
    return true;
}

core::InterfacePtr<core::IK5Bookmark> Filter::getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) {
    return linked_bookmark(items_, line, link);
}

// The line passed in is ignored and the new item goes to the end. It is switched on but has no
// field or value yet; its fresh id lets findItem tell it from the others.
core::InterfacePtr<core::IK5Bookmark> Filter::addLine(core::IK5Bookmark*) {
    core::InterfacePtr<FilterItem> item = newItem();
    if (!item) return nullptr;
    item->setUse(true);
    item->setStoredId(core::CompositeID(core::create_UUID()));
    addItem(item.get());
    return core::InterfacePtr<core::IK5Bookmark>(item.get());
}

bool Filter::deleteLine(core::IK5Bookmark* line) {
    const int32_t index = lineIndex(line);
    if (index < 0) return false;
    // Goes through removeAt, so a line deleted on screen gives the same notifications as a
    // deletion by script.
    removeAt(index);
    return true;
}

bool Filter::setCellValue(core::IK5Bookmark* line, int32_t, const core::GenericValue& value) {
    const int32_t index = lineIndex(line);
    FilterItem* replacement = filter_item_of(value);
    if (index < 0 || replacement == nullptr) return false;
    // The old parent link is cleared before the new one is set. In the other order, putting an
    // item in its own place would leave it without a parent.
    items_[static_cast<size_t>(index)]->setParent(nullptr);
    replacement->setParent(this);
    items_[static_cast<size_t>(index)] = core::InterfacePtr<FilterItem>(replacement);
    signalChange();
    return true;
}

bool Filter::getById(const core::CompositeID& id, core::Value& out) {
    core::InterfacePtr<IFilterItem> found = findItem(id);
    if (!found) return false;
    out = item_value(FilterItem::of(found.get()));
    return true;
}

// A bad index gives the id filter_item_whole instead of an error.
core::CompositeID Filter::childId(int32_t index) {
    if (index < 0 || index >= count()) return core::CompositeID(filter_item_whole);
    return items_[static_cast<size_t>(index)]->getDataId();
}

bool Filter::childInfo(const core::CompositeID& id, core::ContextValueInfo& out) {
    core::InterfacePtr<IFilterItem> found = findItem(id);
    if (!found) return false;
    out.englishName = found->getName(0);
    out.russianName = found->getName(1);
    out.type = found->getValueType();
    out.anyType = false;
    return true;
}

void Filter::childContext(core::InterfacePtr<core::IUnknown>& out, const core::CompositeID& dataId) {
    // The temporary returned by findItem holds the item until the query has taken its own
    // reference for `out`.
    out = core::query_interface<core::IUnknown>(findItem(dataId).get());
}

// Maps 0 .. 1 onto the first to the last item and truncates: with five items 0.5 gives index 2 and
// 0.99 gives 3.96, so index 3. A position that is not a number fails both comparisons and gives
// the first item.
core::InterfacePtr<core::IK5Bookmark> Filter::getLineByScrollPos(double position, core::IK5Bookmark*) {
    if (items_.empty()) return nullptr;
    // Kept within the list before it is truncated: a position far outside 0 .. 1 (or not a
    // number) has no 32-bit index.
    const double last = static_cast<double>(count() - 1);
    const double at = static_cast<double>(count() - 1) * position;
    return bookmarkAt(at >= last ? count() - 1 : at > 0 ? static_cast<int32_t>(at) : 0);
}

// The reverse mapping: index 2 of five items gives 2 / 4 = 0.5. With fewer than two items the
// divisor would be zero or negative, so the answer is 0, as it is for an unknown line.
double Filter::getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark*) {
    const int32_t index = lineIndex(line);
    if (count() < 2 || index < 0) return 0.0;
    return static_cast<double>(index) / static_cast<double>(count() - 1);
}

// The properties are the items themselves, so the type is the same for every number and the number
// is not checked.
bool Filter::getPropType(int32_t, core::TypeDomainPattern& out) {
    out = core::TypeDomainPattern(CLSID_FilterItemType);
    return true;
}

// False means no result type is declared, which covers unknown numbers and the methods that call
// leaves without a result: reset, delete, move and setting the available fields.
bool Filter::getMethodReturnType(int32_t method, core::TypeDomainPattern& out) {
    switch (method) {
        case filter_method_count:
        case filter_method_index_of: out = core::TypeDomainPattern(core::type_id_number); return true;
        case filter_method_find:
        case filter_method_add:
        case filter_method_get: out = core::TypeDomainPattern(CLSID_FilterItemType); return true;
        case filter_method_get_available_fields: out = core::TypeDomainPattern(CLSID_CustomFieldsType); return true;
        default: return false;
    }
}

core::TypeDomainPattern Filter::elementType() { return core::TypeDomainPattern(CLSID_FilterItemType); }

}  // namespace korvane
