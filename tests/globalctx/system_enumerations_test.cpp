// The system enumerations and Bound, created by class id as the module's callers do.
#include "globalctx/system_enumerations.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "globalctx/bound.h"
#include "module/module_object.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/guid_text.h"
#include "platform/core/icontext.h"
#include "platform/core/icontext_def_ext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/type.h"
#include "support/definition_text.h"
#include "support/type_text.h"

namespace {

using namespace core;
using namespace korvane;

// Creates the module's enumerations and the Bound type through a process, by class id, and
// compares their script-visible tables with fixed expectations. The fixture makes its process
// current before registering the classes, and on the way down revokes them before clearing the
// current process. An enumeration definition carries the ids that lead to its factory, its factory
// type and its value type; the factory then serves values by ordinal and, through IContext, by
// place in the list. The Bound tests reuse the fixture, because a bound takes one of these
// enumeration values as its second constructor argument.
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
    // Place and ordinal are separate numbers. In the message status list place 2 holds ordinal 5
    // and place 3 holds ordinal 2, so code that takes an index for an ordinal works for the other
    // lists and fails here.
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
            // The ordinal is read against the value type id, so a value of another enumeration
            // does not pass for one of this list.
            EXPECT_EQ(enum_ordinal(values[i], c.def->valueTypeId), c.ordinals[i]);
        }
        auto context = f.query<IContext>();
        EXPECT_EQ(context->getNProps(), static_cast<int32_t>(c.ordinals.size()));
        // The count itself is the first index past the end; it gives a null name, not an error.
        EXPECT_EQ(context->getPropName(static_cast<int32_t>(c.ordinals.size()), 0), nullptr);
        // The bound kinds have two values, so there is no third name to compare.
        if (c.thirdEnglish) {
            EXPECT_EQ(wstring(context->getPropName(2, 0)), c.thirdEnglish);
        }
        // The value type object comes from the process by its class id.
        auto type = process_->createObject<IType>(c.def->valueTypeId);
        ASSERT_TRUE(type);
        EXPECT_EQ(*type->getTypeID(), c.def->valueTypeId);
    }
}

// Each enumeration as one table: its names, the ids of its three classes, and its values in list
// order with both names and their ordinals, read through the classes that the process creates.
TEST_F(ModuleClassesTest, EveryEnumerationIsItsWholeTable) {
    auto text = [](const char16_t* s) { return s != nullptr ? to_utf8(s) : std::string("(null)"); };
    std::string actual;
    for (const EnumerationDef* def :
         {&query_result_iteration_enumeration, &select_record_type_enumeration, &message_status_enumeration,
          &event_log_level_enumeration, &bound_type_enumeration}) {
        InterfacePtr<IType> type = process_->createObject<IType>(def->valueTypeId);
        InterfacePtr<IType> factoryType = process_->createObject<IType>(def->factoryTypeId);
        InterfacePtr<IEnumValFactory> f = factory(*def);
        ASSERT_TRUE(type && factoryType && f);
        actual += text(type->getTypeString(0)) + "/" + text(type->getTypeString(1)) + " " +
                  to_utf8(to_string(*type->getTypeID())) + " " + to_utf8(to_string(*factoryType->getTypeID())) + " " +
                  to_utf8(to_string(def->factoryClassId)) + "\n";
        auto context = f.query<IContext>();
        std::vector<Value> values;
        f->getValues(values);
        // The loop below uses one index for both the properties and the values vector, so the
        // counts must agree before it starts.
        ASSERT_EQ(static_cast<int32_t>(values.size()), context->getNProps());
        for (int32_t i = 0; i < context->getNProps(); ++i) {
            // A value whose ordinal cannot be read shows up as -1 in the table instead of ending
            // the test.
            actual += "  " + text(context->getPropName(i, 0)) + "/" + text(context->getPropName(i, 1)) + " " +
                      std::to_string(enum_ordinal(values[static_cast<size_t>(i)], def->valueTypeId).value_or(-1)) +
                      "\n";
        }
    }
    // A heading line holds the two names, then the value type id, the factory type id and the
    // factory class id, in that order. Below it come the values in list order with their ordinals.
    // A change to an id, a name or the order fails the comparison.
    EXPECT_EQ(actual,
              "QueryResultIteration/ОбходРезультатаЗапроса {FE5DAD88-7ACE-4C95-A422-5BC557F0280F} "
              "{C125BEDF-B785-4267-951B-50D310DEF8ED} {09A28343-E7CB-4178-92E1-5EF6B8E212DC}\n"
              "  Linear/Прямой 0\n"
              "  ByGroups/ПоГруппировкам 1\n"
              "  ByGroupsWithHierarchy/ПоГруппировкамСИерархией 2\n"
              "SelectRecordType/ТипЗаписиЗапроса {955C1F8C-6B8A-4E5A-9D46-99AF8E3964E7} "
              "{83C2CA64-EE26-476B-A169-F15293388E90} {6970F211-D10A-46CD-B495-63C602AB0983}\n"
              "  DetailRecord/ДетальнаяЗапись 0\n"
              "  GroupTotal/ИтогПоГруппировке 1\n"
              "  TotalByHierarchy/ИтогПоИерархии 2\n"
              "  Overall/ОбщийИтог 3\n"
              "MessageStatus/СтатусСообщения {66C64A63-C5F8-477F-BEBA-0A061835D517} "
              "{3B522AF7-970D-48F6-AEBF-FE54EFD3BB9B} {9EFB4472-A034-4CAD-99EC-0715F9E5225E}\n"
              "  WithoutStatus/БезСтатуса 0\n"
              "  Ordinary/Обычное 1\n"
              "  Information/Информация 5\n"
              "  Attention/Внимание 2\n"
              "  Important/Важное 3\n"
              "  VeryImportant/ОченьВажное 4\n"
              "EventLogLevel/УровеньЖурналаРегистрации {87345CE9-F140-4D75-92E1-4EDCC38237CB} "
              "{1CF2ADA0-E99F-4DD6-A19C-1447F2731C0E} {45009859-F886-4E02-B964-9456D454912A}\n"
              "  Note/Примечание 0\n"
              "  Information/Информация 1\n"
              "  Warning/Предупреждение 2\n"
              "  Error/Ошибка 3\n"
              "Bound/Граница {54482F42-E2B1-4CA7-8223-9959AB20C1F4} "
              "{BE0E91BE-9984-4E23-8588-977D20C9CFF0} {4287E854-C53E-4716-ABE4-33C1E08A2B6E}\n"
              "  Including/Включая 0\n"
              "  Excluding/Исключая 1\n");
}

TEST_F(ModuleClassesTest, MessageStatusInformationIsOrdinalFiveInThirdPlace) {
    InterfacePtr<IEnumValFactory> f = factory(message_status_enumeration);
    // getValue takes an ordinal, while getPropVal below takes a place: ordinal 5 and place 2 must
    // lead to the same value.
    Value information = f->getValue(message_information);
    EXPECT_EQ(enum_ordinal(information, message_status_enumeration.valueTypeId), 5);
    GenericValue third;
    ASSERT_TRUE(f.query<IContext>()->getPropVal(2, third));
    EXPECT_EQ(third, information);
    // The highest ordinal is 5, so 6 has no value; the factory answers undefined and does not
    // throw.
    EXPECT_TRUE(f->getValue(6).isUndefined());
    EXPECT_EQ(f.query<IContext>()->findProp(u"ИНФОРМАЦИЯ"), 2);
    // The global context reads an argument's ordinal through the data pointer.
    EXPECT_EQ(*static_cast<int32_t*>(information.valueObject()->getDataPtr()), 5);
}

TEST_F(ModuleClassesTest, CreatorsRefuseANullOutPointer) {
    for (const EnumerationDef* def : {&message_status_enumeration, &event_log_level_enumeration}) {
        // The class record is used directly because createObject offers no way to pass a null out
        // pointer.
        const SCOM_ClassRecord* record = process_->classRecord(def->factoryClassId);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->createInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);
    }
    // The Bound type has a creator of its own class id, which must make the same check before it
    // writes a result.
    EXPECT_EQ(process_->classRecord(CLSID_BoundTypeObject)->createInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);
}

class BoundTest : public ModuleClassesTest {
protected:
    InterfacePtr<IType> boundType() { return process_->createObject<IType>(CLSID_BoundTypeObject); }
    // Takes the ordinal of the kind, not its place in the list.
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
    // With one argument the kind is left to the constructor, which chooses Including; the check of
    // property 1 below relies on that.
    InterfacePtr<IValue> bound = type->ctor(&five, 1);
    ASSERT_TRUE(bound);
    auto context = bound.query<IContext>();
    ASSERT_TRUE(context);
    // Both languages lead to the same index, and letter case does not matter.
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
    // Properties are 0 and 1, so index 2 is refused.
    EXPECT_FALSE(context->getPropVal(2, value));
    EXPECT_EQ(context->getPropName(0, 2), nullptr);
    EXPECT_EQ(context->getPropName(2, 0), nullptr);
    EXPECT_EQ(context->findProp(u"Foo"), -1);
    EXPECT_FALSE(context->setPropVal(0, GenericValue(Value(1))));
    EXPECT_FALSE(context->isPropWritable(1));

    Value excluding[] = {Value(5), kindValue(bound_excluding)};
    InterfacePtr<IValue> other = type->ctor(excluding, 2);
    EXPECT_EQ(other.query<IBound>()->kind(), bound_excluding);

    // The number 1 is also the ordinal of Excluding, yet a plain number is not accepted as a kind:
    // the argument must be a value of the enumeration.
    Value wrong[] = {Value(5), Value(1)};
    try {
        type->ctor(wrong, 2);
        // Without this line a constructor that accepted the number would let the test pass, since
        // the checks sit in the handler.
        ADD_FAILURE() << "no report";
    } catch (const ParameterException& e) {
        // Parameters are counted from zero, so 1 is the second argument.
        EXPECT_EQ(e.parameter(), 1);
        EXPECT_EQ(e.reason(), ParameterException::Reason::CtorTypeMismatch);
    }
}

// The Bound type as one table: names, presentation, constructors, definition and property types.
TEST_F(BoundTest, TypeIsItsWholeTable) {
    // The presentation text comes from the message table, so the table has to be in place before
    // type_text runs. The marked table makes it print as M5095, which shows the message number
    // instead of wording.
    register_message_table(&korvane::testing::marked_message);
    InterfacePtr<IType> type = boundType();
    ASSERT_TRUE(type);
    std::string actual = korvane_test::type_text(*type);
    actual += "\n" + korvane_test::definition_text(*type.query<IContextDefBase>());
    auto ext = type.query<IContextDefExt>();
    ASSERT_TRUE(ext);
    // The loop goes one past the last property on purpose. Property 0 holds a value of no fixed
    // type and index 2 does not exist; getPropType answers false for both, so the table has a type
    // line for P1 alone.
    for (int32_t p = 0; p < 3; ++p) {
        TypeDomainPattern pattern;
        if (!ext->getPropType(p, pattern)) continue;
        actual += "type of P" + std::to_string(p) + ":";
        for (const GUID& t : pattern.types()) actual += " " + to_utf8(to_string(t));
        actual += "\n";
    }
    TypeDomainPattern none;
    // Bound has no methods, so even method 0 has no return type.
    EXPECT_FALSE(ext->getMethodReturnType(0, none));
    EXPECT_EQ(actual,
              "Bound/Граница/(null) {6733E851-EBD2-484A-ACFC-6009B6D1EC2D} M5095 ctors 1 2\n"
              "P0 Value/Значение r\n"
              "P1 BoundType/ВидГраницы r\n"
              "type of P1: {54482F42-E2B1-4CA7-8223-9959AB20C1F4}\n");
    // The table is set for the whole program, so it is taken out again before other tests run.
    register_message_table(nullptr);
}

TEST_F(BoundTest, Equality) {
    InterfacePtr<IType> type = boundType();
    Value including[] = {Value(5), kindValue(bound_including)};
    Value excluding[] = {Value(5), kindValue(bound_excluding)};
    InterfacePtr<IValue> a = type->ctor(including, 2);
    // The count of 1 hides the second element of the array, so this bound gets its kind by default
    // and must still equal the one given Including explicitly.
    InterfacePtr<IValue> b = type->ctor(including, 1);
    InterfacePtr<IValue> c = type->ctor(excluding, 2);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(c.get()));
    // Comparing with an object of another type answers false; it does not throw.
    EXPECT_FALSE(a->isEqual(kindValue(0).valueObject().get()));
    // The two are separate objects, so equality of the wrapping values has to go by content, not
    // by pointer.
    EXPECT_TRUE(Value(a) == Value(b));
    InterfacePtr<IValue> empty = type->createIValue();
    // A bound made without the constructor still gives a usable pointer to its value, and that
    // value is undefined.
    EXPECT_TRUE(empty.query<IBound>()->value()->isUndefined());
}

}  // namespace
