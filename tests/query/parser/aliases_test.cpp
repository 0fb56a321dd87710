// Translator numbers, the binding of sources with their table aliases, and the column aliases of
// passes 19 and 21 with the descriptors of the result columns.
#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "query/nodes/column_set_node.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

class AliasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = core::InterfacePtr<ListQueryContext>(new ListQueryContext());
        context_->tables = {
            korvane::testing::make_engine_table(u"Catalog.Goods", u"Справочник.Товары", u"Goods", {}),
            korvane::testing::make_engine_table(u"Catalog.Prices", u"Справочник.Цены", u"Prices", {}),
            korvane::testing::make_engine_table(u"Doc.Sale.Lines", u"Документ.Продажа.Строки", u"SaleLines", {})};
        // The context must be set before binding, since table names are looked up in it. It stays
        // set through reset(), which the error cases rely on when they reset the query and bind
        // again.
        query_->setContext(static_cast<IQueryContext*>(context_.get()));
        query_->reset();
    }
    // Adds the source without an alias and returns it, so that a test can still give it parameters
    // or a subquery before binding.
    std::shared_ptr<QuerySource> from(QueryTranslator& query, core::wstring name) {
        auto source = std::make_shared<QuerySource>(name, core::wstring(), false);
        query.sources().push_back(source);
        return source;
    }
    std::vector<core::wstring> tableAliases(QueryTranslator& query) {
        std::vector<core::wstring> aliases;
        for (const auto& source : query.sources()) aliases.push_back(source->sqlAlias);
        return aliases;
    }
    core::InterfacePtr<QueryTranslator> nested() {
        auto translator = QueryTranslator::newTranslator();
        translator->setContext(static_cast<IQueryContext*>(context_.get()));
        // The parent links the nested query to query_, so that both take their numbers from one
        // sequence, with the root keeping 0.
        translator->setParent(query_.get());
        return translator;
    }

    core::InterfacePtr<ListQueryContext> context_;
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(AliasesTest, TableAliasesAndTranslatorNumbers) {
    // Nested queries end their parse first and so are numbered first.
    auto sub = nested();
    from(*sub, u"Catalog.Prices");
    sub->bindSourceTables();
    auto second = nested();
    from(*second, u"Catalog.Goods");
    second->bindSourceTables();
    from(*query_, u"Catalog.Goods");
    // A subquery has no table name, so the name is empty and the source is told apart by its
    // subquery alone.
    auto subSource = from(*query_, u"");
    subSource->subquery = core::InterfacePtr<IQuery>(static_cast<IQuery*>(sub.get()));
    query_->bindSourceTables();
    EXPECT_EQ(tableAliases(*sub), (std::vector<core::wstring>{u"Q_001_T_001"}));
    EXPECT_EQ(tableAliases(*second), (std::vector<core::wstring>{u"Q_002_T_001"}));
    // Sources are numbered from 1 within their own query, and a subquery takes a number like a
    // table does: it is the second source here and gets T_002.
    EXPECT_EQ(tableAliases(*query_), (std::vector<core::wstring>{u"Q_000_T_001", u"Q_000_T_002"}));
    EXPECT_EQ(query_->sources()[0]->sqlText, u"Goods");
    // The nested translator itself serves as the table of its source. The casts go through
    // IQuerySource to reach the ITableSource base whose address the source stores.
    EXPECT_EQ(subSource->table.get(), static_cast<ITableSource*>(static_cast<IQuerySource*>(sub.get())));
    EXPECT_EQ(sub->translatorNumber(), 1u);
}

TEST_F(AliasesTest, TheThousandthSourceKeepsItsNumber) {
    for (int i = 0; i < 1000; ++i) from(*query_, u"Catalog.Goods");
    query_->bindSourceTables();
    EXPECT_EQ(query_->sources()[998]->sqlAlias, u"Q_000_T_999");
    // Three digits are the least width and not a limit. Index 998 gives 999 and index 999 gives
    // 1000, with nothing cut off or started again.
    EXPECT_EQ(query_->sources()[999]->sqlAlias, u"Q_000_T_1000");
}

TEST_F(AliasesTest, ADottedNameIsTriedFromItsLongestPrefix) {
    // The context knows the full three-part name, so it is found as a table at once and no shorter
    // prefix with a nested table is needed.
    from(*query_, u"Doc.Sale.Lines");
    query_->bindSourceTables();
    EXPECT_EQ(query_->sources()[0]->sqlText, u"SaleLines");
    EXPECT_FALSE(query_->sources()[0]->nestedTable);
}

TEST_F(AliasesTest, ForUpdateOfFlagsEverySourceOfTheTable) {
    from(*query_, u"Catalog.Goods");
    from(*query_, u"Catalog.Prices");
    from(*query_, u"Catalog.Goods");
    // The name is in lower case on purpose: it still matches both Goods sources, while the Prices
    // source between them stays unflagged.
    query_->lockedSources().push_back(std::make_shared<QuerySource>(u"catalog.goods", u"", false));
    query_->bindSourceTables();
    std::vector<bool> flags;
    for (const auto& source : query_->sources()) flags.push_back(source->forUpdate);
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
    // An entry of the OF list only marks the sources it names; it is not a source to read from and
    // so gets no alias.
    EXPECT_TRUE(query_->lockedSources()[0]->sqlAlias.empty());
}

TEST_F(AliasesTest, BindingErrors) {
    struct Case {
        const char* name;
        // Builds the sources on the query it is given and leaves the binding to the loop, so that
        // only errors of the binding itself are caught.
        std::function<void(QueryTranslator&)> model;
        std::pair<int32_t, core::wstring> error;
    };
    const Case cases[] = {
        {"no table",
         [&](QueryTranslator& q) { from(q, u"Catalog.Missing.Part"); },
         {9, select_error_text(9, u"Catalog.Missing.Part")}},
        {"no table at all", [&](QueryTranslator& q) { from(q, u"Nothing"); }, {9, select_error_text(9, u"Nothing")}},
        {"no nested table",
         [&](QueryTranslator& q) { from(q, u"Catalog.Goods.Parts"); },
         {9, select_error_text(9, u"Catalog.Goods.Parts")}},
        {"parameters on a table",
         [&](QueryTranslator& q) { from(q, u"Catalog.Goods")->parameters = constant(1); },
         {25, select_error_text(25, u"Catalog.Goods")}},
        {"of no source",
         [&](QueryTranslator& q) {
             // The locked table exists in the context but is not a source of this query, and that
             // is what counts. The error carries no name.
             from(q, u"Catalog.Goods");
             q.lockedSources().push_back(std::make_shared<QuerySource>(u"Catalog.Prices", u"", false));
         },
         {52, select_error_text(52, u"")}},
        {"of without from",
         [&](QueryTranslator& q) {
             q.lockedSources().push_back(std::make_shared<QuerySource>(u"Catalog.Prices", u"", false));
         },
         {52, select_error_text(52, u"")}},
    };
    for (const Case& c : cases) {
        // The same query is used for every row, so the sources and locked sources of the row
        // before have to go, or their error would come up again.
        query_->reset();
        c.model(*query_);
        EXPECT_EQ(select_error([&] { query_->bindSourceTables(); }), c.error) << c.name;
    }
}

TEST_F(AliasesTest, ColumnAliasesOfAUnitedQuery) {
    query_->selectItems() = {field(text_leaf(u"a"), u"A"), field(text_leaf(u"b"), u"B")};
    // The items are set directly and not parsed, so the count of visible ones has to be set by
    // hand as well.
    query_->visibleItemCount() = 2;
    auto part = QueryTranslator::newTranslator();
    query_->addUnionPart(part.get(), false);
    part->selectItems() = {field(text_leaf(u"c"), u"C")};
    auto composite = field(text_leaf(u"d"), u"D");
    // A count of 2 makes the item composite: it has its own alias and, on its node, one more for
    // each component with the suffixes _00 and _01.
    composite->count = 2;
    part->selectItems().push_back(composite);
    part->visibleItemCount() = 2;
    // The part has its number as soon as it is added and before any binding, and its column
    // aliases below start with that number.
    EXPECT_EQ(part->translatorNumber(), 1u);
    query_->assignFieldAliases();
    part->assignFieldAliases();
    // Fields are numbered from 0, unlike the sources in the table aliases, which start at 1.
    EXPECT_EQ(query_->selectItems()[0]->secondName, u"Q_000_F_000");
    EXPECT_EQ(query_->selectItems()[1]->secondName, u"Q_000_F_001");
    EXPECT_EQ(part->selectItems()[0]->secondName, u"Q_001_F_000");
    EXPECT_EQ(part->selectItems()[1]->secondName, u"Q_001_F_001");
    EXPECT_EQ(composite->node->alias(0), u"Q_001_F_001_00");
    EXPECT_EQ(composite->node->alias(1), u"Q_001_F_001_01");
    ASSERT_EQ(query_->columns().size(), 2u);
    // A column's identity is its place counted from 1, so the column at index 1 has identity 2.
    EXPECT_EQ(query_->columns()[1]->id(), core::CompositeID(2));
    EXPECT_EQ(query_->columns()[1]->name(0), u"B");
}

TEST_F(AliasesTest, ARootWithoutUnionAliasesOnlyWhatOrderByNames) {
    auto a = field(text_leaf(u"a"), u"A");
    auto b = field(text_leaf(u"b"), u"B");
    auto c = field(text_leaf(u"c"), u"C");
    query_->selectItems() = {a, b, c};
    query_->visibleItemCount() = 3;
    // The order differs from the select list on purpose, and the last entry is not in that list at
    // all.
    query_->orderItems() = {order_entry(c), order_entry(a), order_entry(field(text_leaf(u"z")))};
    query_->assignFieldAliases();
    // A root query without UNION parts gets no field aliases from this pass; the next one gives
    // them to the items that the ordering names.
    EXPECT_TRUE(a->secondName.empty());
    query_->assignSubfieldAliases();
    // The numbers follow the ordering and not the select list: C stands third in the list but
    // first in the ordering, so it gets sf_1.
    EXPECT_EQ(c->secondName, u"sf_1");
    EXPECT_EQ(a->secondName, u"sf_2");
    EXPECT_TRUE(b->secondName.empty());
    std::vector<core::wstring> sqlNames;
    for (const auto& column : query_->columns()) {
        core::wstring name;
        column->physicalName(name, nullptr);
        sqlNames.push_back(name);
    }
    // The result columns take their names from their place in the select list, so they have all
    // three even though the items carry sf_ aliases or none.
    EXPECT_EQ(sqlNames, (std::vector<core::wstring>{u"Q_000_F_000", u"Q_000_F_001", u"Q_000_F_002"}));
}

TEST_F(AliasesTest, SkippedLatePassesAssignNothing) {
    auto a = field(text_leaf(u"a"));
    query_->selectItems() = {a};
    // The item is named in the ordering, so without the flag below the second pass would have
    // given it an alias.
    query_->orderItems() = {order_entry(a)};
    query_->skipLatePasses() = true;
    query_->assignFieldAliases();
    query_->assignSubfieldAliases();
    EXPECT_TRUE(a->secondName.empty());
    // With the flag set the passes also create no result column for the item, so code that runs
    // after them cannot count on one.
    EXPECT_FALSE(a->columnObject);
}

}  // namespace
}  // namespace korvane::query
