// The value list and its items.
#include "platform/core/value_list.h"

#include <algorithm>
#include <vector>

#include "platform/core/change_count_part.h"
#include "platform/core/cloneable.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_core.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/locale.h"
#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/script_args.h"
#include "platform/core/serializable_object.h"
#include "platform/core/sort_direction.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_compare.h"
#include "platform/core/value_impl_base.h"

namespace core {

namespace {

// Keeps an ordered list of items and offers it to C++ callers, scripts and data-source readers.
// The list holds counted references to item objects, and each item carries a copy of the list's
// value type, so a value set through an item is converted like one put in through the list. New
// items are made in one place, insert, which add, load and clone also end up in. Adding, removing,
// moving, sorting and clearing call changed(), while edits inside an item do not. Script calls
// check their arguments and then use the same methods as C++ code.
inline constexpr GUID type_id_value_list_item = make_guid("{2C4B8E62-5F0A-4D93-B7E2-91A3C6D05F42}");

// The order matters: getPropVal and setPropVal switch on the position, 0 for Value, 1 for
// Presentation, 2 for Check. The 3 in item_tables is the length of this array and has to follow
// it.
constexpr ContextPropDef item_props[] = {
    {{u"Value", u"Значение"}, true},
    {{u"Presentation", u"Представление"}, true},
    {{u"Check", u"Пометка"}, true},
};
constexpr ContextTables item_tables{item_props, 3, nullptr, 0};

class ValueList;

// An item can outlive its stay in the list, because whoever holds a reference keeps the object.
// After removal it goes on converting with the last type it was given, since setValueType reaches
// just the items still in the list.
class ListItem final : public Implements<IValueListItem, IK5Bookmark, ValueImplBase, ContextCore> {
public:
    ListItem() {
        setTypeId(type_id_value_list_item);
        setTables(&item_tables);
    }
    HRESULT finalConstruct() override { return fillNameCaches(); }

    wstring presentation() override { return data.presentation; }
    Value value() override { return data.value; }
    bool check() override { return data.check; }
    void setValue(const Value& value) override { data.value = convert(value); }
    void setPresentation(const wstring& text) override { data.presentation = text; }
    void setCheck(bool check) override { data.check = check; }

    // An empty presentation falls back to the text of the value. An item with the value 5 and no
    // presentation therefore shows the text of 5, while its Presentation property still reads as
    // an empty string.
    bool getString(wstring& out) override {
        out = data.presentation.empty() ? data.value.toText() : data.presentation;
        return true;
    }

    bool getPropVal(int32_t prop, GenericValue& out) override {
        switch (prop) {
            case 0: out = data.value; return true;
            case 1: out = Value(data.presentation); return true;
            case 2: out = Value(data.check); return true;
            default: return false;
        }
    }
    bool setPropVal(int32_t prop, const GenericValue& value) override {
        switch (prop) {
            case 0: setValue(value); return true;
            case 1:
                // Nothing is converted here: a number offered as a presentation is refused. The
                // dereference on the next line relies on property_type_mismatch not returning.
                if (!value.isString()) property_type_mismatch();
                data.presentation = *value.getString();
                return true;
            case 2:
                if (!value.isBoolean()) property_type_mismatch();
                data.check = *value.getBoolean();
                return true;
            default: return false;
        }
    }

    // Uses the item's own copy of the type, so an item needs no pointer back to its list. A
    // pattern without types means an untyped list, and the value stays as given.
    Value convert(const Value& value) const { return type.hasTypes() ? TypedValue::convert(value, type) : value; }

    ValueListItemData data;
    TypeDomainPattern type;  // the list's value type when the item was put in
};

// These values are positions in list_methods, and call switches on them. A new method needs the
// same place in both, and the 11 in list_tables has to grow with them.
enum ListMethod {
    ListCount,
    ListAdd,
    ListInsert,
    ListGet,
    ListDelete,
    ListClear,
    ListFindByValue,
    ListIndexOf,
    ListMove,
    ListSortByValue,
    ListSortByPresentation
};
constexpr ContextMethodDef list_methods[] = {
    {{u"Count", u"Количество"}, 0, true},
    {{u"Add", u"Добавить"}, 3, true, core::param_set({0, 1, 2})},
    {{u"Insert", u"Вставить"}, 4, true, core::param_set({1, 2, 3})},
    {{u"Get", u"Получить"}, 1, true},
    {{u"Delete", u"Удалить"}, 1, false},
    {{u"Clear", u"Очистить"}, 0, false},
    {{u"FindByValue", u"НайтиПоЗначению"}, 1, true},
    {{u"IndexOf", u"Индекс"}, 1, true},
    {{u"Move", u"Сдвинуть"}, 2, false},
    {{u"SortByValue", u"СортироватьПоЗначению"}, 1, false, core::param_set({0})},
    {{u"SortByPresentation", u"СортироватьПоПредставлению"}, 1, false, core::param_set({0})},
};
constexpr ContextTables list_tables{nullptr, 0, list_methods, 11};

// The cast holds for items made by insert. A pointer handed in by a caller may be some other
// implementation, which is why indexOf compares addresses and does not cast.
ListItem* as_item(IValueListItem* item) { return static_cast<ListItem*>(item); }

// The whole state is items_ and type_. While an item is in the list its type equals type_: insert
// and setValueType see to that, and load sets type_ before it adds the items.
class ValueList final
    : public Implements<IValueList, IIndexedValues, IValueEnumerable, ChangeCountPart, ICloneable, IK5DataSource,
                        IK5LineValues, ValueImplBase, ContextCore, ISerializableObject> {
public:
    ValueList() {
        setTypeId(type_id_value_list);
        setTables(&list_tables);
    }
    ~ValueList() override {
        // The values of the items that go with the list (nobody else holds them).
        std::vector<Value> values;
        for (const InterfacePtr<IValueListItem>& item : items_) {
            if (!item) continue;
            // The count is learnt from the result of release, so a reference is added and dropped
            // at once. With the list as sole holder the count goes 1, 2, 1 and the value is moved
            // out; with one more holder release returns 2 and the item keeps its value.
            item->addRef();
            if (item->release() == 1) values.push_back(std::move(as_item(item.get())->data.value));
        }
        release_contained_values(values);
    }
    HRESULT finalConstruct() override { return fillNameCaches(); }

    // A reserve of zero or less just skips the reservation. Items that are referenced elsewhere
    // live on outside the list.
    void clear(int32_t reserve) override {
        items_.clear();
        if (reserve > 0) items_.reserve(static_cast<size_t>(reserve));
        changed();
    }
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    InterfacePtr<IValueListItem> insert(int32_t index, const ValueListItemData& data) override {
        if (index < 0 || index > count()) return nullptr;
        InterfacePtr<IValueListItem> item = make_object<ListItem, IValueListItem>();
        if (!item) return nullptr;
        ListItem* impl = as_item(item.get());
        // The type goes in before the value, because convert reads it from the item. The data is
        // copied whole first, so that presentation, check mark and picture come along, and then
        // the value is replaced by its converted form.
        impl->type = type_;
        impl->data = data;
        impl->data.value = impl->convert(data.value);
        items_.insert(items_.begin() + index, item);
        changed();
        return item;
    }
    InterfacePtr<IValueListItem> itemAt(int32_t index) override {
        if (index < 0 || index >= count()) return nullptr;
        return items_[static_cast<size_t>(index)];
    }
    // Compares object identity, so two items with equal values are told apart. Null gives -1, as
    // insert stores no null.
    int32_t indexOf(IValueListItem* item) override {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<int32_t>(i);
        return -1;
    }
    // Returns the first match in list order. The argument is compared as given, without conversion
    // to the list's value type.
    InterfacePtr<IValueListItem> findByValue(const Value& value) override {
        for (const auto& item : items_)
            if (as_item(item.get())->data.value == value) return item;
        return nullptr;
    }
    bool remove(int32_t index) override {
        if (index < 0 || index >= count()) return false;
        items_.erase(items_.begin() + index);
        changed();
        return true;
    }
    bool move(int32_t index, int32_t offset) override {
        // The sum is taken in 64 bits so that a large offset cannot wrap. The target is the index
        // the item has after the move: for [A, B, C, D] and move(1, 2) it is 3, taking B out
        // leaves [A, C, D], and inserting at 3 gives [A, C, D, B].
        const int64_t target = static_cast<int64_t>(index) + offset;
        if (index < 0 || index >= count() || target < 0 || target >= count()) return false;
        // This reference keeps the item alive between erase and insert, when the list no longer
        // holds it.
        auto item = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        items_.insert(items_.begin() + static_cast<ptrdiff_t>(target), item);
        changed();
        return true;
    }
    InterfacePtr<IValueListItem> add(const ValueListItemData& data) override { return insert(count(), data); }
    // Converts in place: the item objects stay the same, so references held by callers remain
    // valid and see the new values.
    void setValueType(const TypeDomainPattern& type) override {
        type_ = type;
        for (auto& item : items_) {
            ListItem* impl = as_item(item.get());
            impl->type = type_;
            impl->data.value = impl->convert(impl->data.value);
        }
    }
    TypeDomainPattern valueType() override { return type_; }

    // Saved as {value type, count, {value, presentation, check}...}; a reader skips what a later
    // writer appends.
    const GUID* classId() override { return &CLSID_ValueList; }
    void save(IOutPersistenceStorage* storage) override {
        ListOutStream& out = storage->stream();
        out.putBeginOfList();
        type_.serialize(out);
        out.put(static_cast<int>(items_.size()));
        for (auto& item : items_) {
            const ValueListItemData& data = as_item(item.get())->data;
            // Each item is a nested list of its own, which lets load skip unknown trailing fields
            // item by item. The picture is not written.
            out.putBeginOfList();
            GenericValue::serialize(storage, data.value);
            out.put(data.presentation);
            out.put(data.check);
            out.putEndOfList();
        }
        out.putEndOfList();
    }
    void load(IInPersistenceStorage* storage) override {
        ListInStream& in = storage->stream();
        in.getBeginOfList();
        TypeDomainPattern type;
        type.deserialize(in);
        int n = 0;
        in.get(n);
        items_.clear();
        // Has to come before the loop, because add converts each value by type_. The old items are
        // already gone, so none is left behind with the old type.
        type_ = type;
        for (int i = 0; i < n; ++i) {
            in.getBeginOfList();
            ValueListItemData data;
            GenericValue::deserialize(storage, data.value);
            in.get(data.presentation);
            in.get(data.check);
            in.skipListContent();
            in.getEndOfList();
            add(data);
        }
        in.skipListContent();
        in.getEndOfList();
        // Needed for a count of 0, when add has not run and yet the old items are gone.
        changed();
    }
    void sortByValue(int32_t direction) override {
        // Fetched once, so that all comparisons of one sort use the same rules.
        const Locale locale = Locale::global();
        sortBy(direction,
               [&](ListItem* a, ListItem* b) { return compare_values(a->data.value, b->data.value, locale); });
    }
    void sortByPresentation(int32_t direction) override {
        const Locale locale = Locale::global();
        // Compares the text that getString gives, so an item without a presentation takes its
        // place by the text of its value.
        sortBy(direction, [&](ListItem* a, ListItem* b) {
            wstring pa, pb;
            a->getString(pa);
            b->getString(pb);
            return compare_values(Value(pa), Value(pb), locale);
        });
    }

    bool item(Value& out, int32_t index) override {
        InterfacePtr<IValueListItem> item = itemAt(index);
        if (!item) return false;
        // Hands out the item object, not the value inside it.
        out = Value(item);
        return true;
    }
    InterfacePtr<IValueIterator> createEnumerator() override { return make_enumerator(this); }

    // Data source: the lines are the items (their bookmark is the item); columns 0 value,
    // 1 presentation, 2 check mark.
    int32_t getSourceType() override { return 0; }
    bool getLineInfo(IK5Bookmark* line, LineInfo& out) override {
        // Reset before the lookup, so a line that is not in the list leaves a default LineInfo
        // with the index -1.
        out = LineInfo{};
        out.index = lineIndex(line);
        if (out.index < 0) return false;
        out.bookmark = InterfacePtr<IK5Bookmark>(line);
        return true;
    }
    bool getCellValue(IK5Bookmark* line, int32_t column, GenericValue& out) override {
        const int32_t index = lineIndex(line);
        if (index < 0) return false;
        const ValueListItemData& data = as_item(items_[static_cast<size_t>(index)].get())->data;
        switch (column) {
            case 0: out = data.value; return true;
            case 1: out = Value(data.presentation); return true;
            case 2: out = Value(data.check); return true;
            default: return false;
        }
    }
    InterfacePtr<IK5Bookmark> getLinkedBookmark(IK5Bookmark* line, LinkType link) override {
        // First and Last are answered without looking at the line, so a reader can start with a
        // null one. In an empty list they ask for the indexes 0 and -1, and bookmarkAt turns both
        // into null.
        switch (link) {
            case LinkType::First: return bookmarkAt(0);
            case LinkType::Last: return bookmarkAt(count() - 1);
            case LinkType::Parent: return nullptr;
            default: break;
        }
        const int32_t index = lineIndex(line);
        if (index < 0) return nullptr;
        if (link == LinkType::Previous) return bookmarkAt(index - 1);
        if (link == LinkType::Next) return bookmarkAt(index + 1);
        // Link types not handled above lead to the line itself.
        return bookmarkAt(index);
    }
    bool setPageSize(int32_t) override { return false; }

    InterfacePtr<IK5Bookmark>& lineOfValue(InterfacePtr<IK5Bookmark>& out, const Value& value) override {
        InterfacePtr<IValueListItem> found = findByValue(value);
        out = found ? query_interface<IK5Bookmark>(found.get()) : nullptr;
        return out;
    }
    Value& lineValue(Value& out, IK5Bookmark* line) override {
        const int32_t index = lineIndex(line);
        out = index < 0 ? Value() : as_item(items_[static_cast<size_t>(index)].get())->data.value;
        return out;
    }
    wstring& linePresentation(wstring& out, IK5Bookmark* line) override {
        out.clear();
        if (const int32_t index = lineIndex(line); index >= 0)
            as_item(items_[static_cast<size_t>(index)].get())->getString(out);
        return out;
    }

    HRESULT clone(IUnknown** out) override {
        if (out == nullptr) return E_POINTER;
        InterfacePtr<IValueList> copy = make_value_list();
        if (!copy) return E_OUTOFMEMORY;
        // Set before the items are added, so that they get the type on their way in. The copy has
        // item objects of its own: ticking an item in one list leaves the other alone.
        copy->setValueType(type_);
        for (const auto& item : items_) copy->add(as_item(item.get())->data);
        *out = static_cast<IValueList*>(copy.detach());
        return S_OK;
    }

    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override {
        switch (method) {
            case ListCount: set_script_result(result, Value(count())); return true;
            case ListAdd: set_script_result(result, Value(add(itemArgs(params, 0)))); return true;
            case ListInsert: {
                // One more than for Get, because inserting at the end is allowed: a list of 3
                // items has the 4 places 0 to 3.
                int32_t index = script_index_arg(params, 0, static_cast<int64_t>(count()) + 1);
                set_script_result(result, Value(insert(index, itemArgs(params, 1))));
                return true;
            }
            case ListGet: set_script_result(result, Value(itemAt(script_index_arg(params, 0, count())))); return true;
            case ListDelete: remove(indexArg(params, 0)); return true;
            case ListClear: clear(0); return true;
            case ListFindByValue: {
                InterfacePtr<IValueListItem> found = findByValue(script_arg(params, 0));
                set_script_result(result, found ? Value(found) : Value());
                return true;
            }
            case ListIndexOf: {
                InterfacePtr<IValueListItem> item = script_arg(params, 0).getObject<IValueListItem>();
                if (!item) parameter_type_mismatch(0, u"");
                // An item of another list is no error here and gives -1, unlike in indexArg.
                set_script_result(result, Value(indexOf(item.get())));
                return true;
            }
            case ListMove: {
                int32_t index = indexArg(params, 0);
                int64_t offset = script_int_arg(params, 1);
                // The range test has to come before the cast to 32 bits, which could turn a huge
                // offset into a small valid one: 4294967297 would become 1.
                if (offset < INT32_MIN || offset > INT32_MAX || !move(index, static_cast<int32_t>(offset)))
                    raise_bad_offset();
                return true;
            }
            case ListSortByValue: sortByValue(directionArg(params, 0)); return true;
            case ListSortByPresentation: sortByPresentation(directionArg(params, 0)); return true;
            default: return false;
        }
    }

private:
    // A line belongs to the list when it is the same IK5Bookmark pointer that one of the items
    // answers with. The walk starts at the front on each call, so the cost grows with the index.
    int32_t lineIndex(IK5Bookmark* line) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (query_interface<IK5Bookmark>(items_[i].get()).get() == line && line != nullptr)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Null outside the list lets getLinkedBookmark pass index - 1 and index + 1 without looking at
    // the ends.
    InterfacePtr<IK5Bookmark> bookmarkAt(int32_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
        return query_interface<IK5Bookmark>(items_[static_cast<size_t>(index)].get());
    }

    template <class Compare>
    void sortBy(int32_t direction, Compare compare) {
        std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) {
            const int c = compare(as_item(a.get()), as_item(b.get()));
            // Descending turns the test round instead of reversing the sorted result, so equal
            // items keep their order in both directions. The comparison must stay strict, as
            // stable_sort requires: equal items are before each other in neither direction.
            return direction == sort_descending ? c > 0 : c < 0;
        });
        changed();
    }

    // An item object of this list or an index.
    int32_t indexArg(std::vector<GenericValue*>& params, size_t i) {
        // An item object is tried first. One that is not in this list is reported as a wrong value
        // and is not read as an index.
        if (InterfacePtr<IValueListItem> item = script_arg(params, i).getObject<IValueListItem>()) {
            int32_t index = indexOf(item.get());
            if (index < 0) parameter_value_mismatch(static_cast<int32_t>(i), u"");
            return index;
        }
        return script_index_arg(params, i, count());
    }
    static int32_t directionArg(std::vector<GenericValue*>& params, size_t i) {
        const Value& v = script_arg(params, i);
        // An argument left out means ascending order.
        if (v.isUndefined()) return sort_ascending;
        std::optional<int32_t> ordinal = enum_ordinal(v, type_id_sort_direction);
        if (!ordinal) parameter_type_mismatch(static_cast<int32_t>(i), u"");
        return *ordinal;
    }
    // Reads three arguments in a row, starting at 0 for Add and at 1 for Insert, so the check mark
    // of Insert is argument 3. Undefined counts as left out: the presentation stays empty and the
    // check mark false.
    static ValueListItemData itemArgs(std::vector<GenericValue*>& params, size_t first) {
        ValueListItemData data;
        data.value = script_arg(params, first);
        if (!script_arg(params, first + 1).isUndefined()) data.presentation = script_string_arg(params, first + 1);
        const Value& check = script_arg(params, first + 2);
        if (!check.isUndefined()) {
            if (!check.isBoolean()) parameter_type_mismatch(static_cast<int32_t>(first + 2), u"");
            data.check = *check.getBoolean();
        }
        return data;
    }

    std::vector<InterfacePtr<IValueListItem>> items_;
    TypeDomainPattern type_;
};

}  // namespace

ValueListItemData value_list_item(const Value& value, const wstring& presentation, bool check,
                                  const K5Picture& picture) {
    return ValueListItemData{value, presentation, check, picture};
}

HRESULT create_value_list_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ValueList>(outer, riid, out);
}

InterfacePtr<IValueList> make_value_list() { return make_object<ValueList, IValueList>(); }

}  // namespace core
