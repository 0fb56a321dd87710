// The array: values by position, with its script methods.
#include "platform/core/value_array.h"

#include <vector>

#include "platform/core/change_count_part.h"
#include "platform/core/cloneable.h"
#include "platform/core/context_core.h"
#include "platform/core/enumerator.h"
#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/script_args.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_impl_base.h"

namespace core {

namespace {

// Keeps script values in one vector and offers them both to native callers, through the interface
// methods, and to scripts, through call(), which dispatches on these numbers and forwards to the
// same methods. Native calls report a bad position by returning false, while script positions
// first pass through script_index_arg with the allowed count. Methods that add, remove or clear
// elements call changed(), which is what iteration relies on to notice that the array has moved
// under it.
enum ArrayMethod {
    ArrayCount,
    ArrayUBound,
    ArrayAdd,
    ArrayInsert,
    ArrayGet,
    ArraySet,
    ArrayDelete,
    ArrayClear,
    ArrayFind
};
// The rows stand in the order of ArrayMethod, and the number in each row equals the count of
// arguments that call() reads for it. The four rows marked true are those for which call() sets a
// result.
constexpr ContextMethodDef array_methods[] = {
    {{u"Count", u"Количество"}, 0, true},
    {{u"UBound", u"ВГраница"}, 0, true},
    {{u"Add", u"Добавить"}, 1, false, core::param_set({0})},
    {{u"Insert", u"Вставить"}, 2, false, core::param_set({1})},
    {{u"Get", u"Получить"}, 1, true},
    {{u"Set", u"Установить"}, 2, false},
    {{u"Delete", u"Удалить"}, 1, false},
    {{u"Clear", u"Очистить"}, 0, false},
    {{u"Find", u"Найти"}, 1, true},
};
// The 9 is the number of rows above and has to change together with them.
constexpr ContextTables array_tables{nullptr, 0, array_methods, 9};

class ValueArray final : public Implements<IValueArray, IIndexedValues, IValueEnumerable, ChangeCountPart, ICloneable,
                                           ValueImplBase, ContextCore> {
public:
    ValueArray() {
        setTypeId(type_id_array);
        setTables(&array_tables);
    }
    // An array may hold arrays to great depth; handing the elements over here avoids one nested
    // destructor per level.
    ~ValueArray() override { release_contained_values(items_); }
    HRESULT finalConstruct() override { return fillNameCaches(); }

    Value makeElement(const Value& value) override { return value; }
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    bool get(int32_t index, Value& out) override {
        if (!inRange(index)) return false;
        out = items_[static_cast<size_t>(index)];
        return true;
    }
    bool item(Value& out, int32_t index) override { return get(index, out); }
    void clear(int32_t reserve) override {
        items_.clear();
        // The reserve is only a capacity hint: the array is empty afterwards, and zero or a
        // negative number reserves nothing.
        if (reserve > 0) items_.reserve(static_cast<size_t>(reserve));
        changed();
    }
    void append(const Value& element) override {
        items_.push_back(element);
        changed();
    }
    bool insert(int32_t index, const Value& element) override {
        // The position equal to count() is allowed and appends: with three elements, 0 to 3 are
        // accepted.
        if (index < 0 || index > count()) return false;
        items_.insert(items_.begin() + index, element);
        changed();
        return true;
    }
    bool set(int32_t index, const Value& element) override {
        if (!inRange(index)) return false;
        // Replacing an element moves no other one and keeps the size, and unlike insert and remove
        // it does not call changed().
        items_[static_cast<size_t>(index)] = element;
        return true;
    }
    bool remove(int32_t index) override {
        if (!inRange(index)) return false;
        items_.erase(items_.begin() + index);
        changed();
        return true;
    }
    int32_t find(const Value& value) override {
        // Searches from the front, so the first of several equal elements is found. Value equality
        // compares kinds too, so the number 1 does not match the string "1".
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == value) return static_cast<int32_t>(i);
        return -1;
    }

    InterfacePtr<IValueIterator> createEnumerator() override { return make_enumerator(this); }

    HRESULT clone(IUnknown** out) override {
        if (out == nullptr) return E_POINTER;
        InterfacePtr<IValueArray> copy = make_value_array();
        if (!copy) return E_OUTOFMEMORY;
        // Copies the values but not the objects they refer to, so an array nested in this one is
        // shared by both. The cast holds because make_value_array creates a ValueArray.
        static_cast<ValueArray*>(copy.get())->items_ = items_;
        *out = static_cast<IValueArray*>(copy.detach());
        return S_OK;
    }

    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override {
        switch (method) {
            case ArrayCount: set_script_result(result, Value(count())); return true;
            // An empty array answers -1, so a script loop from 0 to this bound does not run.
            case ArrayUBound: set_script_result(result, Value(count() - 1)); return true;
            case ArrayAdd: append(script_arg(params, 0)); return true;
            case ArrayInsert: {
                // One more than the count is passed as the limit so that the position just past
                // the end is accepted; the sum is made in 64 bits so that it cannot overflow.
                int32_t index = script_index_arg(params, 0, static_cast<int64_t>(count()) + 1);
                insert(index, script_arg(params, 1));
                return true;
            }
            case ArrayGet: {
                int32_t index = script_index_arg(params, 0, count());
                // Reads the vector directly, relying on script_index_arg to return a position
                // below count().
                set_script_result(result, items_[static_cast<size_t>(index)]);
                return true;
            }
            case ArraySet: set(script_index_arg(params, 0, count()), script_arg(params, 1)); return true;
            case ArrayDelete: remove(script_index_arg(params, 0, count())); return true;
            case ArrayClear: clear(0); return true;
            case ArrayFind: {
                int32_t index = find(script_arg(params, 0));
                // A script gets Undefined for an absent value, where native callers of find get
                // -1.
                set_script_result(result, index < 0 ? Value() : Value(index));
                return true;
            }
            default: return false;
        }
    }

private:
    bool inRange(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < items_.size(); }
    std::vector<Value> items_;
};

}  // namespace

HRESULT create_array_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ValueArray>(outer, riid, out);
}

InterfacePtr<IValueArray> make_value_array() { return make_object<ValueArray, IValueArray>(); }

}  // namespace core
