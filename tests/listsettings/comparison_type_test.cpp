// The ComparisonType enumeration, created by class id as the global context and filter items do.
#include "listsettings/comparison_type.h"

#include <gtest/gtest.h>

#include "listsettings/module_process_fixture.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"

namespace {

using namespace core;
using namespace korvane;

class ComparisonTypeTest : public korvane_test::ModuleProcessTest {
protected:
    // Two calls must give two factories with separate value objects; EveryFactoryHasItsOwnValues
    // depends on that.
    InterfacePtr<IEnumValFactory> factory() {
        return process_->createObject<IEnumValFactory>(CLSID_ComparisonTypeFactory);
    }
};

TEST_F(ComparisonTypeTest, FactoryHasFifteenValuesInOrdinalOrder) {
    InterfacePtr<IEnumValFactory> f = factory();
    ASSERT_TRUE(f);
    auto context = f.query<IContext>();
    ASSERT_TRUE(context);
    // Property indexes double as ordinals, 0 to 14. The second argument of getPropName picks the
    // language: 0 English, 1 Russian.
    EXPECT_EQ(context->getNProps(), 15);
    EXPECT_EQ(wstring(context->getPropName(14, 0)), u"NotInListByHierarchy");
    EXPECT_EQ(wstring(context->getPropName(14, 1)), u"НеВСпискеПоИерархии");
    // An index or a language one past the end gives a null name, with no fallback to a
    // neighbouring one.
    EXPECT_EQ(context->getPropName(15, 0), nullptr);
    EXPECT_EQ(context->getPropName(0, 2), nullptr);
    GenericValue out;
    EXPECT_FALSE(context->getPropVal(15, out));
    EXPECT_FALSE(context->getPropVal(-1, out));
    // The lookup ignores case and takes names of both languages: lower-case Russian finds 8,
    // upper-case English finds 10.
    EXPECT_EQ(context->findProp(u"интервалвключаяначало"), 8);
    EXPECT_EQ(context->findProp(u"CONTAIN"), 10);
    EXPECT_FALSE(context->isPropWritable(0));

    std::vector<Value> values;
    f->getValues(values);
    ASSERT_EQ(values.size(), 15u);
    for (int32_t i = 0; i < 15; ++i) {
        // Three routes must agree on the order: the list from getValues, the ordinal inside the
        // value and the property at the same index.
        EXPECT_EQ(enum_ordinal(values[static_cast<size_t>(i)], CLSID_ComparisonTypeValueType), i);
        ASSERT_TRUE(context->getPropVal(i, out));
        EXPECT_EQ(out, values[static_cast<size_t>(i)]);
    }
    // getValue answers a bad ordinal on either side with Undefined, where getPropVal above returns
    // false.
    EXPECT_TRUE(f->getValue(15).isUndefined());
    EXPECT_TRUE(f->getValue(-1).isUndefined());
}

TEST_F(ComparisonTypeTest, ValuesArePresentedByTheirMessages) {
    InterfacePtr<IEnumValFactory> f = factory();
    ASSERT_TRUE(f);
    // Message numbers do not follow the ordinals (703, 603 and 707 stand beside 99 and 103), so a
    // presentation has to be found through the table and cannot be computed.
    const struct {
        int32_t ordinal;
        unsigned message;
    } cases[] = {{comparison_equal, 703},   {comparison_less, 603},    {comparison_greater_or_equal, 707},
                 {comparison_interval, 99}, {comparison_contain, 103}, {comparison_not_in_list_by_hierarchy, 111}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ordinal);
        wstring expected = core::load_message(c.message);
        // Without this check a message that failed to load could match an empty presentation and
        // the comparison below would still pass.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(enum_presentation(f->getValue(c.ordinal)), expected);
    }
    // Every table row names a value; the table ends after the fifteenth.
    int rows = 0;
    // A row with messageId 0 closes the table, so no real row may use 0. Each row must also stand
    // at the position of its ordinal.
    for (const ComparisonPresentation* row = comparison_presentations; row->messageId != 0; ++row) {
        EXPECT_EQ(row->ordinal, rows);
        ++rows;
    }
    EXPECT_EQ(rows, 15);
    // A plain number is no value of an enumeration and gets an empty text, not an error.
    EXPECT_TRUE(enum_presentation(Value(5)).empty());
}

TEST_F(ComparisonTypeTest, EveryFactoryHasItsOwnValues) {
    InterfacePtr<IEnumValFactory> a = factory();
    InterfacePtr<IEnumValFactory> b = factory();
    ASSERT_TRUE(a && b);
    Value first = a->getValue(comparison_in_list);
    Value second = b->getValue(comparison_in_list);
    // The objects differ but isEqual holds, so values of different factories must be compared with
    // isEqual and not by address.
    EXPECT_NE(first.valueObject().get(), second.valueObject().get());
    EXPECT_TRUE(first.valueObject()->isEqual(second.valueObject().get()));
    EXPECT_FALSE(first.valueObject()->isEqual(a->getValue(comparison_not_in_list).valueObject().get()));
    // The data pointer leads to the ordinal as an int32_t, here 11 for comparison_in_list;
    // changing that width would break this cast.
    EXPECT_EQ(*static_cast<int32_t*>(first.valueObject()->getDataPtr()), 11);
}

TEST_F(ComparisonTypeTest, ValueTypeNamesTheEnumerationAndMakesFactoriesWithPresentations) {
    auto type = process_->createObject<IType>(CLSID_ComparisonTypeValueType);
    ASSERT_TRUE(type);
    EXPECT_EQ(*type->getTypeID(), CLSID_ComparisonTypeValueType);
    EXPECT_EQ(type->getTypeString(0), wstring(u"ComparisonType"));
    EXPECT_EQ(type->getTypeString(1), wstring(u"ВидСравнения"));
    auto types = type.query<IEnumValTypeFactory>();
    ASSERT_TRUE(types);
    InterfacePtr<IEnumValFactory> f = types->enumValFactory();
    ASSERT_TRUE(f);
    EXPECT_EQ(enum_presentation(f->getValue(comparison_interval)), core::load_message(99));

    const SCOM_ClassRecord* record = process_->classRecord(CLSID_ComparisonTypeValueType);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->className, nullptr);
    // className gives an array of names that ends with null: index 0 English, index 1 Russian,
    // index 2 the end.
    EXPECT_EQ(wstring(record->className()[0]), u"ComparisonType");
    EXPECT_EQ(wstring(record->className()[1]), u"ВидСравнения");
    EXPECT_EQ(record->className()[2], nullptr);
    // A null output pointer is reported as E_POINTER before anything is written through it.
    EXPECT_EQ(process_->classRecord(CLSID_ComparisonTypeFactory)->createInstance(nullptr, IUnknown::iid, nullptr),
              E_POINTER);
    auto factoryType = process_->createObject<IType>(CLSID_ComparisonTypeFactoryType);
    ASSERT_TRUE(factoryType);
    EXPECT_EQ(*factoryType->getTypeID(), CLSID_ComparisonTypeFactoryType);
}

}  // namespace
