// The system enumerations and Bound, created by class id as the module's callers do.
#include <gtest/gtest.h>

#include "globalctx/bound.h"
#include "globalctx/system_enumerations.h"
#include "module/module_object.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/type.h"

namespace {

using namespace core;
using namespace korvane;

class ModuleClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = SCOM_Process::create();
        set_current_process(process_.get());
        module_object().registerAll(process_.get());
    }
    void TearDown() override {
        module_object().revokeAll(process_.get());
        set_current_process(nullptr);
    }
    InterfacePtr<IEnumValFactory> factory(const EnumerationDef& def) {
        return process_->createObject<IEnumValFactory>(def.factoryClassId);
    }
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(ModuleClassesTest, EnumerationsHaveTheirValuesInListOrder) {
    const struct {
        const EnumerationDef* def;
        std::vector<int32_t> ordinals;  // in list order
        const char16_t* thirdEnglish;
    } cases[] = {
        {&query_result_iteration_enumeration, {0, 1, 2}, u"ByGroupsWithHierarchy"},
        {&select_record_type_enumeration, {0, 1, 2, 3}, u"TotalByHierarchy"},
        {&message_status_enumeration, {0, 1, 5, 2, 3, 4}, u"Information"},
        {&event_log_level_enumeration, {0, 1, 2, 3}, u"Warning"},
        {&bound_type_enumeration, {0, 1}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.def->names.english));
        InterfacePtr<IEnumValFactory> f = factory(*c.def);
        ASSERT_TRUE(f);
        std::vector<Value> values;
        f->getValues(values);
        ASSERT_EQ(values.size(), c.ordinals.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(enum_ordinal(values[i], c.def->valueTypeId), c.ordinals[i]);
        }
        auto context = f.query<IContext>();
        EXPECT_EQ(context->getNProps(), static_cast<int32_t>(c.ordinals.size()));
        EXPECT_EQ(context->getPropName(static_cast<int32_t>(c.ordinals.size()), 0), nullptr);
        if (c.thirdEnglish) {
            EXPECT_EQ(wstring(context->getPropName(2, 0)), c.thirdEnglish);
        }
        // The value type object comes from the process by its class id.
        auto type = process_->createObject<IType>(c.def->valueTypeId);
        ASSERT_TRUE(type);
        EXPECT_EQ(*type->getTypeID(), c.def->valueTypeId);
    }
}

TEST_F(ModuleClassesTest, MessageStatusInformationIsOrdinalFiveInThirdPlace) {
    InterfacePtr<IEnumValFactory> f = factory(message_status_enumeration);
    Value information = f->getValue(message_information);
    EXPECT_EQ(enum_ordinal(information, message_status_enumeration.valueTypeId), 5);
    GenericValue third;
    ASSERT_TRUE(f.query<IContext>()->getPropVal(2, third));
    EXPECT_EQ(third, information);
    EXPECT_TRUE(f->getValue(6).isUndefined());
    EXPECT_EQ(f.query<IContext>()->findProp(u"ИНФОРМАЦИЯ"), 2);
    // The global context reads an argument's ordinal through the data pointer.
    EXPECT_EQ(*static_cast<int32_t*>(information.valueObject()->getDataPtr()), 5);
}

TEST_F(ModuleClassesTest, CreatorsRefuseANullOutPointer) {
    for (const EnumerationDef* def : {&message_status_enumeration, &event_log_level_enumeration}) {
        const SCOM_ClassRecord* record = process_->classRecord(def->factoryClassId);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->createInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);
    }
    EXPECT_EQ(process_->classRecord(CLSID_BoundTypeObject)->createInstance(nullptr, IUnknown::iid, nullptr),
              E_POINTER);
}

class BoundTest : public ModuleClassesTest {
protected:
    InterfacePtr<IType> boundType() { return process_->createObject<IType>(CLSID_BoundTypeObject); }
    Value kindValue(int32_t ordinal) { return factory(bound_type_enumeration)->getValue(ordinal); }
};

TEST_F(BoundTest, ConstructionAndProperties) {
    InterfacePtr<IType> type = boundType();
    ASSERT_TRUE(type);
    const struct {
        int args;
        bool offered;
    } ctors[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : ctors) {
        EXPECT_EQ(type->hasCtor(c.args), c.offered) << c.args;
    }

    Value five(5);
    InterfacePtr<IValue> bound = type->ctor(&five, 1);
    ASSERT_TRUE(bound);
    auto context = bound.query<IContext>();
    ASSERT_TRUE(context);
    for (const char16_t* name : {u"value", u"ЗНАЧЕНИЕ"}) {
        EXPECT_EQ(context->findProp(name), 0);
    }
    for (const char16_t* name : {u"boundtype", u"видграницы"}) {
        EXPECT_EQ(context->findProp(name), 1);
    }
    GenericValue value, kind;
    ASSERT_TRUE(context->getPropVal(0, value));
    ASSERT_TRUE(context->getPropVal(1, kind));
    EXPECT_EQ(value, Value(5));
    EXPECT_EQ(enum_ordinal(kind, bound_type_enumeration.valueTypeId), bound_including);
    EXPECT_FALSE(context->getPropVal(2, value));
    EXPECT_EQ(context->getPropName(0, 2), nullptr);
    EXPECT_EQ(context->getPropName(2, 0), nullptr);
    EXPECT_EQ(context->findProp(u"Foo"), -1);
    EXPECT_FALSE(context->setPropVal(0, GenericValue(Value(1))));
    EXPECT_FALSE(context->isPropWritable(1));

    Value excluding[] = {Value(5), kindValue(bound_excluding)};
    InterfacePtr<IValue> other = type->ctor(excluding, 2);
    EXPECT_EQ(other.query<IBound>()->kind(), bound_excluding);

    Value wrong[] = {Value(5), Value(1)};
    try {
        type->ctor(wrong, 2);
        ADD_FAILURE() << "no report";
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.parameter(), 1);
        EXPECT_EQ(e.reason(), ParameterException::Reason::CtorTypeMismatch);
    }
}

TEST_F(BoundTest, Equality) {
    InterfacePtr<IType> type = boundType();
    Value including[] = {Value(5), kindValue(bound_including)};
    Value excluding[] = {Value(5), kindValue(bound_excluding)};
    InterfacePtr<IValue> a = type->ctor(including, 2);
    InterfacePtr<IValue> b = type->ctor(including, 1);
    InterfacePtr<IValue> c = type->ctor(excluding, 2);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(c.get()));
    EXPECT_FALSE(a->isEqual(kindValue(0).valueObject().get()));
    EXPECT_TRUE(Value(a) == Value(b));
    InterfacePtr<IValue> empty = type->createIValue();
    EXPECT_TRUE(empty.query<IBound>()->value()->isUndefined());
}

}  // namespace
