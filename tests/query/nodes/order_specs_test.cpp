// The order specifications a run builds from the ordering items, and the expansion of T.* items.
#include <gtest/gtest.h>

#include <stdexcept>

#include "query/field_fixtures.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/node_test_support.h"
#include "schema/record_buffer.h"

namespace korvane::query {
namespace {

using fixtures::Tables;

TEST(OrderSpecs, SpecsTakeTheMappedColumnsAndTheReaders) {
    Tables tables;
    auto query = tables.translator();
    auto source = Tables::addSource(*query, u"T", tables.t);
    // Item 0 a Boolean stored negated (its order is reversed), item 1 a plain number.
    for (IColumn* field : {tables.flag.get(), tables.t->columns()[4].get()}) {
        auto item = std::make_shared<QueryField>(ExprNodeRef(new FieldRefNode(source.get(), field, nullptr)));
        query->selectItems().push_back(item);
    }
    query->resultColumnMap() = {2, 0, 1};
    query->columnItemMap() = {0, 1, 1};
    OrderItem ordered;
    ordered.direction = 3;
    ordered.indexWords[OrderItem::keyIndex] = 0;
    ordered.indexWords[OrderItem::parentIndex] = 2;
    ordered.indexWords[OrderItem::valueIndex] = 1;
    ordered.indexWords[OrderItem::followerCount] = 2;
    query->orderItems() = {ordered};
    // The second list is the expanded ordering of the query's own rows; a grouping's entries
    // are not part of it.
    OrderItem expanded;
    expanded.indexWords[OrderItem::valueIndex] = 2;
    query->mainExpandedOrderItems() = {expanded};
    OrderItem grouped;
    grouped.indexWords[OrderItem::valueIndex] = 1;
    query->groupingOrderItems()[5] = {grouped};

    core::InterfacePtr<RecordBuffer> buffer(new RecordBuffer());
    auto reader = buffer.query<IRecordReader>();
    OrderColumnSpecList first, second;
    query->fillOrderSpecs(reader.get(), first, second);
    ASSERT_EQ(first.specs.size(), 1u);
    const OrderColumnSpec& spec = first.specs[0];
    EXPECT_EQ(spec.flags, 3);
    EXPECT_EQ(spec.ownColumn, 2);
    EXPECT_EQ(spec.ownReserved, 2);
    EXPECT_EQ(spec.parentColumn, 1);
    EXPECT_EQ(spec.fieldIndex, 1);
    EXPECT_EQ(spec.column, 0);
    EXPECT_EQ(spec.columnCount, 2);
    EXPECT_TRUE(spec.reversed) << "column 0 belongs to the negated item";
    EXPECT_EQ(spec.rowReader.get(), reader.get());
    EXPECT_EQ(first.readers.size(), 1u);
    ASSERT_EQ(second.specs.size(), 1u);
    EXPECT_EQ(second.specs[0].column, 1);
    EXPECT_EQ(second.specs[0].groupingNumber, -1);
    EXPECT_FALSE(second.specs[0].reversed);

    // A column of a column-set item lies at its offset after the item's first column.
    query->partColumnMaps() = {{}, {0, 1}, {}};
    OrderItem inSet;
    inSet.indexWords[OrderItem::valueIndex] = 1;
    inSet.indexWords[OrderItem::valueColumn] = 1;
    query->orderItems() = {inSet};
    query->fillOrderSpecs(reader.get(), first, second);
    ASSERT_EQ(first.specs.size(), 1u);
    EXPECT_EQ(first.specs[0].column, 1);
    EXPECT_EQ(first.specs[0].columnCount, 0);

    query->columnItemMap() = {0};
    EXPECT_THROW(query->fillOrderSpecs(reader.get(), first, second), std::out_of_range);
}

TEST(TableStar, ANameEndingInStarBecomesTheTablesName) {
    ExprNodeRef star(new FieldRefNode(u"T.Items.*"));
    ASSERT_TRUE(QueryTranslator::expandTableStar(star));
    EXPECT_EQ(star->kindId(), node_kind::field_ref);
    EXPECT_EQ(star->name(), u"T.Items");
    ExprNodeRef plain(new FieldRefNode(u"T.Items"));
    EXPECT_FALSE(QueryTranslator::expandTableStar(plain));
    ExprNodeRef constant = korvane::query::testing::constant(core::Value(1));
    EXPECT_FALSE(QueryTranslator::expandTableStar(constant));
    ExprNodeRef none;
    EXPECT_FALSE(QueryTranslator::expandTableStar(none));
}

}  // namespace
}  // namespace korvane::query
