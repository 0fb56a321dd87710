// End to end on a real file infobase: a query with a parameter and a descending order, written in
// English and in Russian, is executed through the script dispatch of Query, and its result is read
// through the script dispatch of QueryResult (Columns, Choose) and of its selection (Next, Get); a
// query described first and executed afterwards reads the parameters it was given.
#include <gtest/gtest.h>

#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/query_description.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

class QueryRunEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD Name STRING(50), FIELD Price NUMERIC(15,2))");
        run(u"INSERT INTO Goods (Name, Price) VALUES ((\"Bolt\", 0.15), (\"Nut\", 12.30), (\"Plank\", 7.05), "
            u"(\"Screw\", 123456789012.99))");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(50, false));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Goods", u"Goods", {},
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
             make_data_column(column_setup(u"Price", u"Цена", u"Price", number))},
            nullptr, nullptr, u"Товары")};
    }
    void releaseTables() override {}

    // The rows ("name|price;...") and the column names ("a,b") of a query run with &<parameter> = 10.
    void runQuery(const core::wstring& text, const core::wstring& parameter, core::wstring& rows,
                  core::wstring& names) {
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        ASSERT_TRUE(context->setPropVal(query_text, core::Value(text)));
        call(*context, query_set_parameter, {core::Value(parameter), core::Value(core::Numeric(1))});
        auto result = context_of(call(*context, query_execute));
        EXPECT_EQ(infobase_->database()->scopeCount(), 0);
        ASSERT_TRUE(result);
        auto columns = context_of(property(*result, u"Columns"));
        ASSERT_TRUE(columns);
        const int32_t count = static_cast<int32_t>(core::Value(call(*columns, u"Count")).getNumeric()->toInt64());
        for (int32_t i = 0; i < count; ++i) {
            auto column = context_of(call(*columns, u"Get", {core::Value(i)}));
            if (i > 0) names += u",";
            names += *core::Value(property(*column, u"Name")).getString();
        }
        auto selection = context_of(call(*result, u"Choose"));
        ASSERT_TRUE(selection);
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            if (!rows.empty()) rows += u";";
            rows += *core::Value(call(*selection, u"Get", {core::Value(0)})).getString();
            rows += u"|";
            rows += core::Value(call(*selection, u"Get", {core::Value(1)})).getNumeric()->toString();
        }
    }
};

TEST_F(QueryRunEndToEndTest, EnglishAndRussianTextsGiveTheSameRows) {
    core::wstring englishRows, englishNames, russianRows, russianNames;
    runQuery(u"SELECT G.Name AS Name, G.Price AS Price FROM Goods AS G WHERE G.Price > &Min ORDER BY Price DESC",
             u"Min", englishRows, englishNames);
    runQuery(
        u"ВЫБРАТЬ Т.Наименование КАК Наименование, Т.Цена КАК Цена ИЗ Товары КАК Т ГДЕ Т.Цена > &Мин "
        u"УПОРЯДОЧИТЬ ПО Цена УБЫВ",
        u"Мин", russianRows, russianNames);
    // STRING(50) keeps its blanks; the prices are exact (12.30 prints canonically as 12.3).
    auto padded = [](core::wstring name) { return name + core::wstring(50 - name.size(), u' '); };
    EXPECT_EQ(englishRows,
              padded(u"Screw") + u"|123456789012.99;" + padded(u"Nut") + u"|12.3;" + padded(u"Plank") + u"|7.05");
    EXPECT_EQ(russianRows, englishRows);
    EXPECT_EQ(englishNames, u"Name,Price");
    EXPECT_EQ(russianNames, u"Наименование,Цена");
}

TEST_F(QueryRunEndToEndTest, AMissingParameterIsAScriptErrorAndTheHoldIsGone) {
    auto query = newQuery();
    auto context = query.query<core::IContext>();
    ASSERT_TRUE(context->setPropVal(
        query_text,
        core::Value(
            u"SELECT G.Name AS Name, G.Price AS Price FROM Goods AS G WHERE G.Price > &Min ORDER BY Price DESC")));
    try {
        call(*context, query_execute);
        ADD_FAILURE() << "no error";
    } catch (const core::ContextException& error) {
        EXPECT_EQ(error.text(), select_error_text(37, u"Min"));
    }
    EXPECT_EQ(infobase_->database()->scopeCount(), 0);
}

// A query described (compiled without parameters) and then executed through the script reads the
// parameter values it holds at the run, whether they were set before the description or after it;
// one that was never set is the script's error, not an empty value.
TEST_F(QueryRunEndToEndTest, ADescribedQueryRunsWithItsParameters) {
    const core::wstring text = u"SELECT G.Name AS Name FROM Goods AS G WHERE G.Price > &Min ORDER BY Name";
    const struct {
        const char* name;
        bool before, after;      // the parameter set before the description, after it
        const char16_t* answer;  // the names, or the script error's text
    } cases[] = {
        {"set after the description", false, true, u"Nut;Plank;Screw"},
        {"set before the description", true, false, u"Nut;Plank;Screw"},
        {"set before and after", true, true, u"Nut;Plank;Screw"},
        {"never set", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        ASSERT_TRUE(context->setPropVal(query_text, core::Value(text)));
        const auto setMin = [&] {
            call(*context, query_set_parameter, {core::Value(u"Min"), core::Value(core::Numeric(1))});
        };
        if (c.before) setMin();
        QueryDescription description;
        query->compile(description, nullptr);
        if (c.after) setMin();
        core::wstring answer;
        try {
            auto result = context_of(call(*context, query_execute));
            ASSERT_TRUE(result);
            auto selection = context_of(call(*result, u"Choose"));
            ASSERT_TRUE(selection);
            while (*core::Value(call(*selection, u"Next")).getBoolean()) {
                if (!answer.empty()) answer += u";";
                const core::wstring name = *core::Value(call(*selection, u"Get", {core::Value(0)})).getString();
                answer += name.substr(0, name.find_last_not_of(u' ') + 1);
            }
        } catch (const core::ContextException& error) {
            answer = error.text();
        }
        EXPECT_EQ(core::to_utf8(answer),
                  core::to_utf8(c.answer ? core::wstring(c.answer) : select_error_text(37, u"Min")));
        EXPECT_EQ(infobase_->database()->scopeCount(), 0);
    }
}

}  // namespace
}  // namespace korvane::query
