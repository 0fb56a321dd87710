// The rewriting of field references: nested-table fields into column sets, select-item references
// into the items' expressions, and paths bound again by their fields' ids.
#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "query/field_fixtures.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace testing;
using fixtures::Tables;
using korvane::testing::column_setup;
using korvane::testing::make_data_column;

TEST(FieldRewritingTest, ANestedTableFieldBecomesAColumnSetOfItsFields) {
    Tables tables;
    auto query = tables.translator();
    auto source = Tables::addSource(*query, u"T", tables.t);
    ExprNodeRef place(new FieldRefNode(source.get(), tables.items.get(), nullptr));
    EXPECT_TRUE(query->expandNestedTableField(place));
    ASSERT_EQ(place->kindId(), node_kind::column_set);
    EXPECT_EQ(place->operandCount(), 2);

    ExprNodeRef plain(new FieldRefNode(source.get(), tables.t->columns()[4].get(), nullptr));
    ExprNode* before = plain.get();
    EXPECT_FALSE(query->expandNestedTableField(plain));
    EXPECT_EQ(plain.get(), before);
    ExprNodeRef notAField = constant(1);
    EXPECT_FALSE(query->expandNestedTableField(notAField));
}

TEST(FieldRewritingTest, ASelectItemReferenceBecomesTheItemsExpression) {
    auto query = QueryTranslator::newTranslator();
    ExprNodeRef sum(new SumNode(leaf(u"X", core::TypeDomainPattern(core::type_id_number)).get()));
    auto* set = new ColumnSetNode(ColumnSetNode::EmptyTable{});
    ExprNodeRef setHolder(set);
    for (int i = 0; i < 3; ++i) set->append(constant(i).get());
    query->selectItems().push_back(std::make_shared<QueryField>(sum));
    query->selectItems().push_back(std::make_shared<QueryField>(setHolder));

    ExprNodeRef toSum(new FieldRefNode(0, -1));
    EXPECT_EQ(query->expandSelectItemReference(toSum.get()).get(), sum.get());

    struct Case {
        int32_t column;
        int expected;
    };
    for (const Case& c : {Case{2, 2}, Case{-1, 0}}) {
        SCOPED_TRACE(c.column);
        ExprNodeRef toSet(new FieldRefNode(1, c.column));
        ExprNodeRef copy = query->expandSelectItemReference(toSet.get());
        ASSERT_EQ(copy->kindId(), node_kind::column_set);
        ASSERT_EQ(copy->operandCount(), 1);
        EXPECT_NE(copy->operand(0), set->operand(c.expected));
        EXPECT_EQ(copy->operand(0)->evaluate().toNumeric(), core::Numeric(c.expected));
    }

    ExprNodeRef other = constant(7);
    EXPECT_EQ(query->expandSelectItemReference(other.get()).get(), other.get());
}

TEST(FieldRewritingTest, PathsAreBoundAgainByTheirFieldsIds) {
    auto query = QueryTranslator::newTranslator();
    auto stored = make_data_column(column_setup(u"A", u"А", u"A", {}, nullptr, 1));
    auto table = korvane::testing::make_table_with_columns(u"Tab", u"Tab", {}, {stored});
    auto sameId = make_data_column(column_setup(u"A", u"А", u"A2", {}, nullptr, 1));
    auto noId = make_data_column(column_setup(u"B", u"Б", u"B", {}, nullptr, 0));

    auto bound = std::make_shared<FieldPathNode>(table.get(), nullptr, sameId.get());
    EXPECT_TRUE(query->rebindFieldPath(*bound, false));
    EXPECT_EQ(bound->field.get(), stored.get());

    auto unbound = std::make_shared<FieldPathNode>(table.get(), nullptr, noId.get());
    EXPECT_FALSE(query->rebindFieldPath(*unbound, false));
    EXPECT_EQ(unbound->field.get(), noId.get());

    FieldPathNode parent;
    parent.children.nodes = {unbound};
    EXPECT_FALSE(query->rebindFieldPath(parent, false));
    EXPECT_EQ(parent.children.size(), 1u);
    EXPECT_FALSE(query->rebindFieldPath(parent, true));
    EXPECT_TRUE(parent.children.empty());

    FieldPathNode mixed;
    mixed.children.nodes = {std::make_shared<FieldPathNode>(table.get(), nullptr, noId.get()),
                            std::make_shared<FieldPathNode>(table.get(), nullptr, sameId.get())};
    EXPECT_TRUE(query->rebindFieldPath(mixed, true));
    EXPECT_EQ(mixed.children.size(), 1u);
}

}  // namespace
}  // namespace korvane::query
