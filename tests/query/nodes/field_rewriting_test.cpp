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

using namespace korvane::query::testing;
using fixtures::Tables;
using korvane::testing::column_setup;
using korvane::testing::make_data_column;

// Builds small query trees by hand, runs one of the translator's three rewrites on them and checks
// which nodes come out. The nested-table rewrite swaps the node inside the caller's reference and
// reports whether it did so, while the select-item rewrite leaves its input alone and returns the
// node to use. Rebinding changes the field of a path node in place and also works through its
// children. Many checks compare pointers rather than contents, because the difference between the
// same node and an equal copy is part of what is tested.
TEST(FieldRewritingTest, ANestedTableFieldBecomesAColumnSetOfItsFields) {
    Tables tables;
    auto query = tables.translator();
    auto source = Tables::addSource(*query, u"T", tables.t);
    ExprNodeRef place(new FieldRefNode(source.get(), tables.items.get(), nullptr));
    EXPECT_TRUE(query->expandNestedTableField(place));
    ASSERT_EQ(place->kindId(), node_kind::column_set);
    EXPECT_EQ(place->operandCount(), 2);

    // The old pointer is kept so that a refusal can be told from a replacement by an equal node:
    // false has to mean the reference was not touched.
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
    // The raw pointer is used later to compare operands; setHolder keeps the set alive meanwhile.
    auto* set = new ColumnSetNode(ColumnSetNode::EmptyTable{});
    ExprNodeRef setHolder(set);
    // Each constant equals its position, so the value found later tells which operand was picked.
    for (int i = 0; i < 3; ++i) set->append(constant(i).get());
    query->selectItems().push_back(std::make_shared<QueryField>(sum));
    query->selectItems().push_back(std::make_shared<QueryField>(setHolder));

    // Item 0 is a single expression, so with column -1 the reference resolves to the item's own
    // node, not to a copy.
    ExprNodeRef toSum(new FieldRefNode(0, -1));
    EXPECT_EQ(query->expandSelectItemReference(toSum.get()).get(), sum.get());

    struct Case {
        int32_t column;
        int expected;
    };
    // Column 2 picks the operand with value 2; column -1 falls back to the first operand, value 0.
    for (const Case& c : {Case{2, 2}, Case{-1, 0}}) {
        SCOPED_TRACE(c.column);
        ExprNodeRef toSet(new FieldRefNode(1, c.column));
        ExprNodeRef copy = query->expandSelectItemReference(toSet.get());
        ASSERT_EQ(copy->kindId(), node_kind::column_set);
        ASSERT_EQ(copy->operandCount(), 1);
        // The value matches but the node differs, so later changes to the result cannot reach the
        // select item's own set.
        EXPECT_NE(copy->operand(0), set->operand(c.expected));
        EXPECT_EQ(copy->operand(0)->evaluate().toNumeric(), core::Numeric(c.expected));
    }

    ExprNodeRef other = constant(7);
    EXPECT_EQ(query->expandSelectItemReference(other.get()).get(), other.get());
}

// A data column with its own id and the id of the stored field it is bound to.
core::InterfacePtr<IColumn> bound_column(const char16_t* name, int32_t ownId, const core::CompositeID& boundId) {
    core::InterfacePtr<DataColumn> column(new DataColumn());
    column->setup(column_setup(name, name, name, {}, nullptr, ownId), 0, DataColumnIds(), boundId);
    return core::InterfacePtr<IColumn>(static_cast<IDataColumn*>(column.get()));
}

TEST(FieldRewritingTest, PathsAreBoundAgainByTheBoundIdsOfTheirFields) {
    auto query = QueryTranslator::newTranslator();
    // The table's stored fields: 1 and 3. The leaf's own id (1) is not what it is bound to (3).
    auto first = make_data_column(column_setup(u"A", u"А", u"A", {}, nullptr, 1));
    auto third = make_data_column(column_setup(u"C", u"В", u"C", {}, nullptr, 3));
    auto table = korvane::testing::make_table_with_columns(u"Tab", u"Tab", {}, {first, third});
    // The own id 1 is also the id of the first stored field, so a lookup by the wrong id would
    // still succeed; only the pointer comparison below tells the two apart.
    auto boundToThird = bound_column(u"L", 1, core::CompositeID(3));

    auto bound = std::make_shared<FieldPathNode>(table.get(), nullptr, boundToThird.get());
    EXPECT_TRUE(query->rebindFieldPath(*bound, false));
    EXPECT_EQ(bound->field.get(), third.get()) << "the bound id names the field, not the own id";

    // Bound to nothing: the empty id, the data access layer's "none" (-1), an id the table lacks.
    for (const core::CompositeID& id : {core::CompositeID(), core::CompositeID(-1), core::CompositeID(7)}) {
        auto column = bound_column(u"L", 1, id);
        auto unbound = std::make_shared<FieldPathNode>(table.get(), nullptr, column.get());
        EXPECT_FALSE(query->rebindFieldPath(*unbound, false));
        EXPECT_EQ(unbound->field.get(), column.get());

        // The flag decides what happens to children that cannot be bound: false keeps them, true
        // removes them. The result is false both times, since nothing was bound. The same parent
        // serves both calls, so the keeping call must come first.
        FieldPathNode parent;
        parent.children.nodes = {unbound};
        EXPECT_FALSE(query->rebindFieldPath(parent, false));
        EXPECT_EQ(parent.children.size(), 1u);
        EXPECT_FALSE(query->rebindFieldPath(parent, true));
        EXPECT_TRUE(parent.children.empty());
    }

    FieldPathNode mixed;
    auto noBinding = bound_column(u"L", 1, core::CompositeID());
    mixed.children.nodes = {std::make_shared<FieldPathNode>(table.get(), nullptr, noBinding.get()),
                            std::make_shared<FieldPathNode>(table.get(), nullptr, boundToThird.get())};
    // One bound child is enough for true. The unbound one is dropped, so the survivor moves from
    // position 1 to 0.
    EXPECT_TRUE(query->rebindFieldPath(mixed, true));
    ASSERT_EQ(mixed.children.size(), 1u);
    EXPECT_EQ(mixed.children.nodes[0]->field.get(), third.get());
}

}  // namespace
}  // namespace korvane::query
