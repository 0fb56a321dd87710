// A translator on a real file infobase: created through the process, it holds the current
// infobase and a context set up with its object manager, finds the tables the test provider hands
// out, and checks the Read right through the infobase.
#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_metadata.h"
#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/scom_process.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/compiler/query_translator.h"
#include "query/select_error.h"

namespace korvane::query {
namespace {

using korvane::testing::TestTableSources;

// Registered as the type of the Goods descriptor, so the test can look the table up by type as
// well as by name.
const core::GUID goods_type = core::make_guid("{3E9D1F20-5B7C-4A86-9E21-0C4B6D8F1A01}");

// Keeps just the code of the select error; the tests below expect -1 when the action raises none.
int32_t select_code(const std::function<void()>& action) { return query_test::select_error(action).first; }

class QueryEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    // Called from SetUp before the infobase becomes current. The descriptor stays in `goods_` as
    // well as in the provider's state, so tests can compare pointers.
    void prepareTables() override {
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10))");
        goods_ = korvane::testing::make_engine_table(u"Catalog.Goods", u"Справочник.Товары", u"Goods", goods_type);
        TestTableSources::state().tables = {goods_};
    }
    // TearDown calls this before it closes the database, so the fixture's reference is gone by
    // then.
    void releaseTables() override { goods_ = nullptr; }

    // Puts a source straight into the translator's list without compiling a text, which gives
    // `checkReadRights` something to examine.
    void addSource(QueryTranslator& query, const core::InterfacePtr<ITableSource>& table) {
        auto source = std::make_shared<QuerySource>(table->name(0), core::wstring(), false);
        source->table = table;
        query.sources().push_back(source);
    }

    core::InterfacePtr<ITableSource> goods_;
};

TEST_F(QueryEndToEndTest, TheContextFindsTheProvidersTables) {
    auto query = newQuery();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->infobase(), infobase_.get());
    auto context = query->context();
    ASSERT_TRUE(context);
    // Both lookups differ in letter case from the registered names, and the second uses the
    // Russian one; each must return the very descriptor the provider holds.
    EXPECT_EQ(context->findTable(u"catalog.GOODS"), goods_.get());
    EXPECT_EQ(context->findTable(u"СПРАВОЧНИК.товары"), goods_.get());
    EXPECT_EQ(context->findTable(u"Catalog.Other"), nullptr);
    EXPECT_FALSE(context->classes().empty());
    std::vector<core::InterfacePtr<ITableNames>> tables;
    context->tablesOfType(goods_type, tables);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(static_cast<ITableSource*>(tables[0].get()), goods_.get());
    // Emptied first, so that the last check speaks of the second lookup alone.
    tables.clear();
    // Differs from `goods_type` in its last digit only.
    context->tablesOfType(core::make_guid("{3E9D1F20-5B7C-4A86-9E21-0C4B6D8F1A02}"), tables);
    EXPECT_TRUE(tables.empty());
}

TEST_F(QueryEndToEndTest, ReadRightsAreAskedOfTheInfobase) {
    auto query = newQuery();
    ASSERT_TRUE(query);
    addSource(*query, goods_);
    EXPECT_EQ(select_code([&] { query->checkReadRights(); }), -1) << "a table without metadata is not checked";
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata(new korvane::testing::FakeMDNode());
    // Added beside Goods, which stays in the list; this source carries metadata, so the infobase
    // does get asked.
    addSource(*query, korvane::testing::make_engine_table(u"Catalog.Secret", u"Справочник.Секрет", u"Secret", {},
                                                          metadata.get()));
    // The infobase answers through its configuration's rights table, which does not restrict an
    // object the configuration does not know.
    EXPECT_EQ(select_code([&] { query->checkReadRights(); }), -1);
    // The sources stay the same, so the change from -1 to 41 comes from the closed configuration
    // alone. TearDown closes it a second time.
    infobase_->closeConfiguration();
    EXPECT_EQ(select_code([&] { query->checkReadRights(); }), 41) << "without a configuration nothing is allowed";
}

TEST_F(QueryEndToEndTest, WithoutACurrentInfobaseTheQueryHoldsNone) {
    // Must come before `newQuery`, because the translator takes up the current infobase when it is
    // created.
    service_->setCurrentInfoBase(nullptr);
    auto query = newQuery();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->infobase(), nullptr);
    ASSERT_TRUE(query->context());
    EXPECT_EQ(query->context()->findTable(u"Catalog.Goods"), nullptr) << "the context was not set up";
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata(new korvane::testing::FakeMDNode());
    // The metadata matters here: a table without it is skipped and would give -1 even with no
    // infobase.
    addSource(*query, korvane::testing::make_engine_table(u"Catalog.Secret", u"", u"Secret", {}, metadata.get()));
    EXPECT_EQ(select_code([&] { query->checkReadRights(); }), 41);
}

}  // namespace
}  // namespace korvane::query
