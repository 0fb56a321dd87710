// core::Value: kinds, typed and converting reads, and the platform's value equality.
#include "platform/core/value.h"

#include "platform/core/char_class.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_ds.h"

namespace core {

namespace {

// Implements a value as a variant whose active alternative decides its kind. Strict reads take the
// stored alternative or, for an object, ask its IValue; converting reads build on them and on the
// text helpers here, and turn a failure into zero, false or empty text. Equality compares kinds
// before contents. Containers hand their values to a per-thread loop when they are destroyed,
// which keeps deep nesting off the stack.
std::optional<Numeric> number_in_text(const wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_ascii_blank(text[begin])) ++begin;
    while (end > begin && is_ascii_blank(text[end - 1])) --end;
    // The parser reports text that is no number by throwing NumericException, which becomes an
    // empty answer here; other exceptions pass through.
    try {
        return Numeric::fromString(wstring_view(text).substr(begin, end - begin));
    } catch (const NumericException&) {
        return std::nullopt;
    }
}

// `word` must be in lower case, since only the letters of `text` are folded: "TRUE" matches
// "true", but nothing with capitals matches "TRUE".
bool equals_ascii_nocase(const wstring& text, const char* word) {
    size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i])) return false;
    }
    // Refuses text that merely begins with the word: "trues" leaves i at 4 while its size is 5.
    return i == text.size();
}

}  // namespace

Value::Value(IUnknown* object) {
    // data_ keeps its first alternative, which is Undefined.
    if (object == nullptr) return;
    // Hold the object's identity, so that two values of one object compare equal.
    InterfacePtr<IUnknown> identity = query_interface<IUnknown>(object);
    data_ = identity ? identity : InterfacePtr<IUnknown>(object);
}

Value Value::emptyOf(int typeCode) {
    switch (typeCode) {
        case Type::Null: return null();
        case Type::Boolean: return Value(false);
        case Type::Number: return Value(Numeric());
        case Type::String: return Value(wstring());
        case Type::Date: return Value(Date());
        default: return Value();
    }
}

Value Value::emptyOf(const Type& type) {
    if (type.isPrimitive()) return emptyOf(type.code());
    // Callers add columns to the empty value of the value-table type, so it must be a table of its
    // own every time, and one even where no process has registered the collection types.
    if (type.getTypeID() == type_id_value_table) return Value(make_value_table());
    InterfacePtr<IValue> object = type.createIValue();
    return object ? Value(object) : Value();
}

Type::Code Value::typeCode() const {
    // The case numbers are the positions of the alternatives in data_, so reordering or inserting
    // an alternative there means changing them here too.
    switch (data_.index()) {
        case 0: return Type::Undefined;
        case 1: return Type::Null;
        case 2: return Type::Boolean;
        case 3: return Type::Number;
        case 4: return Type::String;
        case 5: return Type::Date;
        default: return Type::Object;
    }
}

Type Value::type() const {
    if (!isObject()) return Type(typeCode());
    InterfacePtr<IValue> v = valueObject();
    InterfacePtr<IType> t = v ? v->getIType() : nullptr;
    // An object that names no type is an object of an unknown type (the null id).
    return t ? Type(t.get()) : Type(null_guid);
}

InterfacePtr<IUnknown> Value::object() const {
    if (const auto* o = std::get_if<InterfacePtr<IUnknown>>(&data_)) return *o;
    return nullptr;
}

InterfacePtr<IValue> Value::valueObject() const { return getObject<IValue>(); }

std::optional<bool> Value::getBoolean() const {
    if (const bool* b = std::get_if<bool>(&data_)) return *b;
    bool out = false;
    // valueObject() is null for every kind but an object, so a number or a string gives no answer
    // here instead of being converted.
    if (InterfacePtr<IValue> v = valueObject(); v && v->getBoolean(out)) return out;
    return std::nullopt;
}

std::optional<Numeric> Value::getNumeric() const {
    if (const Numeric* n = std::get_if<Numeric>(&data_)) return *n;
    Numeric out;
    if (InterfacePtr<IValue> v = valueObject(); v && v->getNumeric(out)) return out;
    return std::nullopt;
}

std::optional<wstring> Value::getString() const {
    if (const SharedText* s = std::get_if<SharedText>(&data_)) return **s;
    return std::nullopt;
}

std::optional<Date> Value::getDate() const {
    if (const Date* d = std::get_if<Date>(&data_)) return *d;
    Date out;
    if (InterfacePtr<IValue> v = valueObject(); v && v->getDate(out)) return out;
    return std::nullopt;
}

Numeric Value::toNumeric() const {
    if (const Numeric* n = std::get_if<Numeric>(&data_)) return *n;
    if (const bool* b = std::get_if<bool>(&data_)) return *b ? 1 : 0;
    if (const SharedText* s = std::get_if<SharedText>(&data_)) return number_in_text(**s).value_or(Numeric());
    return getNumeric().value_or(Numeric());
}

bool Value::toBool() const {
    if (const bool* b = std::get_if<bool>(&data_)) return *b;
    if (const Numeric* n = std::get_if<Numeric>(&data_)) return !n->isZero();
    if (const SharedText* s = std::get_if<SharedText>(&data_)) {
        if (equals_ascii_nocase(**s, "true")) return true;
        // Text other than "true" counts only as a number: "7" is true, while "0" and "yes" are
        // both false.
        std::optional<Numeric> n = number_in_text(**s);
        return n && !n->isZero();
    }
    return getBoolean().value_or(false);
}

wstring Value::toText() const {
    switch (typeCode()) {
        case Type::Undefined:
        case Type::Null: return wstring();
        case Type::Boolean: return std::get<bool>(data_) ? u"true" : u"false";
        case Type::Number: return std::get<Numeric>(data_).toString();
        case Type::String: return *std::get<SharedText>(data_);
        case Type::Date: return std::get<Date>(data_).toString();
        default: break;
    }
    wstring out;
    // An object may have written to `out` before answering false, so the text is cleared again.
    if (InterfacePtr<IValue> v = valueObject(); !v || !v->getString(out)) out.clear();
    return out;
}

wstring Value::stringOrEmpty() const {
    if (const SharedText* s = std::get_if<SharedText>(&data_)) return **s;
    return wstring();
}

wstring_view Value::stringView() const {
    if (const SharedText* s = std::get_if<SharedText>(&data_)) return **s;
    return {};
}

bool operator==(const Value& a, const Value& b) {
    if (a.data_.index() != b.data_.index()) return false;
    // Copies of a string value share one text, so equal pointers settle the matter before any
    // characters are compared.
    if (const auto* s = std::get_if<Value::SharedText>(&a.data_))
        return *s == std::get<Value::SharedText>(b.data_) || **s == *std::get<Value::SharedText>(b.data_);
    if (const auto* o = std::get_if<InterfacePtr<IUnknown>>(&a.data_)) {
        const InterfacePtr<IUnknown>& other = std::get<InterfacePtr<IUnknown>>(b.data_);
        // This pointer test recognises one object reached through different interfaces, because
        // the constructor stored its IUnknown identity. Otherwise both sides must answer IValue,
        // and the left one decides.
        if (*o == other) return true;
        InterfacePtr<IValue> va = o->query<IValue>(), vb = other.query<IValue>();
        return va && vb && va->isEqual(vb.get());
    }
    return a.data_ == b.data_;
}

void release_contained_values(std::vector<Value>& values) {
    // The loop of the outermost call on this thread, which the calls inside it feed.
    thread_local std::vector<Value>* outermost = nullptr;
    if (outermost != nullptr) {
        // An inner call only moves its values to the outer loop and returns, so its container
        // finishes without descending into them.
        for (Value& value : values) outermost->push_back(std::move(value));
        values.clear();
        return;
    }
    std::vector<Value> pending;
    pending.swap(values);
    // Set before the loop starts, because the destructors run by the loop look here to find where
    // to put their values.
    outermost = &pending;
    while (!pending.empty()) {
        // Freed here, outside the vector: a container among them feeds `pending` as it goes.
        Value last = std::move(pending.back());
        // The emptied slot goes first and `last` is destroyed at the end of the pass, when
        // `pending` is free to grow. For a list in a list in a list, each pass frees one list,
        // whose destructor appends the next one for a later pass.
        pending.pop_back();
    }
    // `pending` is about to go out of scope; the next outermost call on this thread must start a
    // loop of its own.
    outermost = nullptr;
}

}  // namespace core
