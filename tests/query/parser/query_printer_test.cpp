// The query text of query models built by hand, in English and in Russian.
#include <gtest/gtest.h>

#include "platform/core/language.h"
#include "query/nodes/in_nodes.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Compares the printed text of a hand-built query model with an expected string, so the tabs and
// trailing blanks in those strings count. Each test fills the root query in query_ through select
// and from or through the model's own lists, then prints it with 0 for English keywords or 1 for
// Russian ones; names, aliases and leaf texts come out the same in both languages.
class QueryPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { query_->reset(); }
    std::shared_ptr<QueryField> select(core::wstring text, core::wstring alias = {}, bool written = false) {
        auto item = field(text_leaf(text), std::move(alias), written);
        query_->selectItems().push_back(item);
        return item;
    }
    std::shared_ptr<QuerySource> from(core::wstring name, core::wstring alias = {}) {
        auto source = std::make_shared<QuerySource>(name, alias, !alias.empty());
        query_->sources().push_back(source);
        return source;
    }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(QueryPrinterTest, WithoutSources) {
    select(u"1");
    EXPECT_EQ(query_->printQueryText(0), u"SELECT \t1 ");
    // Zero is a limit like any other: it prints TOP 0, while the same model printed one line
    // above, with no limit set, has no TOP at all.
    query_->top() = 0;
    EXPECT_EQ(query_->printQueryText(0), u"SELECT TOP 0 \t1 ");
    EXPECT_EQ(query_->printQueryText(1), u"ВЫБРАТЬ ПЕРВЫЕ 0 \t1 ");
}

TEST_F(QueryPrinterTest, EveryClause) {
    query_->distinct() = true;
    query_->top() = 10;
    // The alias Chosen is stored with the written flag off and stays out of the text; Named on the
    // next line has the flag on and is printed.
    select(u"a", u"Chosen");
    select(u"b", u"Named", true);
    auto t = from(u"Catalog.Goods", u"T");
    auto p = from(u"Catalog.Prices", u"P");
    // P hangs under T through this join although it is in the source list too, and the text names
    // it once, behind INNER JOIN.
    t->addJoin(p, joinInner, text_leaf(u"j").get());
    query_->whereConditions().push_back(text_leaf(u"c1"));
    query_->whereConditions().push_back(text_leaf(u"c2"));
    query_->addGroupItem(field(text_leaf(u"g1")));
    query_->addGroupItem(field(text_leaf(u"g2")));
    // The repeated g1 adds nothing: the expected GROUP BY lists g1 and g2.
    query_->addGroupItem(field(text_leaf(u"g1")));
    query_->havingCondition() = text_leaf(u"h");
    query_->lockedSources().push_back(std::make_shared<QuerySource>(u"t1", u"", false));
    query_->lockedSources().push_back(std::make_shared<QuerySource>(u"t2", u"", false));
    auto part = QueryTranslator::newTranslator();
    part->selectItems().push_back(field(text_leaf(u"x")));
    query_->addUnionPart(part.get(), true);
    auto o1 = field(text_leaf(u"o1"));
    auto named = query_->selectItems()[1];
    // Three entries give two texts: the second is the select item b and prints as its alias Named,
    // and the third is dropped because O1 differs from o1 in case alone.
    query_->printedOrderItems() = {order_entry(o1, true), order_entry(named), order_entry(field(text_leaf(u"O1")))};
    OrderItem hidden = order_entry(field(text_leaf(u"hidden")));
    hidden.printed = false;
    query_->printedOrderItems().push_back(hidden);
    EXPECT_EQ(query_->printQueryText(0),
              u"SELECT DISTINCT TOP 10 \ta, \tb Named FROM Catalog.Goods T INNER JOIN Catalog.Prices P ON j "
              u"WHERE \tc1 AND c2 GROUP BY \tg1, g2 HAVING h  FOR UPDATE t1, t2 UNION ALL SELECT \tx  "
              u"ORDER BY o1 DESC, Named ");
    EXPECT_EQ(query_->printQueryText(1),
              u"ВЫБРАТЬ РАЗЛИЧНЫЕ ПЕРВЫЕ 10 \ta, \tb Named ИЗ Catalog.Goods T ВНУТРЕННЕЕ СОЕДИНЕНИЕ Catalog.Prices P "
              u"ПО j ГДЕ \tc1 И c2 СГРУППИРОВАТЬ ПО \tg1, g2 ИМЕЮЩИЕ h  ДЛЯ ИЗМЕНЕНИЯ t1, t2 ОБЪЕДИНИТЬ ВСЕ "
              u"ВЫБРАТЬ \tx  УПОРЯДОЧИТЬ ПО o1 УБЫВ, Named ");
}

TEST_F(QueryPrinterTest, ForUpdateWithoutTablesAndNestedOrderBy) {
    select(u"a");
    query_->forUpdate() = true;
    EXPECT_EQ(query_->printQueryText(0), u"SELECT \ta FOR UPDATE  ");
    auto nested = QueryTranslator::newTranslator();
    // Once it has a parent, this query prints without its ORDER BY entry; the root in EveryClause
    // prints its own.
    nested->setParent(query_.get());
    nested->selectItems().push_back(field(text_leaf(u"b")));
    nested->printedOrderItems() = {order_entry(field(text_leaf(u"b")))};
    EXPECT_EQ(nested->printQueryText(0), u"SELECT \tb ");
}

TEST_F(QueryPrinterTest, ASubqueryKeepsItsFinalBlankInsideItsParentheses) {
    select(u"a");
    from(u"Catalog.Goods", u"T");
    auto nested = QueryTranslator::newTranslator();
    nested->setParent(query_.get());
    nested->selectItems().push_back(field(text_leaf(u"b")));
    nested->sources().push_back(std::make_shared<QuerySource>(u"Catalog.Prices", u"", false));
    query_->whereConditions().push_back(ExprNodeRef(new InSubqueryNode(text_leaf(u"a").get(), nested.get())));
    EXPECT_EQ(query_->printQueryText(0),
              u"SELECT \ta FROM Catalog.Goods T WHERE \ta IN (SELECT \tb FROM Catalog.Prices ) ");
    EXPECT_EQ(query_->printQueryText(1), u"ВЫБРАТЬ \ta ИЗ Catalog.Goods T ГДЕ \ta В (ВЫБРАТЬ \tb ИЗ Catalog.Prices ) ");
}

}  // namespace
}  // namespace korvane::query
