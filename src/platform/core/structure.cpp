// The structure: ordered named values, visible to scripts as properties.
#include "platform/core/structure.h"

#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/change_count_part.h"
#include "platform/core/cloneable.h"
#include "platform/core/context_core.h"
#include "platform/core/context_def_noncached.h"
#include "platform/core/enumerator.h"
#include "platform/core/key_and_value.h"
#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/script_args.h"
#include "platform/core/text.h"
#include "platform/core/value_impl_base.h"

namespace core {

namespace {

// The enumerators are the method numbers that call() switches on and also the positions in
// structure_methods, so both lists must keep the same order.
enum StructureMethod { Insert, Delete, Property, Clear, Count };
// The flag is true for Property and Count, the two methods for which call() sets a result.
constexpr ContextMethodDef structure_methods[] = {
    {{u"Insert", u"Вставить"}, 2, false, core::param_set({1})},
    {{u"Delete", u"Удалить"}, 1, false},
    {{u"Property", u"Свойство"}, 2, true, core::param_set({1})},
    {{u"Clear", u"Очистить"}, 0, false},
    {{u"Count", u"Количество"}, 0, true},
};
// The property table is empty because the properties are the current keys, served by the overrides
// of the class; 5 is the length of structure_methods.
constexpr ContextTables structure_tables{nullptr, 0, structure_methods, 5};

// Items stay in insertion order in a vector and are found by a linear search that ignores letter
// case. Keys are unique in that sense because insert() searches before it appends. Scripts reach
// the same items as properties, by position or by key.
class Structure final : public Implements<IStructure, IItemByKey, IIndexedValues, IValueEnumerable, ChangeCountPart,
                                          ICloneable, ValueImplBase, ContextCore> {
public:
    Structure() {
        setTypeId(type_id_structure);
        setTables(&structure_tables);
    }
    ~Structure() override {
        // The values are moved out and handed over together, so items_ holds only moved-from
        // values when it is destroyed.
        std::vector<Value> values;
        for (Item& item : items_) values.push_back(std::move(item.value));
        release_contained_values(values);
    }
    HRESULT finalConstruct() override { return fillNameCaches(); }

    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    // Replacing a value keeps the item's position and the key's first spelling: inserting "Abc" =
    // 1 and then "ABC" = 2 leaves one item, "Abc" = 2. Only an appended item calls changed(); a
    // replaced value does not.
    bool insert(const wstring& key, const Value& value) override {
        if (!is_valid_name(key)) return false;
        if (Item* item = find(key)) {
            item->value = value;
            return true;
        }
        items_.push_back({key, value});
        changed();
        return true;
    }
    bool property(const wstring& key, Value& out) override {
        Item* item = find(key);
        if (item == nullptr) return false;
        out = item->value;
        return true;
    }
    bool remove(const wstring& key) override {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (equals_nocase(it->key, key)) {
                // Later items move down by one, so their positions and property numbers change.
                // The iterator is invalid after this, hence the immediate return.
                items_.erase(it);
                changed();
                return true;
            }
        return false;
    }
    void clear() override {
        items_.clear();
        changed();
    }
    // On a bad index both outputs are left untouched.
    bool itemAt(int32_t index, wstring& key, Value& value) override {
        if (index < 0 || index >= count()) return false;
        key = items_[static_cast<size_t>(index)].key;
        value = items_[static_cast<size_t>(index)].value;
        return true;
    }

    // Keyed: the key's text; indexed: the pair at the position.
    bool item(Value& out, const Value& key) override {
        // A key that is not a string finds nothing; a number is not taken as a position here.
        std::optional<wstring> name = key.getString();
        return name && property(*name, out);
    }
    bool item(Value& out, int32_t index) override {
        wstring key;
        Value value;
        if (!itemAt(index, key, value)) return false;
        out = Value(make_key_and_value(Value(key), value));
        return true;
    }
    InterfacePtr<IValueIterator> createEnumerator() override {
        return make_enumerator(static_cast<IIndexedValues*>(this));
    }

    HRESULT clone(IUnknown** out) override {
        if (out == nullptr) return E_POINTER;
        InterfacePtr<IStructure> copy = make_structure();
        if (!copy) return E_OUTOFMEMORY;
        // The cast holds because make_structure() builds this very class. Values are copied as
        // Value copies them; nested objects are not asked to clone themselves. Assigning items_
        // directly bypasses the name check and search of insert(), which the source's keys have
        // already passed.
        static_cast<Structure*>(copy.get())->items_ = items_;
        *out = static_cast<IStructure*>(copy.detach());
        return S_OK;
    }

    // The keys are the properties (the same name in both languages), looked up each time.
    int32_t getNProps() override { return count(); }
    // Both languages get the stored key. The pointer leads into the item itself, so it must not be
    // kept across an insertion, removal or clearing.
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        if (prop < 0 || prop >= count() || (lang != 0 && lang != 1)) return nullptr;
        return items_[static_cast<size_t>(prop)].key.c_str();
    }
    bool isPropWritable(int32_t prop) override { return prop >= 0 && prop < count(); }
    int32_t findProp(wstring_view name) override { return ContextDefNoncached::findProp(this, name); }
    bool getPropVal(int32_t prop, GenericValue& out) override {
        if (prop < 0 || prop >= count()) return false;
        out = items_[static_cast<size_t>(prop)].value;
        return true;
    }
    // Writes only to an existing position: new keys come in through insert(), and as with a
    // replaced value changed() is not called.
    bool setPropVal(int32_t prop, const GenericValue& value) override {
        if (prop < 0 || prop >= count()) return false;
        items_[static_cast<size_t>(prop)].value = value;
        return true;
    }

    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override {
        switch (method) {
            case Insert: {
                wstring key = script_string_arg(params, 0);
                // A missing second argument stores Undefined under the key. insert() refuses only
                // an invalid name, so the report is about parameter 0.
                if (!insert(key, script_arg(params, 1))) parameter_value_mismatch(0, u"");
                return true;
            }
            // Deleting an absent key is not an error for the script, as the answer of remove() is
            // dropped.
            case Delete: remove(script_string_arg(params, 0)); return true;
            case Property: {
                Value value;
                const bool found = property(script_string_arg(params, 0), value);
                // The script's variable is written only when the key was found; otherwise it keeps
                // its former value. The check also guards params[1] against a short list and a
                // null entry.
                if (found && script_arg_given(params, 1)) *params[1] = value;
                set_script_result(result, Value(found));
                return true;
            }
            case Clear: clear(); return true;
            case Count: set_script_result(result, Value(count())); return true;
            default: return false;
        }
    }

private:
    struct Item {
        wstring key;
        Value value;
    };
    // The pointer leads into items_ and is good only until the vector is next changed.
    Item* find(wstring_view key) {
        for (Item& item : items_)
            if (equals_nocase(item.key, key)) return &item;
        return nullptr;
    }
    std::vector<Item> items_;
};

}  // namespace

HRESULT create_structure_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<Structure>(outer, riid, out);
}

InterfacePtr<IStructure> make_structure() { return make_object<Structure, IStructure>(); }

}  // namespace core
