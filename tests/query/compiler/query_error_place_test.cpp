// Where a compile error lies in the query text: the token being read for an error met while
// reading, the name for an error about a name, no place otherwise; the message never changes.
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

using korvane::testing::TestTableSources;

class QueryErrorPlaceTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10))");
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers(core::StringQualifiers(10, false));
        TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
            u"Catalog.Goods", u"Goods", core::make_guid("{5B0E3C61-9F2A-4D17-8C3B-2E6A0F4D7B12}"),
            {korvane::testing::make_data_column(
                korvane::testing::column_setup(u"Name", u"Наименование", u"Name", text))})};
    }
    void releaseTables() override {}

    // Executes the text through the script face; the context error's text ("" for none).
    core::wstring execute(IQuery& query, const core::wstring& text) {
        query.setText(text);
        core::GenericValue result;
        std::vector<core::GenericValue*> none;
        try {
            static_cast<core::IContext&>(static_cast<QueryTranslator&>(query)).call(0, &result, none);
        } catch (const core::ContextException& error) {
            return error.text();
        }
        return {};
    }
};

TEST_F(QueryErrorPlaceTest, ACompileErrorKnowsWhereItLies) {
    const struct {
        const char16_t* text;
        SelectErrorCode code;
        const char16_t* token;
        int32_t offset;
    } cases[] = {
        // a name: where the name starts
        {u"SELECT G.Nme FROM Catalog.Goods AS G", 15, u"G.Nme", 7},
        {u"SELECT G.Name FROM Catalog.Goodz AS G", 9, u"Catalog.Goodz", 19},
        {u"SELECT G.Name\r\nFROM Catalog.Goods AS G\nWHERE G.Nam = \"a\"", 15, u"G.Nam", 45},
        // in a nested statement: counted from the start of the whole text
        {u"SELECT Q.X FROM (SELECT G.Nme AS X FROM Catalog.Goods AS G) AS Q", 15, u"G.Nme", 24},
        {u"SELECT Q.X FROM (SELECT G.Name AS X FROM Catalog.Nothing AS G) AS Q", 9, u"Catalog.Nothing", 41},
        // while reading: the token being read
        {u"SELECT G.Name\nFROM Catalog.Goods AS G\nWHERE G.Name > \"a\" garbage", 1, u"garbage", 57},
        {u"SELECT Name FROM Catalog.Goods GROUP Name", 2, u"BY", 37},
        // nothing to point at: a parameter that was not set
        {u"SELECT &Min AS M", 37, u"Min", -1},
    };
    auto query = newQuery();
    for (const auto& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.text));
        EXPECT_EQ(execute(*query, c.text), select_error_text(c.code, c.token));
        EXPECT_EQ(query->errorOffset(), c.offset);
    }
}

// Called directly, not through the script face: the place is kept all the same, whether the text
// is run or only described.
TEST_F(QueryErrorPlaceTest, EveryWayOfCompilingKeepsThePlace) {
    const struct {
        const char16_t* text;
        int32_t offset;
        bool whenDescribed;  // a description defers parameters, so an unset one is no error there
    } cases[] = {
        {u"SELECT G.Nme FROM Catalog.Goods AS G", 7, true},
        {u"SELECT G.Name\nFROM Catalog.Goods AS G\nWHERE G.Name > \"a\" garbage", 57, true},
        {u"SELECT G.Name FROM Catalog.Goodz AS G", 19, true},
        {u"SELECT &Min AS M", -1, false},
    };
    const struct {
        const char* name;
        bool runs;
        void (*compile)(IQuery&);
    } ways[] = {
        {"execute", true,
         [](IQuery& query) {
             core::InterfacePtr<core::IUnknown> result;
             query.execute(result);
         }},
        {"compile", false,
         [](IQuery& query) {
             QueryDescription description;
             query.compile(description, nullptr);
         }},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            if (!c.whenDescribed && !way.runs) continue;
            SCOPED_TRACE(std::string(way.name) + ": " + core::to_utf8(c.text));
            auto query = newQuery();
            query->setText(c.text);
            EXPECT_THROW(way.compile(*query), SelectException);
            EXPECT_EQ(query->errorOffset(), c.offset);
            // A text without error compiles and clears the place.
            query->setText(u"SELECT G.Name FROM Catalog.Goods AS G");
            EXPECT_EQ(query->errorOffset(), -1);
            EXPECT_NO_THROW(way.compile(*query));
            EXPECT_EQ(query->errorOffset(), -1);
        }
    }
}

TEST_F(QueryErrorPlaceTest, ACompileWithoutErrorClearsThePlace) {
    auto query = newQuery();
    EXPECT_NE(execute(*query, u"SELECT G.Nme FROM Catalog.Goods AS G"), u"");
    EXPECT_EQ(query->errorOffset(), 7);
    EXPECT_EQ(execute(*query, u"SELECT G.Name FROM Catalog.Goods AS G"), u"");
    EXPECT_EQ(query->errorOffset(), -1);
}

TEST_F(QueryErrorPlaceTest, AStarItemThatIsDroppedLeavesNoPlaceBehind) {
    auto query = newQuery();
    EXPECT_EQ(execute(*query, u"SELECT * FROM Catalog.Goods AS G"), u"");
    EXPECT_EQ(query->errorOffset(), -1);
}

}  // namespace
}  // namespace korvane::query
