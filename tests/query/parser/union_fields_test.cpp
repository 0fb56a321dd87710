// The cells of select items over a query and its UNION parts: kind cells, the cells of the largest
// component, column sets, and the same starting cell of item i in the root and in every part.
#include <gtest/gtest.h>

#include "query/field_fixtures.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using namespace korvane::query::testing;

class UnionFieldsTest : public ::testing::Test {
protected:
    core::InterfacePtr<QueryTranslator> query(std::initializer_list<const char16_t*> fields) {
        auto made = tables_.translator();
        Tables::addSource(*made, u"", tables_.a);
        Tables::addSource(*made, u"", tables_.b, u"Q_000_T_002");
        Tables::addSource(*made, u"", tables_.t, u"Q_000_T_003");
        for (const char16_t* name : fields) {
            ExprNodeRef node(new FieldRefNode(name));
            node->check(*made, nullptr, 0);
            made->selectItems().push_back(field(node));
        }
        return made;
    }
    static std::vector<std::pair<int32_t, bool>> cells(QueryTranslator& q) {
        std::vector<std::pair<int32_t, bool>> out;
        for (const auto& item : q.selectItems()) out.emplace_back(item->count, item->itemFlag);
        return out;
    }

    Tables tables_;
};

TEST_F(UnionFieldsTest, CellsOfItems) {
    auto alone = query({u"A.Amount", u"B.Amount"});
    alone->matchUnionFields();
    EXPECT_EQ(cells(*alone), (std::vector<std::pair<int32_t, bool>>{{1, false}, {2, false}}));

    auto root = query({u"A.Amount", u"B.Amount", u"A.Name"});
    auto part = query({u"A.Name", u"B.Amount", u"A.Amount"});
    root->addUnionPart(part.get(), true);
    root->matchUnionFields();
    const std::vector<std::pair<int32_t, bool>> expected{{1, false}, {3, true}, {1, false}};
    EXPECT_EQ(cells(*root), expected);
    EXPECT_EQ(cells(*part), expected);
    EXPECT_EQ(root->resultColumnMap(), (std::vector<int32_t>{0, 1, 4}));
    EXPECT_EQ(part->resultColumnMap(), root->resultColumnMap());
}

// A part without ALL compares the items: a value of several kinds over the parts takes a cell per
// kind in the root and in every part, so the next item starts at the same cell everywhere.
TEST_F(UnionFieldsTest, ItemsOfSeveralKindsTakeACellPerKindWithoutAll) {
    const struct {
        bool all;
        std::vector<std::pair<int32_t, bool>> cells;
        std::vector<int32_t> map;
        size_t kindCells;
    } cases[] = {
        {false, {{2, false}, {2, false}, {1, false}}, {0, 2, 4}, 2},
        {true, {{1, false}, {1, false}, {1, false}}, {0, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        auto root = query({u"A.Amount", u"A.Name", u"A.Name"});
        auto part = query({u"A.Name", u"A.Amount", u"A.Name"});
        root->addUnionPart(part.get(), c.all);
        root->matchUnionFields();
        EXPECT_EQ(cells(*root), c.cells) << c.all;
        EXPECT_EQ(cells(*part), c.cells) << c.all;
        EXPECT_EQ(root->resultColumnMap(), c.map) << c.all;
        EXPECT_EQ(part->resultColumnMap(), c.map) << c.all;
        EXPECT_EQ(root->selectItems()[0]->kindCells.size(), c.kindCells) << c.all;
        EXPECT_EQ(part->selectItems()[1]->kindCells.size(), c.kindCells) << c.all;
    }
}

}  // namespace
}  // namespace korvane::query
