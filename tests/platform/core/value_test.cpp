// core::Value and core::Type: kinds, typed and converting reads, equality, object values.
#include "platform/core/value.h"

#include <gtest/gtest.h>

#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/object.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"
#include "platform/core/type_value.h"

namespace {

using namespace core;

// An object value with a number form, equal to any other of its kind with the same number.
class NumberObject final : public Implements<IValue> {
public:
    // Starts at 0 and is filled in by number_object after creation, since make_object is called
    // there without arguments.
    int number = 0;
    // Naming no type is what makes Value::type() report null_guid for this object in
    // KindsAndTypes.
    InterfacePtr<IType> getIType() override { return nullptr; }
    void* getDataPtr() override { return &number; }
    // Refusing here leaves Value's strict boolean read without an answer, yet toBool still gives
    // true for an object holding 3.
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric& out) override {
        out = number;
        return true;
    }
    bool getString(wstring& out) override {
        out = u"object " + Numeric(number).toString();
        return true;
    }
    bool getDate(Date&) override { return false; }
    // Compares through the other value's getNumeric instead of casting it, so no concrete type is
    // assumed. The order of the && operands matters: null is ruled out before the call, and n is
    // compared only once getNumeric has filled it.
    bool isEqual(IValue* other) override {
        Numeric n;
        return other != nullptr && other->getNumeric(n) && n == Numeric(number);
    }
};

InterfacePtr<IValue> number_object(int n) {
    InterfacePtr<IValue> v = make_object<NumberObject, IValue>();
    // The downcast holds because the object was created as a NumberObject on the line above; the
    // IValue interface offers no way to set the number.
    static_cast<NumberObject*>(v.get())->number = n;
    return v;
}

TEST(TypeTest, PrimitiveCodesAndIds) {
    struct Case {
        Type::Code code;
        GUID id;
    };
    const Case cases[] = {
        {Type::Undefined, type_id_undefined}, {Type::Null, type_id_null},     {Type::Boolean, type_id_boolean},
        {Type::Number, type_id_number},       {Type::String, type_id_string}, {Type::Date, type_id_date},
    };
    // Each pair is checked in both directions, code to id and id to code, so a swapped row in
    // either mapping shows up.
    for (const Case& c : cases) {
        EXPECT_EQ(Type(c.code).getTypeID(), c.id);
        EXPECT_EQ(Type(c.id).code(), c.code);
        EXPECT_EQ(Type(c.id), Type(c.code));
        EXPECT_TRUE(Type(c.code).isPrimitive());
        EXPECT_EQ(primitive_type_id(c.code), c.id);
    }
    EXPECT_EQ(Type().code(), Type::Undefined);
    EXPECT_EQ(Type(type_id_value_table).code(), Type::Object);
    EXPECT_FALSE(Type(type_id_value_table).isPrimitive());
    // The excluded id does not become an Object type as the value table id does; it folds into
    // Undefined.
    EXPECT_EQ(Type(type_id_excluded), Type(Type::Undefined));
    // Object covers many types, so the code alone cannot say which id is meant and the constructor
    // throws.
    EXPECT_THROW(Type(Type::Object), Exception);
    // Value::emptyOf takes 0 to 5 for the six primitive kinds, so 6 is the first number past them.
    EXPECT_THROW(Type(static_cast<Type::Code>(6)), Exception);
    // Types that compare equal must hash equal, however they were built, or lookups in hashed
    // containers would miss.
    EXPECT_EQ(std::hash<Type>()(Type(Type::Date)), std::hash<Type>()(Type(type_id_date)));
    EXPECT_FALSE(Type(type_id_value_table).createIValue());  // no process knows it here
}

TEST(TypeTest, TypesHeldAsValues) {
    const Type types[] = {Type(Type::Number), Type(Type::Date), Type(type_id_value_table)};
    for (const Type& t : types) {
        InterfacePtr<ITypeValue> held = create_type_value(t);
        EXPECT_EQ(type_of_type_value(held.get()), t);
        Value value(held);
        // The right side is a separately created type value, so equality has to come from the type
        // held and not from sharing one pointer.
        EXPECT_EQ(value, Value(create_type_value(t)));
        EXPECT_NE(value, Value(create_type_value(Type(Type::String))));
    }
    // An object that is a value but not a type value yields an empty result, as does a null
    // pointer.
    EXPECT_FALSE(type_of_type_value(number_object(1).get()));
    EXPECT_FALSE(type_of_type_value(static_cast<IUnknown*>(nullptr)));
}

TEST(ValueTest, KindsAndTypes) {
    struct Case {
        Value value;
        Type::Code code;
    };
    // 4000000000 is above 2147483647, the 32-bit signed maximum, so it would change if narrowed to
    // int. An empty string still counts as a String, not as Undefined.
    const Case cases[] = {
        {Value(), Type::Undefined},
        {Value::null(), Type::Null},
        {Value(true), Type::Boolean},
        {Value(42), Type::Number},
        {Value(4000000000u), Type::Number},
        {Value(Numeric::fromAscii("1.5")), Type::Number},
        {Value(u"text"), Type::String},
        {Value(wstring()), Type::String},
        {Value(Date(2004, 2, 29)), Type::Date},
        {Value(number_object(1)), Type::Object},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.typeCode(), c.code);
        // Type(Type::Object) throws, so the object row can only be checked by its code.
        if (c.code != Type::Object) {
            EXPECT_EQ(c.value.type(), Type(c.code));
        }
    }
    EXPECT_TRUE(Value().isUndefined());
    // A null interface pointer gives Undefined, neither Null nor an Object holding nothing.
    EXPECT_TRUE(Value(static_cast<IUnknown*>(nullptr)).isUndefined());
    EXPECT_EQ(Value(number_object(1)).type().getTypeID(), null_guid);  // an object naming no type
}

TEST(ValueTest, EmptyValuesByCode) {
    EXPECT_EQ(Value::emptyOf(0), Value());
    EXPECT_EQ(Value::emptyOf(1), Value::null());
    EXPECT_EQ(Value::emptyOf(2), Value(false));
    EXPECT_EQ(Value::emptyOf(3), Value(0));
    EXPECT_EQ(Value::emptyOf(4), Value(u""));
    EXPECT_EQ(Value::emptyOf(5), Value(Date()));
    // A code outside the known kinds falls back to Undefined instead of throwing.
    EXPECT_EQ(Value::emptyOf(100), Value());
    EXPECT_EQ(Value::emptyOf(Type(Type::Number)), Value(0));
    EXPECT_EQ(Value::emptyOf(Type(type_id_value_list)), Value());  // unknown to the process
}

TEST(ValueTest, StrictReadsAnswerOnlyTheirKind) {
    Value n(Numeric::fromAscii("2.5")), s(u"2.5"), b(true), d(Date(2004, 2, 29)), o(number_object(7));
    EXPECT_EQ(n.getNumeric(), Numeric::fromAscii("2.5"));
    // Text that spells a number is still not a number to a strict read; toNumeric is the call that
    // parses it.
    EXPECT_FALSE(s.getNumeric());
    EXPECT_FALSE(b.getNumeric());
    // For an object the read is passed on to its own getNumeric, so the answer depends on what the
    // object supports.
    EXPECT_EQ(o.getNumeric(), Numeric(7));
    EXPECT_EQ(s.getString(), wstring(u"2.5"));
    // The check is that no string comes back at all, which differs from getting an empty one.
    EXPECT_FALSE(n.getString());
    EXPECT_EQ(b.getBoolean(), true);
    EXPECT_FALSE(n.getBoolean());
    EXPECT_FALSE(o.getBoolean());
    EXPECT_EQ(d.getDate(), Date(2004, 2, 29));
    EXPECT_FALSE(s.getDate());
    EXPECT_FALSE(Value::null().getBoolean());
}

TEST(ValueTest, ConvertingReads) {
    struct Case {
        Value value;
        const char* number;
        bool boolean;
        const char16_t* text;
        // Filled only for String values; other kinds give an empty string here even when toText
        // has something to show.
        const char16_t* stringOrEmpty;
    };
    // Failed conversions give 0 or false and do not throw. For " 12.5 " the blanks are ignored for
    // the number, 12.5, but kept in the text. "TRUE" is true although its number is 0, so toBool
    // does not rely on the number alone. "1e5" gives 0, not 100000, as exponents are not accepted.
    // A date's text runs from year to second: 2004-02-29 12:00:01 becomes 20040229120001.
    const Case cases[] = {
        {Value(), "0", false, u"", u""},
        {Value::null(), "0", false, u"", u""},
        {Value(true), "1", true, u"true", u""},
        {Value(false), "0", false, u"false", u""},
        {Value(Numeric::fromAscii("-0.50")), "-0.5", true, u"-0.5", u""},
        {Value(0), "0", false, u"0", u""},
        {Value(u" 12.5 "), "12.5", true, u" 12.5 ", u" 12.5 "},
        {Value(u"0"), "0", false, u"0", u"0"},
        {Value(u"TRUE"), "0", true, u"TRUE", u"TRUE"},
        {Value(u"abc"), "0", false, u"abc", u"abc"},
        {Value(u"1e5"), "0", false, u"1e5", u"1e5"},
        {Value(Date(2004, 2, 29, 12, 0, 1)), "0", false, u"20040229120001", u""},
        {Value(number_object(3)), "3", false, u"object 3", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toNumeric(), Numeric::fromAscii(c.number)) << to_utf8(c.text);
        EXPECT_EQ(c.value.toBool(), c.boolean) << to_utf8(c.text);
        EXPECT_EQ(c.value.toText(), c.text);
        EXPECT_EQ(c.value.stringOrEmpty(), c.stringOrEmpty);
    }
}

TEST(ValueTest, Equality) {
    InterfacePtr<IValue> seven = number_object(7);
    struct Case {
        Value a, b;
        bool equal;
    };
    // Numbers compare by value, so 1.5 equals 1.50, but nothing is converted between kinds: 1
    // differs from true and from "1". Two distinct objects holding 7 are equal through isEqual,
    // while the object 7 and the plain number 7 are not.
    const Case cases[] = {
        {Value(), Value(), true},
        {Value(), Value::null(), false},
        {Value::null(), Value::null(), true},
        {Value(Numeric::fromAscii("1.5")), Value(Numeric::fromAscii("1.50")), true},
        {Value(1), Value(true), false},
        {Value(1), Value(u"1"), false},
        {Value(u"a"), Value(u"a"), true},
        {Value(u"a"), Value(u"A"), false},
        {Value(Date(2004, 1, 1)), Value(Date(2004, 1, 1)), true},
        {Value(Date(2004, 1, 1)), Value(Date(2004, 1, 2)), false},
        {Value(seven), Value(seven), true},
        {Value(seven), Value(number_object(7)), true},
        {Value(seven), Value(number_object(8)), false},
        {Value(seven), Value(7), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << to_utf8(c.a.toText()) << " / " << to_utf8(c.b.toText());
        // Both orders are tried because an object's isEqual is asked from one side only, and
        // equality must not depend on which side that is.
        EXPECT_EQ(c.b == c.a, c.equal) << to_utf8(c.b.toText()) << " / " << to_utf8(c.a.toText());
    }
}

TEST(ValueTest, CopiesShareTheObject) {
    InterfacePtr<IValue> object = number_object(5);
    // Taken as a baseline, so the checks below measure only the references that a and b add.
    uint32_t before = static_cast<NumberObject*>(object.get())->referenceCount();
    {
        Value a(object);
        Value b = a;
        // One reference for each of a and b: copying a Value shares the object and does not clone
        // it.
        EXPECT_EQ(static_cast<NumberObject*>(object.get())->referenceCount(), before + 2);
        EXPECT_EQ(b.valueObject().get(), object.get());
        EXPECT_EQ(b.getObject<IValue>().get(), object.get());
        EXPECT_FALSE(Value(3).getObject<IValue>());
    }
    // Leaving the block destroys both values, and each must give back exactly one reference.
    EXPECT_EQ(static_cast<NumberObject*>(object.get())->referenceCount(), before);
}

}  // namespace
