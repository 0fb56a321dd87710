// core::Value: the platform's value holder (Undefined, Null, Boolean, Number, String, Date or an object).
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/type.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class IValue;

// A copy shares the text of a string and the object of an object value (counted), so copying a
// value is cheap. Object values hold any component object; the typed reads and the value's type
// come through its IValue when it answers one.
class Value {
public:
    Value() = default;  // Undefined
    Value(bool b) : data_(b) {}
    Value(const Numeric& n) : data_(n) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T n) : data_(Numeric(n)) {}
    Value(wstring text) : data_(std::make_shared<const wstring>(std::move(text))) {}
    Value(wstring_view text) : Value(wstring(text)) {}
    Value(const char16_t* text) : Value(wstring(text)) {}
    Value(const char*) = delete;  // would otherwise become a Boolean
    Value(const Date& d) : data_(d) {}
    // An object value ("interface value"); a null pointer gives Undefined.
    explicit Value(IUnknown* object);
    template <class I>
    explicit Value(const InterfacePtr<I>& object) : Value(static_cast<IUnknown*>(object.get())) {}

    static Value null() {
        Value v;
        v.data_ = NullTag{};
        return v;
    }
    // The empty value of type code 0..5: Undefined, Null, false, 0, "", the empty date; Undefined
    // for any other code.
    static Value emptyOf(int typeCode);
    // The empty value of a type: as above for primitive types; for the value-table type a new empty
    // value table (ValueTableDS, never shared); for another object type a new empty value made by
    // its type object, or Undefined when the process does not know the type.
    static Value emptyOf(const Type& type);

    Type::Code typeCode() const;
    Type type() const;
    GUID typeId() const { return type().getTypeID(); }

    bool isUndefined() const { return std::holds_alternative<std::monostate>(data_); }
    bool isNull() const { return std::holds_alternative<NullTag>(data_); }
    bool isBoolean() const { return std::holds_alternative<bool>(data_); }
    bool isNumber() const { return std::holds_alternative<Numeric>(data_); }
    bool isString() const { return std::holds_alternative<SharedText>(data_); }
    bool isDate() const { return std::holds_alternative<Date>(data_); }
    bool isObject() const { return std::holds_alternative<InterfacePtr<IUnknown>>(data_); }

    // Strict reads: a value of that kind (or an object answering that form), else nothing.
    std::optional<bool> getBoolean() const;
    std::optional<Numeric> getNumeric() const;
    std::optional<wstring> getString() const;
    std::optional<Date> getDate() const;

    // Converting reads, which never fail:
    //  toNumeric: a number as it is; true 1, false 0; a string holding a number's text (blanks
    //    around it allowed) that number; anything else 0.
    //  toBool: a Boolean as it is; a number: not zero; a string: "true" (any case) or a number's
    //    text that is not zero; anything else false.
    //  toText: the text without any locale: "" for Undefined and Null, "true"/"false", the number's
    //    canonical text, a date's 14 digits, an object's presentation.
    //  stringOrEmpty: the text of a string, "" for every other kind.
    //  stringView: the same without a copy, valid while the value (or a copy of it) lives.
    Numeric toNumeric() const;
    bool toBool() const;
    wstring toText() const;
    wstring stringOrEmpty() const;
    wstring_view stringView() const;

    // The object of an object value asked for an interface; null for other values.
    template <class I>
    InterfacePtr<I> getObject() const {
        if (const auto* o = std::get_if<InterfacePtr<IUnknown>>(&data_)) return o->template query<I>();
        return nullptr;
    }
    InterfacePtr<IUnknown> object() const;
    InterfacePtr<IValue> valueObject() const;

    // Equal kinds with equal contents: numbers by value (1.5 == 1.50), strings exactly, objects
    // when they are one object or the first one's IValue says they are equal.
    friend bool operator==(const Value& a, const Value& b);

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };
    using SharedText = std::shared_ptr<const wstring>;

    std::variant<std::monostate, NullTag, bool, Numeric, SharedText, Date, InterfacePtr<IUnknown>> data_;
};

// Lets go of the values a container held, as the container goes (it leaves `values` empty). The
// values of containers that go inside this call (a list in a list...) are let go of by the
// outermost call's loop rather than one level of the stack deeper per level of nesting, so that
// values nested however deep are freed on a small thread stack.
void release_contained_values(std::vector<Value>& values);

}  // namespace core
