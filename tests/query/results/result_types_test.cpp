// The four script types of query results: their class records in order, names, descriptions,
// definitions with their defaults, and the values their type objects make.
#include <gtest/gtest.h>

#include <algorithm>

#include "globalctx/system_enumerations.h"
#include "interfaces/result_selection.h"
#include "module/module_object.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/guid_text.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "query/results/query_result_column.h"
#include "query/results/query_result_columns.h"
#include "query/results/result_fixtures.h"
#include "support/definition_text.h"

namespace korvane::query {
namespace {

// The tests of this fixture start from a class id and create their objects through the process, so
// they also check that the classes are registered and not just that the code behind them works.
class ResultTypesTest : public korvane::testing::ModuleClassesTest {
protected:
    core::InterfacePtr<core::IType> type(const core::GUID& id) { return process_->createObject<core::IType>(id); }
    // Gives null when the type object cannot be made, instead of calling through a null pointer.
    // The tests that use it can then stop at their ASSERT_TRUE with a clear failure.
    core::InterfacePtr<core::IContextDefBase> definition(const core::GUID& id) {
        auto object = type(id);
        return object ? object.query<core::IContextDefBase>() : nullptr;
    }
};

TEST_F(ResultTypesTest, TheEightClassRecordsComeInTheirOrder) {
    // The classes come in pairs, a type and then the class of its values, and the loop below
    // relies on this: an even index is a type and an odd one a value class. A new pair has to keep
    // that order.
    const core::GUID order[] = {
        CLSID_QueryResultColumnType,    CLSID_QueryResultColumn,    CLSID_QueryResultColumnsType,
        CLSID_QueryResultColumns,       CLSID_QueryResultType,      CLSID_QueryResultData,
        CLSID_QueryResultSelectionType, CLSID_QueryResultSelection,
    };
    const std::vector<const core::SCOM_ClassRecord*> records = module_object().records();
    // The module's list may hold records of other classes before and after these. The test finds
    // the first of the eight and then requires the others to follow it without a gap.
    auto first = std::find_if(records.begin(), records.end(),
                              [&](const core::SCOM_ClassRecord* r) { return *r->classId == order[0]; });
    ASSERT_NE(first, records.end());
    // Checked before the loop, which goes 8 records forward from first and would otherwise run
    // past the end of the list.
    ASSERT_GE(records.end() - first, 8);
    for (size_t i = 0; i < 8; ++i) {
        const core::SCOM_ClassRecord& record = **(first + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(*record.classId, order[i]) << i;
        EXPECT_EQ(record.category, nullptr) << i;
        const bool isType = i % 2 == 0;
        EXPECT_EQ(record.kind, isType ? 1 : 0) << i;
        // Every record holds both functions; only a type answers a name and categories.
        ASSERT_NE(record.categoryMap, nullptr) << i;
        ASSERT_NE(record.className, nullptr) << i;
        // Calling the function is what separates the two kinds of record. For a value class both
        // functions exist but return null, so code that walks the records has to test the result
        // as well as the pointer.
        EXPECT_EQ(record.categoryMap() != nullptr, isType) << i;
        EXPECT_EQ(record.className() != nullptr, isType) << i;
    }
    // Record 4 is the type of the query result. Its list holds the English name, then the Russian
    // one, and ends with a null pointer, which is how a reader of the list knows where to stop.
    const char16_t* const* names = (*(first + 4))->className();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(core::wstring(names[0]), u"QueryResult");
    EXPECT_EQ(core::wstring(names[1]), u"РезультатЗапроса");
    EXPECT_EQ(names[2], nullptr);
}

TEST_F(ResultTypesTest, TypesHaveNamesDescriptionsAndNoConstructor) {
    struct Case {
        core::GUID id;
        const char16_t* english;
        const char16_t* russian;
        unsigned description;
    };
    // The last member is the number of the message with the type's description. The test loads
    // that message itself and compares the two texts, so a changed wording does not break it, but
    // a wrong number does.
    const Case cases[] = {
        {CLSID_QueryResultColumnType, u"QueryResultColumn", u"КолонкаРезультатаЗапроса", 5103},
        {CLSID_QueryResultColumnsType, u"QueryResultColumnsCollection", u"КоллекцияКолонокРезультатаЗапроса", 5104},
        {CLSID_QueryResultType, u"QueryResult", u"РезультатЗапроса", 5105},
        {CLSID_QueryResultSelectionType, u"QueryResultSelection", u"ВыборкаИзРезультатаЗапроса", 5106},
    };
    for (const Case& c : cases) {
        auto object = type(c.id);
        ASSERT_TRUE(object) << core::to_utf8(c.english);
        EXPECT_EQ(core::wstring(object->getTypeString(0)), c.english);
        EXPECT_EQ(core::wstring(object->getTypeString(1)), c.russian);
        core::wstring description;
        EXPECT_TRUE(object->getString(description));
        EXPECT_EQ(description, core::load_message(c.description));
        // Tries 0 to 3 arguments. A script cannot create these values with a constructor; they
        // come from running a query or from the type object.
        for (int count = 0; count < 4; ++count) EXPECT_FALSE(object->hasCtor(count));
    }
}

TEST_F(ResultTypesTest, TheColumnDefinitionFindsItsPropertiesInBothLanguages) {
    auto columns = definition(CLSID_QueryResultColumnType);
    ASSERT_TRUE(columns);
    struct Case {
        const char16_t* name;
        int32_t prop;
    };
    // A name is matched whole and without regard to case, in either language. "Type" is a part of
    // ValueType but gives -1, and the mixed-case Russian spelling still finds property 2.
    const Case cases[] = {{u"тИпЗнАчЕнИя", 2}, {u"VALUETYPE", 2}, {u"width", 1}, {u"Имя", 0}, {u"Type", -1}};
    for (const Case& c : cases) EXPECT_EQ(columns->findProp(c.name), c.prop) << core::to_utf8(c.name);
    EXPECT_EQ(columns->getNProps(), 3);
    EXPECT_EQ(columns->getNMethods(), 0);
    for (int32_t prop = 0; prop < 3; ++prop) {
        EXPECT_TRUE(columns->isPropReadable(prop));
        EXPECT_FALSE(columns->isPropWritable(prop));
    }
}

TEST_F(ResultTypesTest, ResultDefinitionGivesLinearAndUndefinedDefaults) {
    auto result = definition(CLSID_QueryResultType);
    ASSERT_TRUE(result);
    EXPECT_EQ(core::wstring(result->getPropName(0, 1)), u"Колонки");
    EXPECT_EQ(result->getPropName(1, 0), nullptr);
    EXPECT_EQ(result->findMethod(u"выбрать"), 0);
    EXPECT_EQ(result->findMethod(u"IsEmpty"), 2);
    // Method 0 is Choose, 1 is Unload and 2 is IsEmpty. The pairs that do not answer lie just past
    // the last parameter of their method: Choose has three, Unload one and IsEmpty none.
    struct Case {
        int32_t method;
        int32_t param;
        bool answers;
        int linear;  // 1: Linear; 0: Undefined
    };
    const Case cases[] = {{0, 0, true, 1},  {0, 1, true, 0},  {0, 2, true, 0}, {1, 0, true, 1},
                          {1, 1, false, 0}, {2, 0, false, 0}, {0, 3, false, 0}};
    for (const Case& c : cases) {
        // Starts with a text that is no default of any parameter. If the call answered true
        // without writing the value, the check for Undefined would fail instead of passing by
        // chance.
        core::GenericValue value(core::Value(u"untouched"));
        EXPECT_EQ(result->getParamDefValue(c.method, c.param, &value), c.answers) << c.method << " " << c.param;
        // When the call answers false there is no default, and what is left in value has no
        // meaning, so it is not looked at.
        if (!c.answers) continue;
        if (c.linear)
            EXPECT_EQ(core::enum_ordinal(value, query_result_iteration_enumeration.valueTypeId),
                      std::optional<int32_t>(iteration_linear));
        else EXPECT_TRUE(value.isUndefined());
    }
    // The value pointer may be null. The call then tells whether the parameter has a default
    // without handing it over.
    EXPECT_TRUE(result->getParamDefValue(0, 0, nullptr));
    EXPECT_EQ(result->getNParams(0), 3);
    EXPECT_EQ(result->getNParams(1), 1);
    EXPECT_EQ(result->getNParams(2), 0);
}

TEST_F(ResultTypesTest, SelectionDefinitionReturnsFromEveryMethod) {
    auto selection = definition(CLSID_QueryResultSelectionType);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->getNProps(), 0);
    EXPECT_EQ(selection->getNMethods(), 10);
    for (int32_t method = 0; method < 10; ++method) EXPECT_TRUE(selection->hasRetVal(method)) << method;
    EXPECT_EQ(selection->findMethod(u"СЛЕДУЮЩИЙПОЗНАЧЕНИЮПОЛЯ"), 5);
    EXPECT_EQ(selection->findMethod(u"reset"), 8);
    EXPECT_EQ(selection->getNParams(6), 2);

    core::GenericValue value;
    ASSERT_TRUE(selection->getParamDefValue(6, 1, &value));
    EXPECT_EQ(value.getString(), std::optional<core::wstring>(u""));
    // The first parameter of FindNext has no default, so a script has to pass it. value still
    // holds the text from the call above, which is why the answer has to be checked before the
    // value is used.
    EXPECT_FALSE(selection->getParamDefValue(6, 0, &value));
    // Choose on a selection has the same defaults as Choose on a result: Linear for the iteration
    // and Undefined for the group values.
    ASSERT_TRUE(selection->getParamDefValue(1, 0, &value));
    EXPECT_EQ(core::enum_ordinal(value, query_result_iteration_enumeration.valueTypeId),
              std::optional<int32_t>(iteration_linear));
    ASSERT_TRUE(selection->getParamDefValue(1, 2, &value));
    EXPECT_TRUE(value.isUndefined());
    // Next has no parameters, so even index 0 is refused.
    EXPECT_FALSE(selection->getParamDefValue(0, 0, &value));
}

// The script vocabulary of the four result types as a script sees it, each compared whole: names
// in both languages, readable and writable properties, parameter counts, the parameters that may
// be left out with their values, and which methods return a value. Read from each type's
// definition and from a new value of the type (the columns collection defines itself).
TEST_F(ResultTypesTest, EveryDefinitionIsItsWholeTable) {
    // A table line gives the kind and number, both names, and then the details. "M6
    // FindNext/НайтиСледующий 2 ret 1=\"\"" is method 6 with two parameters and a return value,
    // whose parameter 1 defaults to an empty text. A property with r and nothing more is
    // read-only.
    const struct {
        core::GUID type;
        bool typeDefines;  // the type object's definition is the table too
        const char* table;
    } cases[] = {
        {CLSID_QueryResultColumnType, true,
         "P0 Name/Имя r\n"
         "P1 Width/Ширина r\n"
         "P2 ValueType/ТипЗначения r\n"},
        {CLSID_QueryResultColumnsType, false,
         "M0 Count/Количество 0 ret\n"
         "M1 IndexOf/Индекс 1 ret\n"
         "M2 Find/Найти 1 ret\n"
         "M3 Get/Получить 1 ret\n"},
        {CLSID_QueryResultType, true,
         "P0 Columns/Колонки r\n"
         "M0 Choose/Выбрать 3 ret 0=<Linear>,1=Undefined,2=Undefined\n"
         "M1 Unload/Выгрузить 1 ret 0=<Linear>\n"
         "M2 IsEmpty/Пустой 0 ret\n"},
        {CLSID_QueryResultSelectionType, true,
         "M0 Next/Следующий 0 ret\n"
         "M1 Choose/Выбрать 3 ret 0=<Linear>,1=Undefined,2=Undefined\n"
         "M2 Group/Группировка 0 ret\n"
         "M3 RecordType/ТипЗаписи 0 ret\n"
         "M4 Level/Уровень 0 ret\n"
         "M5 NextByFieldValue/СледующийПоЗначениюПоля 1 ret\n"
         "M6 FindNext/НайтиСледующий 2 ret 1=\"\"\n"
         "M7 Count/Количество 0 ret\n"
         "M8 Reset/Сбросить 0 ret\n"
         "M9 Get/Получить 1 ret\n"},
    };
    for (const auto& c : cases) {
        auto object = type(c.type);
        ASSERT_TRUE(object);
        SCOPED_TRACE(core::to_utf8(object->getTypeString(0)));
        // The definition is read first from a new, empty value. The table must not depend on data,
        // as a script may ask for names and parameters before there is a result.
        auto value = object->createIValue();
        ASSERT_TRUE(value);
        auto context = value.query<core::IContext>();
        ASSERT_TRUE(context);
        EXPECT_EQ(korvane_test::definition_text(*context), c.table);
        // The columns collection defines itself, so its type object is not asked. For the other
        // three types the second comparison makes sure that the type and its values give the same
        // table.
        if (!c.typeDefines) continue;
        auto def = object.query<core::IContextDefBase>();
        ASSERT_TRUE(def);
        EXPECT_EQ(korvane_test::definition_text(*def), c.table);
    }
}

// The two enumerations the results take and give, compared whole: each value's ordinal and its
// names in both languages, in the order a script sees them, and the ids of the three classes.
TEST_F(ResultTypesTest, TheIterationAndRecordTypeEnumerationsAreTheirWholeTables) {
    // ids holds both names of the enumeration and then three ids: that of the value type, of the
    // factory type and of the factory class. The test joins them in this order, so the text has to
    // keep it.
    const struct {
        const core::EnumerationDef* def;
        const char* ids;
        const char* table;
    } cases[] = {
        {&query_result_iteration_enumeration,
         "QueryResultIteration/ОбходРезультатаЗапроса {FE5DAD88-7ACE-4C95-A422-5BC557F0280F} "
         "{C125BEDF-B785-4267-951B-50D310DEF8ED} {09A28343-E7CB-4178-92E1-5EF6B8E212DC}",
         "0 Linear/Прямой\n"
         "1 ByGroups/ПоГруппировкам\n"
         "2 ByGroupsWithHierarchy/ПоГруппировкамСИерархией\n"},
        {&select_record_type_enumeration,
         "SelectRecordType/ТипЗаписиЗапроса {955C1F8C-6B8A-4E5A-9D46-99AF8E3964E7} "
         "{83C2CA64-EE26-476B-A169-F15293388E90} {6970F211-D10A-46CD-B495-63C602AB0983}",
         "0 DetailRecord/ДетальнаяЗапись\n"
         "1 GroupTotal/ИтогПоГруппировке\n"
         "2 TotalByHierarchy/ИтогПоИерархии\n"
         "3 Overall/ОбщийИтог\n"},
    };
    for (const auto& c : cases) {
        const core::EnumerationDef& def = *c.def;
        EXPECT_EQ(core::to_utf8(def.names.english) + "/" + core::to_utf8(def.names.russian) + " " +
                      core::to_utf8(core::to_string(def.valueTypeId)) + " " +
                      core::to_utf8(core::to_string(def.factoryTypeId)) + " " +
                      core::to_utf8(core::to_string(def.factoryClassId)),
                  c.ids);
        // The factory is made from the same class id that was just compared, so a definition with
        // the right ids but no registered class also fails here.
        auto factory = process_->createObject<core::IEnumValFactory>(def.factoryClassId);
        ASSERT_TRUE(factory);
        auto context = factory.query<core::IContext>();
        ASSERT_TRUE(context);
        std::vector<core::Value> values;
        factory->getValues(values);
        std::string table;
        for (size_t i = 0; i < values.size(); ++i) {
            const auto at = static_cast<int32_t>(i);
            // The ordinal is read from the value itself and not taken from its position. A value
            // that does not belong to this enumeration has none and shows as "?" in the table.
            const std::optional<int32_t> ordinal = core::enum_ordinal(values[i], def.valueTypeId);
            // The name is asked of the factory by position, while the ordinal comes from the
            // value. Together on one line they show whether the two orders agree. A missing name
            // is written as "(null)", since building a string from a null pointer is not allowed.
            auto name = [&](int32_t language) {
                const char16_t* text = context->getPropName(at, language);
                return text != nullptr ? core::to_utf8(text) : std::string("(null)");
            };
            table += (ordinal ? std::to_string(*ordinal) : std::string("?")) + " " + name(0) + "/" + name(1) + "\n";
        }
        EXPECT_EQ(table, c.table);
    }
}

TEST_F(ResultTypesTest, TypeObjectsMakeEmptyValues) {
    auto column = type(CLSID_QueryResultColumnType)->createIValue();
    ASSERT_TRUE(column);
    auto columnContext = column.query<core::IContext>();
    ASSERT_TRUE(columnContext);
    core::GenericValue value;
    // An empty column has no data to give, so reading its properties fails. The names belong to
    // the definition, which is why findProp below still finds the width.
    for (int32_t prop = 0; prop < 3; ++prop) EXPECT_FALSE(columnContext->getPropVal(prop, value));
    EXPECT_EQ(columnContext->findProp(u"ширина"), 1);

    auto columns = type(CLSID_QueryResultColumnsType)->createIValue();
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns.query<core::IIndexedValues>()->count(), 0);

    auto result = type(CLSID_QueryResultType)->createIValue();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result->getIType()->getTypeID(), CLSID_QueryResultType);
    auto resultContext = result.query<core::IContext>();
    ASSERT_TRUE(resultContext);
    EXPECT_EQ(resultContext->findMethod(u"Пустой"), 2);
    // Both interfaces have to be there even on a result without data, since a caller may ask for
    // them before it knows whether the result is filled.
    EXPECT_TRUE(result.query<IQueryResultData>());
    EXPECT_TRUE(result.query<IQueryResultSource>());

    auto selection = type(CLSID_QueryResultSelectionType)->createIValue();
    ASSERT_TRUE(selection);
    // The script value and the C++ cursor are one object with two interfaces. An empty one behaves
    // as a finished walk: next answers false and the count is 0.
    auto cursor = selection.query<IResultSelection>();
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->next());
    EXPECT_EQ(cursor->recordCount(), 0);
}

TEST_F(ResultTypesTest, ObjectsAreMadeByClassIdPlainOrAggregated) {
    // These are the ids of the value classes, not of their types, so the objects are made directly
    // and no type object takes part.
    for (const core::GUID& id :
         {CLSID_QueryResultColumn, CLSID_QueryResultColumns, CLSID_QueryResultData, CLSID_QueryResultSelection}) {
        auto plain = process_->createObject<core::IValue>(id);
        EXPECT_TRUE(plain);
        auto context = plain.query<core::IContext>();
        ASSERT_TRUE(context);
        // The result and the column answer their type's definition; the others define themselves.
        if (id == CLSID_QueryResultData) {
            EXPECT_EQ(context->findMethod(u"Выбрать"), 0);
        }
        if (id == CLSID_QueryResultColumn) {
            EXPECT_EQ(context->findProp(u"Name"), 0);
        }
        // The aggregated form answers IUnknown only to its outer object.
        core::InterfacePtr<core::IUnknown> inner;
        // A second plain object of the same class serves as the outer one. Its class does not
        // matter here; aggregation just needs some object to belong to.
        auto outer = process_->createObject<core::IValue>(id);
        // COM allows an aggregated object to be created only when IUnknown is asked for, because
        // the outer object needs the inner one's own IUnknown to control its lifetime. A result of
        // 0 or more means success.
        EXPECT_GE(process_->createObject(id, outer.get(), core::IUnknown::iid, inner.putVoid()), 0);
        EXPECT_TRUE(inner);
    }
}

}  // namespace
}  // namespace korvane::query
