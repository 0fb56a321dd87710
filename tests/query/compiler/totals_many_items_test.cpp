// Long TOTALS BY lists on a real file infobase, through the script face of Query: every item adds
// a level to the record tree that the selection builds, totals, walks and lets go in loops, so a
// list of any length gives its rows, also beyond the nesting limit of expressions and on threads
// with a stack of 1 MB and of 256 KB. Never a stack overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/statement_limits.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "support/small_stack.h"

namespace korvane::query {
namespace {

using korvane::testing::column_setup;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

// A query of the one good named Nut with TOTALS BY its name `items` times, and COUNT or SUM.
core::wstring totals_by_items_text(int items, const char16_t* aggregate) {
    core::wstring text = u"SELECT G.Name AS Name, G.Price AS Price FROM Goods AS G WHERE G.Name = \"Nut\" TOTALS ";
    text += aggregate;
    text += u"(Price) BY Name";
    for (int i = 1; i < items; ++i) text += u", Name";
    return text;
}

// The rows of the linear walk: a group record per item, then the detail record, each "Nut|<v>".
core::wstring nut_records(int items, const char16_t* groupValue) {
    core::wstring rows;
    for (int i = 0; i < items; ++i) rows += u"Nut|" + core::wstring(groupValue) + u";";
    return rows + u"Nut|12.3";
}

struct TotalsItemsCase {
    int items;
    const char16_t* aggregate;
};

const std::vector<TotalsItemsCase> totals_items_cases = {
    {3, u"SUM"},
    {statement_nesting_limit, u"SUM"},
    {statement_nesting_limit, u"COUNT"},
    {statement_nesting_limit + 1, u"SUM"},
    {5000, u"SUM"},
};

class TotalsManyItemsTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD Name STRING(50) VARYING, FIELD Price NUMERIC(15,2))");
        run(u"INSERT INTO Goods (Name, Price) VALUES ((\"Bolt\", 0.15), (\"Nut\", 12.30), (\"Plank\", 7.05))");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(50, false));
        core::TypeDomainPattern number(core::type_id_number);
        number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Goods", u"Goods", {},
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
             make_data_column(column_setup(u"Price", u"Цена", u"Price", number))})};
    }
    void releaseTables() override {}

public:
    // The rows of the linear walk ("a|b;c|d"), or the error's text.
    core::wstring outcome(const core::wstring& text) {
        core::wstring rows;
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        try {
            EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
            auto result = context_of(call(*context, query_execute));
            auto selection = context_of(call(*result, u"Choose"));
            while (selection && *core::Value(call(*selection, u"Next")).getBoolean()) {
                if (!rows.empty()) rows += u";";
                for (int32_t c = 0; c < 2; ++c) {
                    if (c > 0) rows += u"|";
                    const core::Value cell(call(*selection, u"Get", {core::Value(c)}));
                    if (auto s = cell.getString()) rows += *s;
                    else if (auto n = cell.getNumeric()) rows += n->toString();
                }
            }
        } catch (const core::Exception& error) {
            return error.text();
        }
        return rows;
    }
};

void expect_items_outcome(const TotalsItemsCase& c, const core::wstring& got) {
    SCOPED_TRACE(std::to_string(c.items) + " " + core::to_utf8(c.aggregate));
    EXPECT_EQ(got, nut_records(c.items, core::wstring(c.aggregate) == u"COUNT" ? u"1" : u"12.3"));
}

TEST_F(TotalsManyItemsTest, ALongListGivesItsRows) {
    for (const TotalsItemsCase& c : totals_items_cases)
        expect_items_outcome(c, outcome(totals_by_items_text(c.items, c.aggregate)));
}

// Scripts may run on a thread with a small stack: the same rows there.
TEST_F(TotalsManyItemsTest, ASmallThreadStackIsEnoughForTheLongestList) {
    for (size_t stack : {size_t(1) << 20, size_t(256) << 10}) {
        SCOPED_TRACE(stack);
        std::vector<core::wstring> outcomes;
        korvane::testing::run_on_stack(stack, [&] {
            for (const TotalsItemsCase& c : totals_items_cases)
                outcomes.push_back(outcome(totals_by_items_text(c.items, c.aggregate)));
        });
        ASSERT_EQ(outcomes.size(), totals_items_cases.size());
        for (size_t i = 0; i < totals_items_cases.size(); ++i) expect_items_outcome(totals_items_cases[i], outcomes[i]);
    }
}

}  // namespace
}  // namespace korvane::query
