// Constant folding of the clauses, the column layout of GROUP BY items and the column maps.
#include "query/parser/layout_passes.h"

#include <gtest/gtest.h>

#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/comparison_nodes.h"
#include "query/parser/query_model_support.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// These tests fill a translator's clause lists directly, without parsing, run one layout pass at a
// time and read back what it left in the model. The passes work on shared items in place, so a
// test keeps its own pointer to an item and looks at it after the pass. Column widths matter
// throughout: an item may take several engine columns, and the maps turn column numbers into item
// numbers and back.
class LayoutPassesTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        query_ = QueryTranslator::newTranslator();
        query_->reset();
    }
    void TearDown() override {
        // The translator is let go while the module is still started, before the base class takes
        // it down.
        query_ = nullptr;
        StartedModuleTest::TearDown();
    }
    core::InterfacePtr<QueryTranslator> query_;
};

TEST_F(LayoutPassesTest, ConstantClausesFold) {
    query_->whereConditions().push_back(binary<EqualNode>(constant(1), constant(1)));
    query_->selectItems().push_back(field(binary<AddNode>(constant(1), constant(2))));
    // Folding replaces nodes inside the clauses: 1 = 1 becomes the constant TRUE and 1 + 2 becomes
    // 3, which is what buildSql then writes.
    query_->foldClauseConstants();
    ASSERT_EQ(query_->whereConditions()[0]->kindId(), node_kind::constant);
    EXPECT_EQ(query_->whereConditions()[0]->evaluate(), core::Value(true));
    EXPECT_EQ(query_->selectItems()[0]->node->evaluate(), core::Value(3));
    query_->buildSql();
    EXPECT_EQ(query_->statementText(), u"SELECT\n3\nWHERE\nTRUE\n");

    query_->reset();
    // With parameters deferred the same condition is left alone, so its node is still the
    // comparison.
    query_->setParametersDeferred(true);
    query_->whereConditions().push_back(binary<EqualNode>(constant(1), constant(1)));
    query_->foldClauseConstants();
    EXPECT_EQ(query_->whereConditions()[0]->kindId(), node_kind::equal);
}

TEST_F(LayoutPassesTest, AConstantNodeIsNotWrappedAgain) {
    ExprNodeRef c = constant(5);
    // The very same node comes back, not an equal copy; the text leaf below, which is not a
    // constant, is returned unchanged too.
    EXPECT_EQ(fold_constant_node(c).get(), c.get());
    ExprNodeRef leaf = text_leaf(u"x");
    EXPECT_EQ(fold_constant_node(leaf).get(), leaf.get());
}

TEST_F(LayoutPassesTest, ColumnMaps) {
    const int32_t counts[] = {1, 3, 2};
    for (int32_t count : counts) {
        auto item = field(text_leaf(u"x"));
        item->count = count;
        query_->selectItems().push_back(item);
    }
    query_->selectItems()[1]->indexes = {1, 2};
    query_->buildColumnMaps();
    // First columns are running sums of the widths 1, 3 and 2: item 1 starts at 0 + 1 = 1 and item
    // 2 at 1 + 3 = 4. The second map goes the other way, one entry per column.
    EXPECT_EQ(query_->resultColumnMap(), (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(query_->columnItemMap(), (std::vector<int32_t>{0, 1, 1, 1, 2, 2}));
    std::vector<int32_t> items;
    for (int32_t column = 0; column < 6; ++column) items.push_back(query_->itemOfColumn(column));
    EXPECT_EQ(items, (std::vector<int32_t>{0, 1, 1, 1, 2, 2}));
    // A column beyond the map is returned as it is.
    EXPECT_EQ(query_->itemOfColumn(99), 99);
    EXPECT_EQ(query_->partColumnMaps()[1], (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(query_->partOfColumn(3, 0), 0);
    // Column 3 belongs to item 1, whose parts start at 0 and 1, so offset 2 falls in part 1.
    // Offset 7 is past the item, column 0 has an item without parts and column 40 no item; in
    // these cases the offset itself comes back.
    EXPECT_EQ(query_->partOfColumn(3, 2), 1);
    EXPECT_EQ(query_->partOfColumn(3, 7), 7);
    EXPECT_EQ(query_->partOfColumn(0, 5), 5);
    EXPECT_EQ(query_->partOfColumn(40, 1), 1);
}

TEST_F(LayoutPassesTest, GroupItemsTakeTheLayoutOfTheirSelectItem) {
    auto item = field(text_leaf(u"x"));
    item->count = 3;
    item->itemFlag = true;
    query_->selectItems().push_back(item);
    auto same = field(text_leaf(u"x"));
    auto other = field(text_leaf(u"y"));
    query_->addGroupItem(same);
    query_->addGroupItem(other);
    auto part = QueryTranslator::newTranslator();
    auto partItem = field(text_leaf(u"z"));
    partItem->count = 2;
    part->selectItems().push_back(partItem);
    auto partGroup = field(text_leaf(u"z"));
    part->addGroupItem(partGroup);
    query_->addUnionPart(part.get(), false);
    // A group item with the same expression as a select item takes over its count and flag; y
    // matches nothing and keeps its own. The union part is handled in the same call, against its
    // own select list.
    query_->normalizeColumnSets();
    EXPECT_EQ(same->count, 3);
    EXPECT_TRUE(same->itemFlag);
    EXPECT_EQ(other->count, 1);
    EXPECT_FALSE(other->itemFlag);
    EXPECT_EQ(partGroup->count, 2);
}

}  // namespace
}  // namespace korvane::query
