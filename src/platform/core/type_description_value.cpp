// The type-description value object: an immutable copy of a type description.
#include "platform/core/type_description_value.h"

#include "platform/core/date.h"
#include "platform/core/ivalue.h"
#include "platform/core/numeric.h"
#include "platform/core/object.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {

// Wraps a TypeDomainPattern in a counted object that can be passed around as an IValue.
// create_type_domain_val makes the object and copies the pattern in; from then on the pattern is
// only read, by pattern() and isEqual. The boolean, number, string and date getters answer false,
// so the value does not convert to a primitive.
class TypeDescriptionValue final : public Implements<ITypeDomainPatternValue, IValue> {
public:
    TypeDomainPattern held;  // set once before the object is handed out

    const TypeDomainPattern& pattern() override { return held; }

    InterfacePtr<IType> getIType() override { return Type(type_id_type_description).getIType(); }
    void* getDataPtr() override { return nullptr; }
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric&) override { return false; }
    bool getString(wstring& out) override {
        out.clear();
        return false;
    }
    bool getDate(Date&) override { return false; }
    bool isEqual(IValue* other) override {
        // A null `other`, or an object that does not answer the interface, leaves `o` null, and
        // the test below ends in false before pattern() is called.
        InterfacePtr<ITypeDomainPatternValue> o = query_interface<ITypeDomainPatternValue>(other);
        return o && o->pattern() == held;
    }
};

}  // namespace

InterfacePtr<ITypeDomainPatternValue> create_type_domain_val(const TypeDomainPattern& pattern) {
    InterfacePtr<ITypeDomainPatternValue> result = make_object<TypeDescriptionValue, ITypeDomainPatternValue>();
    if (result) static_cast<TypeDescriptionValue*>(result.get())->held = pattern;
    return result;
}

}  // namespace core
