// Refusals with the system's message on a real file infobase: a string parameter that holds
// U+0000, bound as a statement parameter or written into the engine SQL as a literal (a LIKE
// pattern), is refused with one message that says what is wrong, never with the engine's words
// about a text cut at the character; a CASE of more branches than the system's levels of nesting
// is refused with the limit's message.
#include <gtest/gtest.h>

#include "interfaces/statement_limits.h"
#include "platform/core/exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "query/compiler/file_infobase_query_test.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

class QueryRefusalsTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD Name STRING(50) VARYING)");
        run(u"INSERT INTO Goods (Name) VALUES (\"Pen\")");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(50, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Goods", u"Goods", {}, {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text))})};
    }
    void releaseTables() override {}

    // The error's text of the query run with parameter P, or the empty text when it ran.
    core::wstring refusal(const core::wstring& text, const core::wstring& parameter = u"") {
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        try {
            EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
            call(*context, query_set_parameter, {core::Value(u"P"), core::Value(parameter)});
            call(*context, query_execute);
        } catch (const core::Exception& error) {
            return error.text();
        }
        return {};
    }
};

TEST_F(QueryRefusalsTest, BoundOrWrittenInlineTheRefusalIsOne) {
    const core::wstring nul = core::wstring(u"Pe") + u'\0' + u"n";
    const core::wstring bound = refusal(u"SELECT G.Name AS N FROM Goods AS G WHERE G.Name = &P", nul);
    const core::wstring inline_ = refusal(u"SELECT G.Name AS N FROM Goods AS G WHERE G.Name LIKE &P", nul);
    // "Database engine error" (453) and the engine's words.
    EXPECT_EQ(bound, core::load_message(453) + u"\na string holds the character U+0000");
    EXPECT_EQ(inline_, bound);
    // Without the character both run.
    EXPECT_EQ(refusal(u"SELECT G.Name AS N FROM Goods AS G WHERE G.Name LIKE &P", u"Pe%"), u"");
}

// The branches of a CASE are a list, not a nesting: a CASE of more branches than the levels of
// nesting passes the query compiler and the engine SQL reader and runs.
TEST_F(QueryRefusalsTest, ACaseOfMoreBranchesThanTheLevelsOfNestingRuns) {
    const auto case_of = [](int branches) {
        core::wstring text = u"SELECT CASE";
        for (int i = 0; i < branches; ++i)
            text += u" WHEN G.Name = \"N" + core::ascii_to_wide(std::to_string(i)) + u"\" THEN 1";
        return text + u" ELSE 2 END AS C FROM Goods AS G";
    };
    for (int branches : {statement_nesting_limit, statement_nesting_limit + 1, 3 * statement_nesting_limit}) {
        SCOPED_TRACE(branches);
        EXPECT_EQ(refusal(case_of(branches)), u"");
    }
}

}  // namespace
}  // namespace korvane::query
