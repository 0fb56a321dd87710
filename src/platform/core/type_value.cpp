// The type value object: an immutable core::Type held as a value.
#include "platform/core/type_value.h"

#include "platform/core/date.h"
#include "platform/core/ivalue.h"
#include "platform/core/numeric.h"
#include "platform/core/object.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {

// Holds a core::Type as a counted object that can be passed around as an IValue. create_type_value
// copies the type in before handing the object out, and type_of_type_value goes the other way,
// from an arbitrary object back to the type. getIType describes the value itself: for a held
// Number it still asks for the type object of type_id_type.
class TypeValue final : public Implements<ITypeValue, IValue> {
public:
    Type held;  // set once before the object is handed out

    Type type() override { return held; }

    InterfacePtr<IType> getIType() override { return Type(type_id_type).getIType(); }
    void* getDataPtr() override { return nullptr; }
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric&) override { return false; }
    bool getString(wstring& out) override {
        out.clear();
        return false;
    }
    bool getDate(Date&) override { return false; }
    bool isEqual(IValue* other) override {
        InterfacePtr<ITypeValue> o = query_interface<ITypeValue>(other);
        // Type equality compares ids alone, and a null or foreign `other` gives false without
        // reaching type().
        return o && o->type() == held;
    }
};

}  // namespace

InterfacePtr<ITypeValue> create_type_value(const Type& type) {
    InterfacePtr<ITypeValue> result = make_object<TypeValue, ITypeValue>();
    if (result) static_cast<TypeValue*>(result.get())->held = type;
    return result;
}

// A null object gives no value, just like one that does not answer ITypeValue, so callers need no
// check of their own.
std::optional<Type> type_of_type_value(IUnknown* object) {
    InterfacePtr<ITypeValue> value = query_interface<ITypeValue>(object);
    if (!value) return std::nullopt;
    return value->type();
}

}  // namespace core
