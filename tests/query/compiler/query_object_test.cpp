// The Query script object on a real file infobase: creation through its type, the script methods
// and their errors as the script sees them, Execute's hold on the database component, and a query
// on an infobase that is closed or has no object manager open.
#include <gtest/gtest.h>

#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/data_base.h"
#include "interfaces/db_error_text.h"
#include "interfaces/query_result.h"
#include "interfaces/result_selection.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/compiler/select_exception.h"
#include "schema/database_exception.h"
#include "support/definition_text.h"

namespace korvane::query {
namespace {

using korvane::testing::TestTableSources;

// Queries run here against a real table, Goods, which is both created in the database and
// described to the compiler through the fake table sources. The tests act as a script would: they
// reach members by index through the context interface, turn a raised context error into its text
// and compare that with the expected message. After a run, failed or not, several of them check
// that no hold on the database is left. The pass observer lets a test count compiler steps or
// throw from one; it is shared by all queries and is removed in the tear-down.
class QueryObjectTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10))");
        // The length agrees with the STRING(10) of the column created above, so the description
        // and the stored column match.
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(10, false));
        // Queries name the table Catalog.Goods while the database calls it Goods. Only Name is
        // described, so the ID column exists in storage but not in this description.
        goods_ = korvane::testing::make_table_with_columns(
            u"Catalog.Goods", u"Goods", core::make_guid("{5B0E3C61-9F2A-4D17-8C3B-2E6A0F4D7B11}"),
            {korvane::testing::make_data_column(
                korvane::testing::column_setup(u"Name", u"Наименование", u"Name", text))},
            nullptr, nullptr, u"Справочник.Товары");
        TestTableSources::state().tables = {goods_};
    }
    void releaseTables() override { goods_ = nullptr; }
    void TearDown() override {
        // The observer is set on the class, and the lambdas of the tests capture their local
        // variables by reference. Left in place, it would be called by a later query after those
        // variables are gone.
        QueryTranslator::setPassObserver(nullptr);
        process_->setCurrentLanguage(0);
        FileInfoBaseQueryTest::TearDown();
    }

    // Calls a method of the script object with the given parameters.
    void call(core::IContext& context, int32_t method, std::vector<core::GenericValue> params = {}) {
        // The context takes pointers to its arguments. They are collected from the finished
        // vector, which must not grow afterwards or the pointers would dangle.
        std::vector<core::GenericValue*> pointers;
        for (core::GenericValue& param : params) pointers.push_back(&param);
        core::GenericValue result;
        context.call(method, &result, pointers);
    }
    // Method 0 is Execute. The helper drops the result, so a test that needs it calls the
    // translator directly.
    void execute(QueryTranslator& query) { call(static_cast<core::IContext&>(query), 0); }
    // The context error an action raises (its text), or "" when it raises none of that kind.
    static core::wstring contextError(const std::function<void()>& action) {
        try {
            action();
        } catch (const SelectException&) {
            // A compile error that arrives unconverted gives this marker, which equals no expected
            // message, so the comparison in the test fails visibly.
            return u"<SelectException>";
        } catch (const core::ContextException& error) {
            // The kind is checked as well as the class, so a derived exception with a kind of its
            // own does not pass for a plain context error.
            EXPECT_EQ(error.kind(), core::ContextException::kind_id);
            EXPECT_FALSE(error.inner());
            return error.text();
        }
        return {};
    }
    // The number of holds on the database component. It needs infobase_, so it cannot be used once
    // a test has let the infobase go.
    int32_t holds() { return infobase_->database()->scopeCount(); }

    core::InterfacePtr<ITableSource> goods_;
};

TEST_F(QueryObjectTest, MadeThroughItsTypeWithAText) {
    auto type = process_->createObject<core::IType>(CLSID_QueryType);
    ASSERT_TRUE(type);
    const core::Value text(u"SELECT Name FROM Catalog.Goods");
    auto value = type->ctor(&text, 1);
    ASSERT_TRUE(value);
    auto context = value.query<core::IContext>();
    ASSERT_TRUE(context);
    core::GenericValue got;
    // Index 0 is the Text property, so the constructor's argument is read back the way a script
    // would read it.
    ASSERT_TRUE(context->getPropVal(0, got));
    EXPECT_EQ(got.getString(), u"SELECT Name FROM Catalog.Goods");
}

// The script vocabulary of Query compared whole, from its type's definition and from a new query.
TEST_F(QueryObjectTest, TheDefinitionIsTheWholeTable) {
    // One line stands for each member: P or M with the index, both names, then the access of a
    // property, or the parameter count of a method and whether it returns a value.
    const std::string table =
        "P0 Text/Текст rw\n"
        "M0 Execute/Выполнить 0 ret\n"
        "M1 SetParameter/УстановитьПараметр 2 -\n";
    auto type = process_->createObject<core::IType>(CLSID_QueryType);
    ASSERT_TRUE(type);
    auto def = type.query<core::IContextDefBase>();
    ASSERT_TRUE(def);
    EXPECT_EQ(korvane_test::definition_text(*def), table);
    auto value = type->createIValue();
    ASSERT_TRUE(value);
    auto context = value.query<core::IContext>();
    ASSERT_TRUE(context);
    EXPECT_EQ(korvane_test::definition_text(*context), table);
    // The mixed-case Cyrillic spelling shows that case is ignored inside the word and not only at
    // its first letter.
    const struct {
        const char16_t* name;
        int32_t prop;
    } props[] = {{u"text", 0}, {u"TEXT", 0}, {u"тЕкСт", 0}, {u"Texts", -1}};
    for (const auto& p : props) EXPECT_EQ(context->findProp(p.name), p.prop) << core::to_utf8(p.name);
    for (int32_t count = 0; count < 4; ++count) EXPECT_EQ(type->hasCtor(count), count < 2) << count;
}

TEST_F(QueryObjectTest, SetParameterKeepsTheFirstSpellingOfAName) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    call(*context, 1, {core::Value(u"Period"), core::Value(1)});
    // The names match without regard to case, so this call replaces the value 1 by 2 in the
    // existing entry, and the key stays Period.
    call(*context, 1, {core::Value(u"PERIOD"), core::Value(2)});
    ASSERT_EQ(query->parameterValues().size(), 1u);
    EXPECT_EQ(query->parameterValues().begin()->first, u"Period");
    EXPECT_EQ(query->parameterValues().begin()->second.getNumeric(), core::Numeric(2));

    try {
        call(*context, 1, {core::Value(5), core::Value(1)});
        ADD_FAILURE() << "a number is no parameter name";
    } catch (const core::ParameterException& error) {
        EXPECT_EQ(error.reason(), core::ParameterException::Reason::TypeMismatch);
        // Parameters are counted from 0, so the error points at the name and not at the value.
        EXPECT_EQ(error.parameter(), 0);
    }
    // The refused call has left the stored parameters as they were.
    EXPECT_EQ(query->parameterValues().size(), 1u);
}

TEST_F(QueryObjectTest, TextOfANumberIsRefusedAndTheCompiledModelIsGone) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    ASSERT_TRUE(context->setPropVal(0, core::Value(u"SELECT Name FROM Catalog.Goods")));
    execute(*query);
    EXPECT_TRUE(query->compiled());
    try {
        context->setPropVal(0, core::Value(5));
        ADD_FAILURE() << "a number is no query text";
    } catch (const core::ParameterException& error) {
        EXPECT_EQ(error.reason(), core::ParameterException::Reason::PropertyTypeMismatch);
    }
    core::GenericValue text;
    context->getPropVal(0, text);
    EXPECT_EQ(text.getString(), u"SELECT Name FROM Catalog.Goods");
    // The refused assignment keeps the old text but still drops the compiled model, so the next
    // Execute has to compile again.
    EXPECT_FALSE(query->compiled());
}

TEST_F(QueryObjectTest, CompileErrorsReachTheScriptAsContextErrors) {
    auto query = newQuery();
    // Table T is not described either, but the complaint is about the stray word: the syntax is
    // checked before the tables are looked up.
    query->setText(u"SELECT a FROM T WHERE x = 1 garbage");
    EXPECT_EQ(contextError([&] { execute(*query); }), select_error_text(1, u"garbage"));
    // A failed compile must give back the hold on the database just as a finished run does.
    EXPECT_EQ(holds(), 0);
    EXPECT_FALSE(query->compiled());

    process_->setCurrentLanguage(1);
    query->setText(u"SELECT Name FROM Catalog.Goods GROUP Name");
    // The missing keyword is named in the process language, so the Russian word is expected
    // although the query is written in English.
    EXPECT_EQ(contextError([&] { execute(*query); }), select_error_text(2, u"ПО"));
    EXPECT_EQ(holds(), 0);
}

TEST_F(QueryObjectTest, DatabaseErrorsForTheScriptAuthorBecomeContextErrors) {
    auto query = newQuery();
    query->setText(u"SELECT Name FROM Catalog.Goods");
    // The observer captures this variable by reference, so each round below chooses the code of
    // the next failure by assigning to it.
    int32_t code = 0;
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator&) {
        // Throwing at the run step imitates a database failure after a successful compile, with no
        // need to damage the database.
        if (step == "run") throw DataBaseException(code, u"the detail");
        return true;
    });
    auto texts = core::current_service<IDBErrorText>();
    ASSERT_TRUE(texts);
    for (int32_t context : {0, 1, 2, 5, 6, 7}) {
        SCOPED_TRACE(context);
        code = context;
        // The text is set anew in each round so that the query goes through the passes again. A
        // query that is still compiled runs without them, and the observer would never see the run
        // step.
        query->setText(u"SELECT Name FROM Catalog.Goods");
        core::wstring expected;
        texts->errorText(expected, code, u"the detail");
        EXPECT_EQ(contextError([&] { execute(*query); }), expected);
        EXPECT_EQ(holds(), 0);
    }
    // These two codes are not turned into context errors: the database exception reaches the
    // caller with its code unchanged, and the hold is still released.
    for (int32_t passing : {3, 4}) {
        SCOPED_TRACE(passing);
        code = passing;
        query->setText(u"SELECT Name FROM Catalog.Goods");
        try {
            execute(*query);
            ADD_FAILURE() << "no error";
        } catch (const DataBaseException& error) {
            EXPECT_EQ(error.code(), passing);
        }
        EXPECT_EQ(holds(), 0);
    }
}

TEST_F(QueryObjectTest, ExecuteTwiceCompilesOnce) {
    auto query = newQuery();
    query->setText(u"SELECT Name FROM Catalog.Goods");
    int32_t compiles = 0;
    int32_t runs = 0;
    QueryTranslator::setPassObserver([&](std::string_view step, QueryTranslator&) {
        // This step serves as the mark of one compile, so counting it counts the compiles.
        if (step == "bindSources 0") ++compiles;
        if (step == "run") ++runs;
        return true;
    });
    execute(*query);
    execute(*query);
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(runs, 1) << "a compiled query runs without the pass driver";
    EXPECT_EQ(holds(), 0);

    // A model compiled while parameters were deferred is compiled again before it runs.
    query->setParametersDeferred(true);
    execute(*query);
    EXPECT_EQ(compiles, 2);
    // The run itself ends the deferral, so the caller need not reset the flag.
    EXPECT_FALSE(query->parametersDeferred());
}

TEST_F(QueryObjectTest, WithoutAnInfobaseExecuteIsAScriptError) {
    // The current infobase is taken away before the query is made, so the query has none from the
    // start.
    service_->setCurrentInfoBase(nullptr);
    auto query = newQuery();
    query->setText(u"SELECT Name FROM Catalog.Goods");
    EXPECT_EQ(contextError([&] { execute(*query); }), core::load_message(5135));
}

// A script may keep a Query after the infobase it was made on is closed and let go: the query keeps
// the infobase it names alive, and every call on it still answers: a run is refused, a compile
// finds no table.
TEST_F(QueryObjectTest, AQueryKeptAfterItsInfobaseGoesStillAnswers) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    ASSERT_TRUE(context->setPropVal(0, core::Value(u"SELECT Name FROM Catalog.Goods WHERE Name = &Name")));
    call(*context, 1, {core::Value(u"Name"), core::Value(u"a")});
    // The query is run once while everything is open, so the first refusal below concerns a query
    // that has already been compiled and executed.
    execute(*query);

    // The closing goes from the object manager to the database and then the configuration. After
    // the last line the fixture no longer holds the infobase.
    service_->setCurrentInfoBase(nullptr);
    infobase_->closeObjectManager();
    infobase_->closeDatabase();
    infobase_->closeConfiguration();
    infobase_ = nullptr;

    core::GenericValue text;
    ASSERT_TRUE(context->getPropVal(0, text));
    EXPECT_EQ(text.getString(), u"SELECT Name FROM Catalog.Goods WHERE Name = &Name");
    EXPECT_EQ(contextError([&] { execute(*query); }), core::load_message(5135));
    ASSERT_TRUE(context->setPropVal(0, core::Value(u"SELECT Name FROM Catalog.Goods")));
    call(*context, 1, {core::Value(u"Name"), core::Value(u"b")});
    // The new text has not been compiled yet, and the error is still the refusal to run and not an
    // unknown table: the state of the infobase is checked before compiling.
    EXPECT_EQ(contextError([&] { execute(*query); }), core::load_message(5135));
    // Compiling alone finds the tables of a closed infobase no more.
    QueryDescription description;
    core::wstring compileError;
    try {
        // Compiling directly raises the SelectException itself, without the conversion Execute
        // does for a script, so it is caught here and not through contextError.
        query->compile(description, nullptr);
    } catch (const SelectException& error) {
        compileError = error.text();
    }
    EXPECT_EQ(compileError, select_error_text(9, u"Catalog.Goods"));
}

// An infobase whose object manager is not open knows no table, but a query that names none runs on
// its database: the values of its result read without the object manager.
TEST_F(QueryObjectTest, WithoutTheObjectManagerAQueryOfNoTableRunsAndReads) {
    // Only the object manager is closed. The database stays open, which is what lets the second
    // query run.
    infobase_->closeObjectManager();
    auto query = newQuery();
    query->setText(u"SELECT Name FROM Catalog.Goods");
    // The table is unknown although the fake sources still list it.
    EXPECT_EQ(contextError([&] { execute(*query); }), select_error_text(9, u"Catalog.Goods"));
    // Without FROM there is no table to look up. The four literals cover a number, a string, a
    // boolean and NULL.
    query->setText(u"SELECT 1.5 AS Number, \"text\" AS Text, TRUE AS Flag, NULL AS Nothing");
    core::InterfacePtr<core::IUnknown> result;
    query->execute(result);
    auto data = result.query<IQueryResultData>();
    ASSERT_TRUE(data);
    core::InterfacePtr<IResultSelection> selection;
    data->chooseAll(selection, 0);
    ASSERT_TRUE(selection);
    // The selection starts before its first row, so it has to be advanced once before a value is
    // read.
    ASSERT_TRUE(selection->next());
    std::vector<core::wstring> values;
    for (int32_t column = 0; column < 4; ++column) {
        core::Value value;
        ASSERT_TRUE(selection->valueAt(column, value));
        // NULL is spelled out so that it cannot be confused with an empty text.
        values.push_back(value.isNull() ? u"NULL" : value.toText());
    }
    EXPECT_EQ(values, (std::vector<core::wstring>{u"1.5", u"text", u"true", u"NULL"}));
    // A query without a source gives exactly one row.
    EXPECT_FALSE(selection->next());
}

}  // namespace
}  // namespace korvane::query
