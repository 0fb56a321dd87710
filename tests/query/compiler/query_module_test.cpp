// The query classes as the started module registers them: the script type Query, the translator
// and the compile error's exception object by class id, the query context with the table-source
// providers, and the compile error's texts through the host's message table.
#include <gtest/gtest.h>

#include "fakes/fake_metadata.h"
#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "interfaces/query.h"
#include "platform/core/exception_object.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "query/compiler/select_exception.h"
#include "support/started_module.h"

namespace korvane {
namespace {

using korvane::testing::TestTableSources;

// Every test creates its objects from the started process by class id and checks them only through
// their interfaces. What the fake table sources answer, and which configurations they were asked
// about, goes through the shared TestTableSources state, so a test fills that state before the
// call that reads it. The process language and the message table are shared as well. A test may
// switch the language freely, because the tear-down returns it to 0, and the marked message table
// is registered again last.
class QueryModuleTest : public test_support::StartedModuleTest {
protected:
    QueryModuleTest() : StartedModuleTest(false) {}
    void SetUp() override {
        // The base set-up has to run first, since the provider below is registered in process_.
        StartedModuleTest::SetUp();
        // The state is reached through a static accessor and outlives a single test. Clearing it
        // before and after each test keeps the substitutions and recorded calls of one test out of
        // the next.
        TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
    }
    void TearDown() override {
        TestTableSources::state().clear();
        // The language belongs to the process, so it is reset while process_ is still there,
        // before the base tear-down.
        process_->setCurrentLanguage(0);
        // The marked table is registered after this call, so it is the last one set whatever the
        // base tear-down does.
        StartedModuleTest::TearDown();
        // The other tests of this program read the marked texts.
        core::register_message_table(&korvane::testing::marked_message);
    }
};

TEST_F(QueryModuleTest, TheScriptTypeMakesQueries) {
    auto type = process_->createObject<core::IType>(CLSID_QueryType);
    ASSERT_TRUE(type);
    EXPECT_EQ(core::wstring(type->getTypeString(0)), u"Query");
    EXPECT_EQ(core::wstring(type->getTypeString(1)), u"Запрос");
    // hasCtor takes a number of arguments: a query can be made from nothing or from one value, its
    // text.
    EXPECT_TRUE(type->hasCtor(0));
    EXPECT_TRUE(type->hasCtor(1));
    EXPECT_FALSE(type->hasCtor(2));
    core::wstring description;
    EXPECT_TRUE(type->getString(description));
    // The description is compared with the message itself and not with a literal, so the check
    // holds in whichever language the process is using.
    EXPECT_EQ(description, core::load_message(5102));
    // The type object also answers for the member table, so names and signatures can be read
    // without making a query.
    auto definition = type.query<core::IContextDefBase>();
    ASSERT_TRUE(definition);
    // The first argument is the method index and the second the language, 0 for English and 1 for
    // Russian: (1, 1) is the Russian name of SetParameter.
    EXPECT_EQ(core::wstring(definition->getMethodName(1, 1)), u"УстановитьПараметр");
    EXPECT_EQ(definition->getNParams(0), 0);
    EXPECT_EQ(definition->getNParams(1), 2);
    EXPECT_TRUE(definition->hasRetVal(0));
    EXPECT_FALSE(definition->hasRetVal(1));
    // The declared name is capitalised and the one searched for is not, so the lookup ignores case
    // for Cyrillic letters too.
    EXPECT_EQ(definition->findMethod(u"выполнить"), 0);
    // An index just past the last method gives a null name and raises nothing.
    EXPECT_EQ(definition->getMethodName(2, 0), nullptr);

    const core::Value text(u"SELECT 1");
    // The constructor takes a pointer to the first argument and a count, so a single value is
    // passed by its address.
    auto value = type->ctor(&text, 1);
    ASSERT_TRUE(value);
    auto query = value.query<IQuery>();
    ASSERT_TRUE(query);
    core::wstring got;
    query->getText(got);
    EXPECT_EQ(got, u"SELECT 1");
    const core::Value number(1);
    // A number is not turned into the text "1" but refused. The kind of exception is left open
    // here.
    EXPECT_ANY_THROW(type->ctor(&number, 1));
    // createIValue is the way to an instance without arguments, and the result is a full query as
    // well.
    EXPECT_TRUE(type->createIValue().query<IQuery>());
}

// The script face of Query as a whole table, as the type and as an instance describe it: each
// property and method with both names, its parameter count, defaults and return value.
TEST_F(QueryModuleTest, TheScriptFaceAsAWholeTable) {
    struct MethodRow {
        const char16_t* english;
        const char16_t* russian;
        int32_t params;
        bool returns;
    };
    // The position of a row is the method index, the same number by which a caller invokes the
    // method, so the rows must stay in the order of the definition.
    const MethodRow methods[] = {{u"Execute", u"Выполнить", 0, true},
                                 {u"SetParameter", u"УстановитьПараметр", 2, false}};
    auto type = process_->createObject<core::IType>(CLSID_QueryType);
    ASSERT_TRUE(type);
    auto instance = type->createIValue().query<core::IContext>();
    ASSERT_TRUE(instance);
    // These are raw pointers that keep nothing alive: type and instance must stay in scope until
    // the loop ends. Running both through the same checks shows that the type and its instances
    // describe the same members.
    core::IContextDefBase* definitions[] = {type.query<core::IContextDefBase>().get(), instance->getContextDef()};
    for (core::IContextDefBase* definition : definitions) {
        ASSERT_TRUE(definition);
        // The counts are asserted, not just expected, because the fixed indexes used after them
        // make sense only if the counts are right.
        ASSERT_EQ(definition->getNProps(), 1);
        EXPECT_EQ(core::wstring(definition->getPropName(0, 0)), u"Text");
        EXPECT_EQ(core::wstring(definition->getPropName(0, 1)), u"Текст");
        EXPECT_EQ(definition->getPropName(1, 0), nullptr);
        EXPECT_TRUE(definition->isPropReadable(0));
        EXPECT_TRUE(definition->isPropWritable(0));
        // Either language finds the same index in any case, and an unknown name gives -1, which
        // cannot be mistaken for the valid index 0.
        EXPECT_EQ(definition->findProp(u"TEXT"), 0);
        EXPECT_EQ(definition->findProp(u"текст"), 0);
        EXPECT_EQ(definition->findProp(u"Texts"), -1);
        ASSERT_EQ(definition->getNMethods(), 2);
        for (int32_t m = 0; m < 2; ++m) {
            SCOPED_TRACE(m);
            EXPECT_EQ(core::wstring(definition->getMethodName(m, 0)), methods[m].english);
            EXPECT_EQ(core::wstring(definition->getMethodName(m, 1)), methods[m].russian);
            // Looking up the name just read must lead back to the same index, in both languages.
            EXPECT_EQ(definition->findMethod(methods[m].english), m);
            EXPECT_EQ(definition->findMethod(methods[m].russian), m);
            EXPECT_EQ(definition->getNParams(m), methods[m].params);
            EXPECT_EQ(definition->hasRetVal(m), methods[m].returns);
            for (int32_t p = 0; p < methods[m].params; ++p) {
                core::GenericValue value;
                // False means that the parameter has no default, so both arguments of SetParameter
                // must be passed. Execute has no parameters and never enters this loop.
                EXPECT_FALSE(definition->getParamDefValue(m, p, &value)) << p;
            }
        }
        EXPECT_EQ(definition->getMethodName(2, 0), nullptr);
        // Past the end the parameter count is 0, to go with the null name.
        EXPECT_EQ(definition->getNParams(2), 0);
    }
}

TEST_F(QueryModuleTest, TranslatorAndErrorObjectByClassId) {
    auto query = process_->createObject<IQuery>(CLSID_QueryTranslator);
    ASSERT_TRUE(query);
    // One object stands behind all these interfaces, so a translator can be used as a query, as a
    // source for another query and as a script context.
    EXPECT_TRUE(query.query<IQuerySource>());
    EXPECT_TRUE(query.query<ITableSource>());
    EXPECT_TRUE(query.query<core::IContext>());

    // The kind id of the exception also serves as the class id of its exception object, so an
    // error object can be made knowing only the kind.
    auto error = process_->createObject<core::IExceptionObject>(SelectException::kind_id);
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->exception());
    EXPECT_EQ(error->exception()->kind(), SelectException::kind_id);
    // The kind is only an identifier. The cast proves that the held exception really is of the
    // class that carries the code and the text.
    const auto* select = dynamic_cast<const SelectException*>(error->exception());
    ASSERT_TRUE(select);
    EXPECT_EQ(select->code(), 0);
    // The text stored in a new exception is empty although code 0 has a message of its own: the
    // stored text is not looked up from the code.
    EXPECT_TRUE(select->text().empty());
}

TEST_F(QueryModuleTest, MessagesComeInTheProcessLanguage) {
    process_->setCurrentLanguage(1);
    // The left side takes its language from the process and the right side is given language 1
    // explicitly, so they agree only if the switch above took effect. Code 56 maps to message 601.
    EXPECT_EQ(select_error_text(56, {}), core::load_message_in(601, 1));
    // Without this check two missing messages, both empty, would pass as equal.
    EXPECT_FALSE(select_error_text(56, {}).empty());
    process_->setCurrentLanguage(0);
    // A detail is added after a space and in quotation marks: code 1 with the detail } gives
    // message 4969 followed by "}", that is, Query text error "}".
    EXPECT_EQ(select_error_text(1, u"}"), core::load_message_in(4969, 0) + u" \"}\"");
}

// The text of every compile error in both languages, as the host's table gives it: each says
// what the compiler raises the code for.
TEST_F(QueryModuleTest, EveryCompileErrorTextInBothLanguages) {
    // The index of a row is the error code, so a row inserted in the middle would shift every code
    // after it. The trailing remarks give the code and the message number but are not compared.
    // Equal texts do not mean one message: codes 0 and 1 share 4969, while codes 21 and 40 read
    // the same from 5001 and 501.
    const core::TermPair texts[] = {
        {u"Query text error", u"Ошибка в тексте запроса"},                                                   // 0: 4969
        {u"Query text error", u"Ошибка в тексте запроса"},                                                   // 1: 4969
        {u"Syntax error", u"Синтаксическая ошибка"},                                                         // 2: 4970
        {u"A number or string of the right kind expected", u"Ожидается число или строка нужного вида"},      // 3: 4971
        {u"Alias expected after AS", u"После КАК ожидается псевдоним"},                                      // 4: 4972
        {u"Ordering is not allowed in a nested query", u"Упорядочивание во вложенном запросе недопустимо"},  // 5: 4973
        {u"The field is not in the grouping", u"Поле не входит в группировку"},                              // 6: 4974
        {u"Invalid operand", u"Неверный операнд"},                                                           // 7: 4975
        {u"Query error", u"Ошибка запроса"},                                                                 // 8: 4976
        {u"Unknown table", u"Неизвестная таблица"},                                                          // 9: 4977
        {u"A nested query needs an alias", u"Вложенному запросу требуется псевдоним"},                       // 10: 4978
        {u"Duplicate alias", u"Повторяющийся псевдоним"},                                                    // 11: 4979
        {u"A source expected after FROM", u"После ИЗ ожидается источник"},                                   // 12: 4980
        {u"Invalid join", u"Неверное соединение"},                                                           // 13: 4981
        {u"Query error", u"Ошибка запроса"},                                                                 // 14: 4982
        {u"Field not found", u"Поле не найдено"},                                                            // 15: 4983
        {u"Two nested tables in one query", u"Две вложенные таблицы в одном запросе"},                       // 16: 4984
        {u"Aggregates of nested and plain fields are mixed",
         u"Смешаны агрегаты вложенных и обычных полей"},                                                 // 17: 4985
        {u"Cannot cast to a nested table", u"Невозможно привести к вложенной таблице"},                  // 18: 4986
        {u"Incompatible operand type", u"Несовместимый тип операнда"},                                   // 19: 4987
        {u"The table is not hierarchical", u"Таблица не является иерархической"},                        // 20: 4991
        {u"Invalid totals aggregate", u"Неверная агрегатная функция итогов"},                            // 21: 5001
        {u"The totals field is not in the select list", u"Поле итогов отсутствует в списке выборки"},    // 22: 5002
        {u"Totals by this field are not allowed", u"Итоги по этому полю недопустимы"},                   // 23: 5009
        {u"Invalid totals", u"Неверные итоги"},                                                          // 24: 5010
        {u"A plain table takes no parameters", u"Обычная таблица не имеет параметров"},                  // 25: 5012
        {u"Too many parameters of the virtual table", u"Слишком много параметров виртуальной таблицы"},  // 26: 5013
        {u"Invalid union position", u"Неверная позиция объединения"},                                    // 27: 5022
        {u"Invalid union", u"Неверное объединение"},                                                     // 28: 5023
        {u"Ordering is given twice", u"Упорядочивание указано дважды"},                                  // 29: 5024
        {u"A string is not closed", u"Не закрыта строка"},                                               // 30: 5029
        {u"The condition is not allowed here", u"Условие здесь недопустимо"},                            // 31: 5030
        {u"This table cannot be used here", u"Эту таблицу здесь использовать нельзя"},                   // 32: 5031
        {u"Invalid comparison types", u"Неверные типы сравнения"},                                       // 33: 5032
        {u"The parts of the union have different numbers of fields",
         u"Части объединения имеют разное количество полей"},                                               // 34: 5033
        {u"Totals are not allowed in a nested query", u"Итоги во вложенном запросе недопустимы"},           // 35: 5038
        {u"A nested query must have exactly one field", u"Вложенный запрос должен иметь ровно одно поле"},  // 36: 5039
        {u"Parameter is not set", u"Не установлено значение параметра"},                                    // 37: 5040
        {u"Invalid ordering position", u"Неверная позиция упорядочивания"},                                 // 38: 5042
        {u"The select list is empty", u"Список выборки пуст"},                                              // 39: 5043
        {u"Invalid totals aggregate", u"Неверная агрегатная функция итогов"},                               // 40: 501
        {u"Not enough rights to read the table", u"Недостаточно прав на чтение таблицы"},                   // 41: 503
        {u"Not enough rights to read the nested table or field",
         u"Недостаточно прав на чтение вложенной таблицы или поля"},                                        // 42: 504
        {u"Grouping by this expression is not allowed", u"Группировка по этому выражению недопустима"},     // 43: 505
        {u"Ordering by this expression is not allowed", u"Упорядочивание по этому выражению недопустимо"},  // 44: 506
        {u"Ambiguous field name", u"Неоднозначное имя поля"},                                               // 45: 507
        {u"Query error", u"Ошибка запроса"},                                                                // 46: 5060
        {u"An empty grouping name must be the last", u"Пустое имя группировки должно быть последним"},      // 47: 480
        {u"Unknown grouping", u"Неизвестная группировка"},                                                  // 48: 479
        {u"Values of the grouping are not given", u"Не заданы значения группировки"},                       // 49: 478
        {u"The lists have different lengths", u"Списки имеют разную длину"},                                // 50: 476
        {u"Grouping by a set of columns is not allowed", u"Группировка по набору колонок недопустима"},     // 51: 477
        {u"Invalid FOR UPDATE OF", u"Неверное предложение ДЛЯ ИЗМЕНЕНИЯ"},                                  // 52: 481
        {u"TOTALS cannot be used with ordering by hierarchy",
         u"ИТОГИ недопустимы вместе с упорядочиванием по иерархии"},                                       // 53: 482
        {u"The columns of the union parts do not match", u"Колонки частей объединения не совпадают"},      // 54: 409
        {u"The column sets of the union parts differ", u"Наборы колонок частей объединения различаются"},  // 55: 410
        {u"Aggregate functions cannot be nested", u"Агрегатные функции не могут быть вложенными"},         // 56: 601
        {u"A brace is not closed", u"Не закрыта фигурная скобка"},                                         // 57: 602
        {u"Numeric error", u"Ошибка числа"},                                                               // 58: 5118
        {u"Invalid alias", u"Неверный псевдоним"},                                                         // 59: 5120
        {u"A column of an IN subquery must have one type", u"Колонка подзапроса в В должна иметь один тип"},  // 60: 561
        {u"The select item is not an aggregate or grouped field",
         u"Поле выборки не является агрегатом или полем группировки"},  // 61: 565
        {u"DISTINCT, UNION or IN cannot compare rows by a set of columns",
         u"РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по набору колонок"},  // 62: 566
        {u"DISTINCT, UNION or IN cannot compare rows by the values of this field",
         u"РАЗЛИЧНЫЕ, ОБЪЕДИНИТЬ или В не могут сравнивать строки по значениям этого поля"},  // 63: 567
        {u"A nested table cannot be reached through alternatives",
         u"Вложенная таблица недоступна через альтернативы"},  // 64: 568
    };
    // The bound comes from the array, so a row added at the end is checked without touching the
    // loop. With 65 rows the codes run from 0 to 64.
    for (SelectErrorCode code = 0; code < static_cast<SelectErrorCode>(std::size(texts)); ++code) {
        SCOPED_TRACE(code);
        for (int language : {0, 1}) {
            // The language changes between two lookups of the same code, so a text remembered from
            // the first lookup would fail the second.
            process_->setCurrentLanguage(language);
            EXPECT_EQ(select_error_text(code, {}), language == 0 ? texts[code].english : texts[code].russian);
        }
    }
    process_->setCurrentLanguage(0);
    // A code without a message gives an empty string and no exception.
    EXPECT_EQ(select_error_text(66, {}), u"");
}

// A configuration whose parent can be set from outside, which lets a test build a chain of any
// shape, even one that leads back to itself. A null parent ends the chain.
class ChildConfiguration final : public korvane::testing::FakeMDRoot {
public:
    // The pointer is borrowed: it is valid only while parent holds the object.
    IConfiguration* nextRoot() override { return parent.get(); }
    core::InterfacePtr<IConfiguration> parent;
};

// Digits counts all the digits, including those after the point, as the merged result (12, 4) in
// the cases below shows.
core::TypeDomainPattern number_type(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern type(core::type_id_number);
    type.setNumericQualifiers(core::NumericQualifiers(digits, scale, false));
    return type;
}

// Length 0 also sets the second qualifier. The cases below treat it as wider than any fixed
// length: 10 together with 0 gives 0.
core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, length == 0));
    return type;
}

TEST_F(QueryModuleTest, ContextGathersSubstitutionsUpTheConfigurations) {
    const core::GUID wide = core::make_guid("{00000000-0000-0000-0000-0000000000B1}");
    const core::GUID open = core::make_guid("{00000000-0000-0000-0000-0000000000B2}");
    const core::GUID amount = core::make_guid("{00000000-0000-0000-0000-0000000000B3}");
    // Each id stands for a type that is to take its place in a pattern. The state is filled before
    // the context is set up with a configuration, because the providers are asked during setUp and
    // not at the first substitution.
    TestTableSources::state().substitutions = {
        {wide, string_type(25)}, {open, string_type(0)}, {amount, number_type(5, 4)}};
    auto context = process_->createObject<IQueryContext>(CLSID_QueryContext);
    ASSERT_TRUE(context);
    // The context has two faces: this one is used to set it up, the other to ask it for
    // substitutions.
    auto setup = context.query<IQueryContextSetup>();
    ASSERT_TRUE(setup);

    // With no configuration there is nobody to ask: no provider call is recorded and the id passes
    // through the substitution unchanged.
    setup->setUp(nullptr, nullptr);
    EXPECT_TRUE(TestTableSources::state().askedConfigurations.empty());
    core::TypeDomainPattern out;
    context->substituteTypes(core::TypeDomainPattern(wide), out);
    EXPECT_TRUE(out.isSingle(wide)) << "no substitutions without a configuration";

    core::InterfacePtr<ChildConfiguration> child(new ChildConfiguration());
    core::InterfacePtr<korvane::testing::FakeMDRoot> root(new korvane::testing::FakeMDRoot());
    child->parent = core::InterfacePtr<IConfiguration>(root.get());
    setup->setUp(nullptr, child.get());
    // This is a reference to the live record, so clearing the state further down empties it as
    // well.
    const auto& asked = TestTableSources::state().askedConfigurations;
    ASSERT_EQ(asked.size(), 2u);
    // The child is asked before its parent. The cast goes through IConfiguration because an object
    // with several interfaces may have more than one IUnknown address, and the recorded one must
    // be compared with its like.
    EXPECT_EQ(asked[0], static_cast<core::IUnknown*>(static_cast<IConfiguration*>(child.get())));
    EXPECT_EQ(asked[1], static_cast<core::IUnknown*>(static_cast<IConfiguration*>(root.get())));

    struct Case {
        core::TypeDomainPattern pattern;
        const core::GUID* substituted;
        core::TypeDomainPattern expected;
    };
    // A substituted type is merged with what the pattern already holds, and the result must have
    // room for both. For strings the longer length wins, 10 and 25 giving 25. For numbers the
    // digits before the point and after it are widened separately: (10, 2) has 8 before and 2
    // after, (5, 4) has 1 and 4, so the result needs 8 and 4, which is (12, 4). An empty pattern
    // simply takes the qualifiers of the substitute.
    const Case cases[] = {
        {string_type(10), &wide, string_type(25)},
        {string_type(10), &open, string_type(0)},
        {number_type(10, 2), &amount, number_type(12, 4)},
        {core::TypeDomainPattern(), &amount, number_type(5, 4)},
    };
    for (const Case& c : cases) {
        // The case is const and the id has to be added to the pattern, so the loop works on a
        // copy.
        core::TypeDomainPattern pattern = c.pattern;
        pattern.add(*c.substituted);
        context->substituteTypes(pattern, out);
        // The id itself must be gone, not merely joined by its substitute. As out is reused from
        // case to case, the last one also shows that the call replaces the old content: a leftover
        // (12, 4) would not equal (5, 4).
        EXPECT_FALSE(out.contains(*c.substituted));
        EXPECT_EQ(out.stringQualifiers().length, c.expected.stringQualifiers().length);
        EXPECT_EQ(out.numericQualifiers(), c.expected.numericQualifiers());
    }
    // A parent chain that comes back to itself ends.
    child->parent = core::InterfacePtr<IConfiguration>(child.get());
    // Only the record of the calls is emptied. The substitutions stay as they were.
    TestTableSources::state().askedConfigurations.clear();
    setup->setUp(nullptr, child.get());
    // The child names itself as its parent, yet it is asked just once and setUp returns.
    EXPECT_EQ(TestTableSources::state().askedConfigurations.size(), 1u);
    // While it is its own parent the child holds a reference to itself and would never be
    // released, so the loop is broken by hand.
    child->parent = nullptr;
}

}  // namespace
}  // namespace korvane
