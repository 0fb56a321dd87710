// The key-and-value pair: two values, visible to scripts as read-only properties.
#include "platform/core/key_and_value.h"

#include "platform/core/context_core.h"
#include "platform/core/generic_value.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace core {

namespace {

// Holds two values and shows them to scripts through a property table, whose order fixes the
// indexes that getPropVal answers: 0 for the key, 1 for the value. make_key_and_value creates the
// object and then fills it through set.
constexpr ContextPropDef pair_props[] = {{{u"Key", u"Ключ"}}, {{u"Value", u"Значение"}}};
// Two properties and no methods; the count must match pair_props.
constexpr ContextTables pair_tables{pair_props, 2, nullptr, 0};

class KeyAndValue final : public Implements<IKeyAndValue, ValueImplBase, ContextCore> {
public:
    KeyAndValue() {
        setTypeId(type_id_key_and_value);
        setTables(&pair_tables);
    }
    HRESULT finalConstruct() override { return fillNameCaches(); }

    void set(const Value& key, const Value& value) override {
        key_ = key;
        value_ = value;
    }
    Value key() override { return key_; }
    Value value() override { return value_; }

    // Any other index gives false and leaves out untouched.
    bool getPropVal(int32_t prop, GenericValue& out) override {
        if (prop == 0) out = key_;
        else if (prop == 1) out = value_;
        else return false;
        return true;
    }

private:
    Value key_;
    Value value_;
};

}  // namespace

HRESULT create_key_and_value_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<KeyAndValue>(outer, riid, out);
}

InterfacePtr<IKeyAndValue> make_key_and_value(const Value& key, const Value& value) {
    InterfacePtr<IKeyAndValue> pair = make_object<KeyAndValue, IKeyAndValue>();
    // A failed creation is passed on as a null pointer, so callers must check the result.
    if (pair) pair->set(key, value);
    return pair;
}

}  // namespace core
