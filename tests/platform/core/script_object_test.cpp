// Script-object bases: name lookup, fixed answers, external definitions, value and type bases,
// parameter reports and enumerations.
#include <gtest/gtest.h>

#include "platform/core/context_core.h"
#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/context_def_noncached.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/enumeration.h"
#include "platform/core/generic_value.h"
#include "platform/core/language.h"
#include "platform/core/object_type_core.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/sort_direction.h"
#include "platform/core/type.h"
#include "platform/core/value_impl_base.h"

namespace {

using namespace core;

// Tests the bases of script objects through small sample classes built on them. Tables give the
// property and method names in two languages; the samples attach them in the constructor, fill
// their name caches in finalConstruct and then answer reads, writes and calls by index. Types and
// external definitions are looked up through the current process, so the fixture makes a new one
// current and registers the sample type and the sort direction enumeration. The language is a
// shared setting and goes back to 0 after each test that changes it.
constexpr GUID sample_type_id = make_guid("{0D7C0E55-3F1A-4A53-9A43-2B1DA2E0B001}");
constexpr GUID sample_def_class = make_guid("{0D7C0E55-3F1A-4A53-9A43-2B1DA2E0B002}");

// The position in the table is the index used by the calls: Value is 0 and writable, Count is 1
// and read-only.
constexpr ContextPropDef sample_props[] = {
    {{u"Value", u"Значение"}, true},
    {{u"Count", u"Количество"}, false},
};
// After the names come the number of parameters, whether there is a return value, and the set of
// optional parameters. Add takes two, of which the one with index 1 may be left out; Get takes one
// and returns a value.
constexpr ContextMethodDef sample_methods[] = {
    {{u"Add", u"Добавить"}, 2, false, param_set({1})},
    {{u"Get", u"Получить"}, 1, true},
};
constexpr ContextTables sample_tables{sample_props, 2, sample_methods, 2};

// A script object with the tables above: Value holds a number, Add(number[, number]) adds.
class SampleObject final : public Implements<ValueImplBase, ContextCore> {
public:
    SampleObject() {
        setTypeId(sample_type_id);
        setTables(&sample_tables);
    }
    // Runs after the constructor, which has to set the tables first because the caches are filled
    // from their names.
    HRESULT finalConstruct() override { return fillNameCaches(); }

    // For an unknown index it returns false and leaves out untouched, which the out-of-range test
    // relies on.
    bool getPropVal(int32_t prop, GenericValue& out) override {
        if (prop == 0) out = value;
        else if (prop == 1) out = Value(1);
        else return false;
        return true;
    }
    bool setPropVal(int32_t prop, const GenericValue& v) override {
        if (prop != 0) return false;
        if (!v.isNumber()) property_type_mismatch();
        value = *v.getNumeric();
        return true;
    }
    // Handles only method 0. A null pointer or an Undefined value counts as an argument left out,
    // so it is neither reported nor added. The number of arguments is not checked against the
    // table.
    bool call(int32_t method, GenericValue* result, std::vector<GenericValue*>& params) override {
        if (method != 0) return false;
        // Checks all arguments before the second loop adds any, so a wrong one leaves value as it
        // was. With 2 and "x" the report names index 1 and the 2 has not been added.
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] != nullptr && !params[i]->isNumber() && !params[i]->isUndefined())
                parameter_type_mismatch(static_cast<int32_t>(i), u"");
        for (GenericValue* p : params)
            if (p != nullptr && p->isNumber()) value = value + *p->getNumeric();
        if (result != nullptr) *result = Value(value);
        return true;
    }
    Numeric value;
};

// Without tables and overrides: the fixed answers.
class BareObject final : public Implements<ContextCore> {};

class SampleDefinition final : public Implements<ContextDefCore, ContextDefExtCore> {
public:
    SampleDefinition() { setTables(&sample_tables); }
    HRESULT finalConstruct() override { return fillNameCaches(); }
    // Limits Value to numbers, which is why getPropInfo later says that property 0 does not take
    // any type.
    bool getPropType(int32_t prop, TypeDomainPattern& out) override {
        if (prop != 0) return false;
        out = TypeDomainPattern(type_id_number);
        return true;
    }
};

class ExternObject final : public Implements<ContextDefExternBase> {
public:
    ExternObject() { attachDefinition(sample_def_class); }
    // Turns a definition class that was not found into a failed creation, so no object without a
    // definition reaches the caller.
    HRESULT finalConstruct() override { return hasDefinition() ? S_OK : E_FAIL; }
};

constexpr TermPair sample_type_names{u"Sample", u"Образец"};
class SampleType final : public Implements<ObjectTypeCore> {
public:
    SampleType() { setType(sample_type_id, sample_type_names); }
};

class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = SCOM_Process::create();
        set_current_process(process_.get());
        set_current_language(0);
        register_type_object(*process_, sample_type_id, &create_instance<SampleType>);
        register_enumeration_types<sort_direction_enumeration>(*process_);
    }
    void TearDown() override {
        set_current_language(0);
        // The current slot holds a reference of its own, so it must be cleared for the process to
        // go away with the fixture.
        set_current_process(nullptr);
    }
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(ScriptObjectTest, FindPropIgnoresCaseInBothLanguagesCachedOrNot) {
    auto object = make_object<SampleObject, IContext>();
    ASSERT_TRUE(object);
    auto uncached = make_object<BareObject, IContext>();  // only for the noncached lookup below
    // Near misses are among the names: Values has one letter too many and Значени one too few, so
    // matching a prefix is not enough. The empty name must not match either.
    const struct {
        const char16_t* name;
        int32_t prop;
        int32_t method;
    } cases[] = {
        {u"Value", 0, -1},    {u"value", 0, -1},    {u"VALUE", 0, -1},      {u"Значение", 0, -1}, {u"ЗНАЧЕНИЕ", 0, -1},
        {u"значение", 0, -1}, {u"count", 1, -1},    {u"КОЛИЧЕСТВО", 1, -1}, {u"Foo", -1, -1},     {u"", -1, -1},
        {u"add", -1, 0},      {u"ПОЛУЧИТЬ", -1, 1}, {u"Values", -1, -1},    {u"Значени", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.name));
        EXPECT_EQ(object->findProp(c.name), c.prop);
        EXPECT_EQ(object->findMethod(c.name), c.method);
        // The same answers over the definition's names, without a cache.
        EXPECT_EQ(ContextDefNoncached::findProp(object.get(), c.name), c.prop);
        EXPECT_EQ(ContextDefNoncached::findMethod(object.get(), c.name), c.method);
        // A cache that was never filled must still give the right index, so a new one is asked for
        // each name.
        ContextDefCached unfilled;
        EXPECT_EQ(unfilled.findProp(object.get(), c.name), c.prop);
    }
    EXPECT_EQ(uncached->findProp(u"Value"), -1);
    EXPECT_EQ(ContextDefNoncached::findProp(nullptr, u"Value"), -1);
}

TEST_F(ScriptObjectTest, IndexesOutOfRangeAnswerNullAndFalse) {
    auto object = make_object<SampleObject, IContext>();
    const int32_t n = object->getNProps();
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(object->getPropName(0, 0)), reinterpret_cast<const char*>(u"Value"));
    for (int32_t lang : {-1, 2, 100}) EXPECT_EQ(object->getPropName(0, lang), nullptr);
    // With n = 2 the first refused index is 2 itself. The extreme values catch a check that looks
    // at one end only or overflows when it adds to the index.
    for (int32_t i : {-1, n, n + 1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(object->getPropName(i, 0), nullptr);
        EXPECT_EQ(object->getMethodName(i, 1), nullptr);
        EXPECT_FALSE(object->isPropWritable(i));
        EXPECT_EQ(object->getNParams(i), 0);
        EXPECT_FALSE(object->hasRetVal(i));
        GenericValue out(Value(7));
        EXPECT_FALSE(object->getPropVal(i, out));
        EXPECT_EQ(out, Value(7));  // unchanged
        EXPECT_FALSE(object->setPropVal(i, out));
        std::vector<GenericValue*> none;
        // For i == n this calls method 1 instead, which is in the table but which SampleObject
        // does not carry out. It must answer false just as an index outside the table does.
        EXPECT_FALSE(object->call(i == n ? 1 : i, nullptr, none));
    }
    // Defaults: Add's second parameter is optional (Undefined), its first is not.
    GenericValue def(Value(1));
    EXPECT_FALSE(object->getParamDefValue(0, 0, &def));
    EXPECT_TRUE(object->getParamDefValue(0, 1, &def));
    EXPECT_TRUE(def.isUndefined());
    EXPECT_FALSE(object->getParamDefValue(0, 2, &def));
    EXPECT_TRUE(object->isPropWritable(0));
    EXPECT_FALSE(object->isPropWritable(1));
    EXPECT_TRUE(object->hasRetVal(1));
    EXPECT_EQ(object->getNParams(0), 2);
}

TEST_F(ScriptObjectTest, ObjectWithoutTablesGivesTheFixedAnswers) {
    auto object = make_object<BareObject, IContext>();
    EXPECT_EQ(object->getNProps(), 0);
    // True although there are no properties at all: the fixed answers do not compare the index
    // with the count.
    EXPECT_TRUE(object->isPropReadable(0));
    EXPECT_FALSE(object->isPropWritable(0));
    EXPECT_EQ(object->getNMethods(), 0);
    EXPECT_EQ(object->getMethodName(0, 0), nullptr);
    EXPECT_EQ(object->getNParams(0), 0);
    EXPECT_TRUE(object->isParamIn(0, 0));
    EXPECT_TRUE(object->isParamOut(0, 0));
    EXPECT_FALSE(object->getParamDefValue(0, 0, nullptr));
    EXPECT_FALSE(object->hasRetVal(0));
    EXPECT_EQ(object->getContextDef(), nullptr);
    EXPECT_EQ(object->findMethod(u"Anything"), -1);
    // The same object answers its definition interface.
    EXPECT_TRUE(object.query<IContextDefBase>());
}

TEST_F(ScriptObjectTest, WrongArgumentsRaiseTheParameterReportWithTheirIndex) {
    auto object = make_object<SampleObject, IContext>();
    GenericValue a(Value(2)), b(Value(u"x")), c(Value(3)), result;
    // Indexes count from 0. The last case passes three arguments to a method declared with two,
    // and the wrong third one is still reported, with index 2.
    const struct {
        std::vector<GenericValue*> params;
        int32_t badParameter;  // -1: the call succeeds
    } cases[] = {
        {{&a, &c}, -1},
        {{&b}, 0},
        {{&a, &b}, 1},
        {{&a, &c, &b}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badParameter);
        std::vector<GenericValue*> params = c.params;
        if (c.badParameter < 0) {
            EXPECT_TRUE(object->call(0, &result, params));
            continue;
        }
        // Caught by hand because the index, reason and kind are examined too; ADD_FAILURE covers a
        // call that returns without throwing.
        try {
            object->call(0, &result, params);
            ADD_FAILURE() << "no report";
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.parameter(), c.badParameter);
            EXPECT_EQ(e.reason(), ParameterException::Reason::TypeMismatch);
            EXPECT_EQ(e.kind(), ContextException::kind_id);
        }
    }
    EXPECT_THROW(object->setPropVal(0, GenericValue(Value(u"text"))), ParameterException);
}

TEST(ParameterReportsTest, EachReportRaisesItsReasonAndIndex) {
    using R = ParameterException::Reason;
    // The index counts from 0 but the message counts from 1, so index 3 with the text Number must
    // show as "parameter 4): Number".
    const struct {
        void (*report)(int32_t, wstring_view);
        R reason;
        int32_t parameter;
        const char16_t* text;
        const char16_t* shown;  // what the English text must hold
    } cases[] = {
        {&parameter_type_mismatch, R::TypeMismatch, 0, u"", u"parameter 1)"},
        {&parameter_type_mismatch, R::TypeMismatch, 3, u"Number", u"parameter 4): Number"},
        {&parameter_value_mismatch, R::ValueMismatch, 1, u"", u"parameter 2)"},
        {&ctor_parameter_type_mismatch, R::CtorTypeMismatch, 0, u"", u"parameter 1)"},
    };
    set_current_language(0);
    for (const auto& c : cases) {
        try {
            c.report(c.parameter, c.text);
            ADD_FAILURE() << "returned";
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.parameter(), c.parameter);
            EXPECT_NE(e.text().find(c.shown), wstring::npos) << to_utf8(e.text());
            // A copy made through the base keeps the class.
            std::unique_ptr<Exception> copy = e.clone();
            EXPECT_NE(dynamic_cast<ParameterException*>(copy.get()), nullptr);
        }
    }
    try {
        raise_bad_index();
        ADD_FAILURE();
    } catch (const ContextException& e) {
        EXPECT_EQ(e.kind(), ContextException::bad_index_kind);
        EXPECT_EQ(e.text(), collect_error_bad_index());
    }
    set_current_language(1);
    EXPECT_NE(collect_error_bad_index(), u"Index out of range");
    EXPECT_FALSE(collect_error_bad_offset().empty());
    // This test has no fixture to reset the language, so it does so itself; otherwise later tests
    // could start with Russian texts.
    set_current_language(0);
}

TEST_F(ScriptObjectTest, ExternalDefinitionAnswersTheDefinitionSlots) {
    // Static because the process keeps the record's address, and the fixture's process lives on
    // after the test body has ended.
    static const SCOM_ClassRecord record = make_class_record(sample_def_class, &create_instance<SampleDefinition>, 1);
    auto object0 = make_object<ExternObject, IContext>();
    EXPECT_FALSE(object0) << "no definition class yet: the object refuses itself";

    ASSERT_EQ(process_->registerClass(record), S_OK);
    auto object = make_object<ExternObject, IContext>();
    ASSERT_TRUE(object);
    IContextDefBase* def = object->getContextDef();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(object->findProp(u"значение"), 0);
    EXPECT_EQ(object->findMethod(u"GET"), 1);
    EXPECT_EQ(object->getNProps(), 2);
    EXPECT_TRUE(object->hasRetVal(1));
    // Compares the pointers themselves: the object must hand out the definition's own name and not
    // a copy.
    EXPECT_EQ(object->getPropName(1, 1), def->getPropName(1, 1));
    GenericValue out;
    // The definition describes the property but holds no value for it. Reading one is up to the
    // object, and ExternObject does not provide it.
    EXPECT_FALSE(object->getPropVal(0, out));

    // The definition's type information.
    auto ext = query_interface<IContextDefExt>(def);
    ASSERT_TRUE(ext);
    ContextValueInfo info;
    EXPECT_TRUE(ext->getPropInfo(0, info));
    EXPECT_EQ(info.englishName, u"Value");
    EXPECT_EQ(info.russianName, u"Значение");
    EXPECT_FALSE(info.anyType);
    // A refused index must also reset info, which still holds the data of Value from the call
    // before: the type becomes any type and the names become empty.
    EXPECT_FALSE(ext->getPropInfo(5, info));
    EXPECT_TRUE(info.anyType);
    EXPECT_TRUE(info.englishName.empty());
    EXPECT_FALSE(ext->isCollection());
    void* p = &info;
    ext->reserved9(&p);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ScriptObjectTest, ValueAndTypeBasesAnswerThroughTheProcess) {
    auto value = make_object<SampleObject, IValue>();
    // The object knows only its type id; the type itself comes from the current process, where
    // SetUp registered SampleType.
    InterfacePtr<IType> type = value->getIType();
    ASSERT_TRUE(type);
    EXPECT_EQ(*type->getTypeID(), sample_type_id);
    EXPECT_EQ(type->getTypeCode(), Type::Object);
    EXPECT_EQ(type->getTypeString(2), nullptr);
    EXPECT_FALSE(type->hasCtor(0));
    EXPECT_FALSE(type->createIValue());
    wstring text;
    // The text of such an object is the name of its type in the current language, so it changes
    // when the language does.
    EXPECT_TRUE(value->getString(text));
    EXPECT_EQ(text, u"Sample");
    set_current_language(1);
    EXPECT_TRUE(value->getString(text));
    EXPECT_EQ(text, u"Образец");
    EXPECT_TRUE(value->isEqual(value.get()));
    auto other = make_object<SampleObject, IValue>();
    // By default equality means the same object, so a second one of the same type and content is
    // not equal. Enumeration values behave differently.
    EXPECT_FALSE(value->isEqual(other.get()));
    EXPECT_FALSE(value->isEqual(nullptr));
    bool b;
    EXPECT_FALSE(value->getBoolean(b));
    EXPECT_EQ(value->getDataPtr(), nullptr);
}

TEST_F(ScriptObjectTest, CreatorsFollowTheProtocol) {
    EXPECT_EQ(create_sort_direction_factory(nullptr, IEnumValFactory::iid, nullptr), E_POINTER);
    void* out = reinterpret_cast<void*>(1);
    constexpr GUID unknown_iid = make_guid("{0D7C0E55-3F1A-4A53-9A43-2B1DA2E0B0FF}");
    EXPECT_EQ(create_sort_direction_factory(nullptr, unknown_iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ScriptObjectTest, SortDirectionFactoryGivesItsValues) {
    InterfacePtr<IEnumValFactory> factory;
    ASSERT_EQ(create_sort_direction_factory(nullptr, IEnumValFactory::iid, factory.putVoid()), S_OK);
    const struct {
        int32_t ordinal;
        bool exists;
        const char16_t* english;
    } cases[] = {{0, true, u"Asc"}, {1, true, u"Desc"}, {2, false, nullptr}, {-1, false, nullptr}};
    for (const auto& c : cases) {
        Value v = factory->getValue(c.ordinal);
        EXPECT_EQ(!v.isUndefined(), c.exists);
        if (!c.exists) continue;
        EXPECT_EQ(enum_ordinal(v, type_id_sort_direction), c.ordinal);
        EXPECT_EQ(v.typeId(), type_id_sort_direction);
        EXPECT_EQ(v.toText(), c.english);
    }
    auto context = factory.query<IContext>();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->findProp(u"УБЫВ"), 1);
    EXPECT_EQ(context->findProp(u"asc"), 0);
    // The factory is its own definition. Its properties are the enumeration's values, so the index
    // of a property is also the ordinal of its value.
    EXPECT_EQ(context->getContextDef(), static_cast<IContextDefBase*>(context.get()));
    GenericValue prop;
    ASSERT_TRUE(context->getPropVal(1, prop));
    EXPECT_EQ(enum_ordinal(prop, type_id_sort_direction), 1);
    EXPECT_FALSE(context->getPropVal(2, prop));

    // Another factory's values are other objects but equal.
    InterfacePtr<IEnumValFactory> second;
    create_sort_direction_factory(nullptr, IEnumValFactory::iid, second.putVoid());
    EXPECT_EQ(second->getValue(1), factory->getValue(1));
    EXPECT_NE(second->getValue(1).object(), factory->getValue(1).object());
    EXPECT_FALSE(second->getValue(0) == factory->getValue(1));
    // Starts with one element to show that getValues replaces the contents: 2 values are left, not
    // 3.
    std::vector<Value> all{Value(5)};
    factory->getValues(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(enum_ordinal(all[0], type_id_sort_direction), 0);
    // A plain number is not a value of the enumeration, even though 0 is the ordinal of Asc, so
    // the result is empty.
    EXPECT_FALSE(enum_ordinal(Value(0), type_id_sort_direction));

    // The value type names the enumeration and makes factories.
    InterfacePtr<IType> type = Type(type_id_sort_direction).getIType();
    ASSERT_TRUE(type);
    EXPECT_EQ(wstring(type->getTypeString(1)), u"НаправлениеСортировки");
    EXPECT_FALSE(type->isValueMutable());
    // The type object offers a second way to a factory, without calling the creator function.
    EXPECT_TRUE(type.query<IEnumValTypeFactory>()->enumValFactory());
}

}  // namespace
