// The translator outside any infobase: its property Text, the root flags, parameter lookup, reset
// and the Read-right check that refuses what it cannot check.
#include "query/compiler/query_translator.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_metadata.h"
#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "platform/core/language.h"
#include "query/select_error.h"

namespace korvane::query {
namespace {

using query_test::select_error;

// Text is the translator's single property, at index 0. An index past it is answered with a null
// name or false, while a value of the wrong type is answered with an exception.
TEST(QueryTranslatorTest, PropertyText) {
    auto query = QueryTranslator::newTranslator();
    ASSERT_TRUE(query);
    struct Case {
        const char16_t* name;
        int32_t index;
    };
    // Either language's name is found in any letter case, but it must match in full: "Texts" gives
    // -1.
    for (const Case& c : {Case{u"текст", 0}, Case{u"TEXT", 0}, Case{u"Текст", 0}, Case{u"Texts", -1}, Case{u"", -1}})
        EXPECT_EQ(query->findProp(c.name), c.index) << core::to_utf8(c.name);
    EXPECT_EQ(core::wstring(query->getPropName(0, 0)), u"Text");
    EXPECT_EQ(core::wstring(query->getPropName(0, 1)), u"Текст");
    EXPECT_EQ(query->getPropName(1, 0), nullptr);
    // Starts as the number 5, so the empty string read afterwards shows that getPropVal replaced
    // the value.
    core::GenericValue value(core::Value(5));
    ASSERT_TRUE(query->getPropVal(0, value));
    EXPECT_EQ(value.getString(), u"");
    EXPECT_FALSE(query->getPropVal(1, value));
    EXPECT_TRUE(query->setPropVal(0, core::GenericValue(core::Value(u"SELECT 1"))));
    core::wstring text;
    query->getText(text);
    EXPECT_EQ(text, u"SELECT 1");
    // The number is refused before anything is stored, so the text set earlier is still there.
    EXPECT_ANY_THROW(query->setPropVal(0, core::GenericValue(core::Value(1))));
    query->getText(text);
    EXPECT_EQ(text, u"SELECT 1");
    EXPECT_FALSE(query->setPropVal(1, core::GenericValue(core::Value(u"x"))));
    EXPECT_EQ(query->name(0), u"");
    query->presentation(text, 1);
    EXPECT_EQ(text, u"SELECT");
    EXPECT_EQ(query->owner(), nullptr);
    EXPECT_EQ(query->kind(), 0);
    EXPECT_TRUE(query->columns().empty());
    EXPECT_TRUE(query->extra().empty());
    EXPECT_TRUE(query->parameters().empty());
    EXPECT_TRUE(query->context());
}

// A nested translator asks its root for parameters, and names are compared without regard to case,
// so the second setParameter replaces 1 with 2. A name that was never set is error 37, with the
// name as written in the request.
TEST(QueryTranslatorTest, ParametersAreTheRootsAndMayBeDeferred) {
    auto root = QueryTranslator::newTranslator();
    auto nested = QueryTranslator::newTranslator();
    nested->setParent(root.get());
    root->setParameter(u"Period", core::Value(1));
    root->setParameter(u"PERIOD", core::Value(2));  // the same parameter
    EXPECT_EQ(root->parameterValue(u"period"), core::Value(2));
    EXPECT_EQ(nested->parameterValue(u"PeRiOd"), core::Value(2));
    EXPECT_EQ(select_error([&] { nested->parameterValue(u"Other"); }),
              std::make_pair(37, core::wstring(u"M5040 \"Other\"")));
    root->setParametersDeferred(true);
    EXPECT_TRUE(nested->rootParametersDeferred());
    // While parameters are deferred, each lookup gives undefined: Other no longer raises an error,
    // and Period hides the value it has.
    EXPECT_TRUE(nested->parameterValue(u"Other").isUndefined());
    EXPECT_TRUE(root->parameterValue(u"Period").isUndefined());
    nested->setParametersDeferred(false);  // only the root's flag counts
    EXPECT_TRUE(nested->rootParametersDeferred());
    root->setBraceMode(true);
    EXPECT_TRUE(nested->rootBraceMode());
    // The reset clears the flags but keeps the parameters, so Period gives 2 again.
    root->setText(u"SELECT 2");  // a reset: both flags belong to one compilation
    EXPECT_FALSE(root->rootParametersDeferred());
    EXPECT_FALSE(root->rootBraceMode());
    EXPECT_EQ(root->parameterValue(u"Period"), core::Value(2));
    // The option selects language 1, and the next setText puts it back to 0.
    root->setOption(1);
    EXPECT_EQ(root->language(), 1);
    root->setText(u"x");
    EXPECT_EQ(root->language(), 0);
}

class CheckReadRightsTest : public ::testing::Test {
protected:
    // The current language is shared by the whole process, so a test that switches to Russian
    // would otherwise change the names expected by those run after it.
    void TearDown() override { core::set_current_language(0); }

    // Adds a source as the parser would leave it: the table alone, or the table with one of its
    // nested tables when nestedColumn is given.
    void addSource(const core::InterfacePtr<ITableSource>& table,
                   const core::InterfacePtr<IColumn>& nestedColumn = {}) {
        auto nested = nestedColumn.query<ICompositeColumn>();
        auto source = std::make_shared<QuerySource>(table->name(0), core::wstring(), false);
        source->table = table;
        source->nestedTable = nested;
        query_->sources().push_back(source);
    }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata_{new korvane::testing::FakeMDNode()};
};

TEST_F(CheckReadRightsTest, TablesWithoutMetadataAreNotChecked) {
    addSource(korvane::testing::make_engine_table(u"Plain", u"Простая", u"T1", {}));
    // A code of -1 stands for no error raised.
    EXPECT_EQ(select_error([&] { query_->checkReadRights(); }).first, -1);
}

// The table without metadata comes first and is passed over, so the check must go on to the second
// one. Goods is refused with error 41 and named in the current language, here Russian.
TEST_F(CheckReadRightsTest, WithoutAnInfobaseATableWithMetadataIsRefused) {
    core::set_current_language(1);
    addSource(korvane::testing::make_engine_table(u"Plain", u"Простая", u"T1", {}));
    addSource(korvane::testing::make_engine_table(u"Goods", u"Товары", u"T2", {}, metadata_.get()));
    EXPECT_EQ(select_error([&] { query_->checkReadRights(); }), std::make_pair(41, core::wstring(u"M503 \"Товары\"")));
}

// Here the metadata belongs to the nested table, not to Goods, and the refusal is error 42 in
// place of 41. The message joins the two names with a dot, and the nested one follows the current
// language: Prices, then Цены.
TEST_F(CheckReadRightsTest, ANestedTableIsNamedAfterItsTable) {
    addSource(korvane::testing::make_engine_table(u"Goods", u"", u"T2", {}),
              korvane::testing::make_nested_table(
                  korvane::testing::column_setup(u"Prices", u"Цены", u"T3", {}, metadata_.get()), {}));
    EXPECT_EQ(select_error([&] { query_->checkReadRights(); }),
              std::make_pair(42, core::wstring(u"M504 \"Goods.Prices\"")));
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { query_->checkReadRights(); }),
              std::make_pair(42, core::wstring(u"M504 \"Goods.Цены\"")));
}

}  // namespace
}  // namespace korvane::query
