// The script vocabulary of every list-settings class, compared whole: property and method names in
// both languages, writability, parameter counts, the parameters that may be left out with their
// values, and which methods return a value. Read through a new value of each class, as a script
// sees it.
#include <gtest/gtest.h>

#include "interfaces/list_settings.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/itype.h"
#include "support/definition_text.h"

namespace {

using namespace core;
using namespace korvane;
using korvane_test::definition_text;

using ListSettingsVocabularyTest = korvane_test::ModuleProcessTest;

// Holds the expected script definition of each class as text and compares it with what the running
// objects report. For each row the test creates the type object, has it make a value, and turns
// that value's definition into the same text form. Where the type object has a definition of its
// own, that must give the same text. The order of lines matters as much as their content, because
// members are also called by index.
const struct {
    // Class id of the type object, not of the value; the value is made from it by createIValue.
    GUID type;
    // One line per member: P or M with its index, then the English and Russian names. A property
    // ends in rw or r. A method gives its parameter count, then ret or a dash, then the optional
    // parameters by index with their values: "2 ret 1=false" takes two, returns a value, and the
    // second defaults to false.
    const char* table;
} kVocabulary[] = {
    {CLSID_FilterItemType,
     "P0 Use/Использование rw\n"
     "P1 Value/Значение rw\n"
     "P2 ComparisonType/ВидСравнения rw\n"
     "P3 ValueFrom/ЗначениеС rw\n"
     "P4 ValueTo/ЗначениеПо rw\n"
     "P5 Name/Имя r\n"
     "P6 Presentation/Представление rw\n"
     "P7 ValueType/ТипЗначения r\n"
     "M0 Set/Установить 2 - 0=Undefined,1=Undefined\n"},
    {CLSID_FilterType,
     "M0 Reset/Сбросить 0 -\n"
     "M1 Count/Количество 0 ret\n"
     "M2 IndexOf/Индекс 1 ret\n"
     "M3 Find/Найти 1 ret\n"
     "M4 Add/Добавить 3 ret 1=Undefined,2=Undefined\n"
     "M5 Delete/Удалить 1 -\n"
     "M6 Move/Сдвинуть 2 -\n"
     "M7 SetAvailableFields/УстановитьДоступныеПоля 1 -\n"
     "M8 GetAvailableFields/ПолучитьДоступныеПоля 0 ret\n"
     "M9 Get/Получить 1 ret\n"},
    {CLSID_FilterSettingsType,
     "M0 Add/Добавить 2 ret\n"
     "M1 Delete/Удалить 1 -\n"
     "M2 Clear/Очистить 0 -\n"
     "M3 Count/Количество 0 ret\n"
     "M4 IndexOf/Индекс 1 ret\n"
     "M5 Find/Найти 1 ret\n"
     "M6 Get/Получить 1 ret\n"},
    {CLSID_OrderSettingType,
     "M0 Add/Добавить 2 ret\n"
     "M1 Delete/Удалить 1 -\n"
     "M2 Clear/Очистить 0 -\n"
     "M3 Count/Количество 0 ret\n"
     "M4 IndexOf/Индекс 1 ret\n"
     "M5 Find/Найти 1 ret\n"},
    {CLSID_OrderType,
     "M0 Clear/Очистить 0 -\n"
     "M1 Set/Установить 1 - 0=Undefined\n"
     "M2 Count/Количество 0 ret\n"
     "M3 IndexOf/Индекс 1 ret\n"
     "M4 Get/Получить 1 ret\n"
     "M5 Add/Добавить 4 - 1=Undefined,2=Undefined,3=Undefined\n"
     "M6 Delete/Удалить 1 -\n"
     "M7 Move/Сдвинуть 2 -\n"
     "M8 SetAvailableFields/УстановитьДоступныеПоля 1 -\n"
     "M9 GetAvailableFields/ПолучитьДоступныеПоля 0 ret\n"},
    {CLSID_OrderingItemType,
     "P0 Data/Данные r\n"
     "P1 Presentation/Представление rw\n"
     "P2 Direction/Направление rw\n"},
    {CLSID_FilterItemControlType,
     "P0 Name/Имя r\n"
     "P1 Enabled/Доступность rw\n"},
    {CLSID_OrderingItemControlType,
     "P0 Name/Имя r\n"
     "P1 Enabled/Доступность rw\n"},
    {CLSID_ListColumnsType,
     "M0 Add/Добавить 2 ret 1=false\n"
     "M1 Delete/Удалить 1 -\n"
     "M2 Clear/Очистить 0 -\n"
     "M3 Get/Получить 1 ret\n"
     "M4 Set/Установить 1 -\n"
     "M5 Count/Количество 0 ret\n"
     "M6 Find/Найти 1 ret\n"},
    {CLSID_ListColumnType,
     "P0 Name/Имя r\n"
     "P1 AutoDelete/АвтоУдаление rw\n"},
    {CLSID_CustomFieldType,
     "P0 Name/Имя r\n"
     "P1 Presentation/Представление rw\n"
     "P2 ValueList/СписокЗначений r\n"
     "P3 ValueType/ТипЗначения rw\n"
     "P4 Dimension/Измерение rw\n"
     "P5 Field/Поле rw\n"
     "P6 Filter/Отбор rw\n"
     "P7 Order/Порядок rw\n"},
    {CLSID_CustomFieldsType,
     "M0 Add/Добавить 4 ret 2=Undefined,3=Undefined\n"
     "M1 Delete/Удалить 1 -\n"
     "M2 Clear/Очистить 0 -\n"
     "M3 Count/Количество 0 ret\n"
     "M4 IndexOf/Индекс 1 ret\n"
     "M5 Find/Найти 1 ret\n"
     "M6 Move/Сдвинуть 2 -\n"
     "M7 Insert/Вставить 5 ret 2=Undefined,3=Undefined\n"
     "M8 Get/Получить 1 ret\n"},
};

// A class that cannot be created stops the test at once, while a differing table is reported and
// the loop goes on to the next class.
TEST_F(ListSettingsVocabularyTest, EveryClassAnswersItsWholeTable) {
    for (const auto& c : kVocabulary) {
        InterfacePtr<IType> type = process_->createObject<IType>(c.type);
        ASSERT_TRUE(type);
        // Puts the English type name into the failure message, since the class id alone would not
        // tell which table differs.
        SCOPED_TRACE(to_utf8(type->getTypeString(0)));
        InterfacePtr<IValue> value = type->createIValue();
        ASSERT_TRUE(value);
        InterfacePtr<IContext> context = value.query<IContext>();
        ASSERT_TRUE(context);
        // Compared as one string, so an extra, missing, renamed or reordered member fails as
        // surely as a changed default.
        EXPECT_EQ(definition_text(*context), c.table);
        // The type object answers the same table where it has a definition.
        if (InterfacePtr<IContextDefBase> def = type.query<IContextDefBase>()) {
            // Reached only when the query returned an interface; a type object without a
            // definition is passed over and does not fail.
            EXPECT_EQ(definition_text(*def), c.table);
        }
    }
}

}  // namespace
