// The ordering expansion of reference fields and the positions that carry ORDER BY and TOTALS of a
// UNION from its main query to its parts.
#include <gtest/gtest.h>

#include <array>

#include "query/field_fixtures.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using fixtures::number_column;
using fixtures::Tables;
using namespace korvane::query::testing;

// Checks how ORDER BY and TOTALS of a main query become positions in its select list and how a
// UNION part turns such positions back into entries of its own. The main query query_ reads tables
// A and T. Tests bind fields against it, fill select lists with them, and then either compute
// positions from the main query or hand positions written by hand to a part.
class UnionPositionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        query_ = tables_.translator();
        Tables::addSource(*query_, u"", tables_.a);
        Tables::addSource(*query_, u"", tables_.t, u"Q_000_T_002");
    }
    // Resolves the name against the sources of query_, even when the node later goes into the
    // select list of a part.
    ExprNodeRef bound(const core::wstring& name) {
        ExprNodeRef node(new FieldRefNode(name));
        node->check(*query_, nullptr, 0);
        return node;
    }
    // Keeps the visible item count equal to the list size, so each item added here is a visible
    // one.
    void select(QueryTranslator& query, ExprNodeRef node) {
        query.selectItems().push_back(field(std::move(node)));
        query.visibleItemCount() = static_cast<int32_t>(query.selectItems().size());
    }
    // The leaf fields of the path of each entry's field, by name.
    static std::vector<std::vector<core::wstring>> leaves(const std::vector<OrderItem>& entries) {
        // The cast below is unchecked, so pass only entries whose expression is a field reference;
        // a constant must not come here.
        std::vector<std::vector<core::wstring>> out;
        for (const OrderItem& entry : entries) {
            std::vector<core::wstring> names;
            auto& field = static_cast<FieldRefNode&>(*entry.expression->node);
            for (const auto& node : field.path().nodes) names.push_back(node->field->name(0));
            out.push_back(names);
        }
        return out;
    }

    Tables tables_;
    core::InterfacePtr<QueryTranslator> query_;
};

// An ordering by a reference becomes one entry per ordering field of its table, and each entry
// keeps the direction of the one it replaces: T.Customer gives A1 and A2, both with direction 1.
TEST_F(UnionPositionsTest, AutoOrderExpandsReferencesByTheOrderingFieldsOfTheirTables) {
    korvane::testing::set_field_list(tables_.a.get(), nullptr, {number_column(u"A1"), number_column(u"A2")});
    OrderItem byCustomer = order_entry(field(bound(u"T.Customer")), true);
    std::vector<OrderItem> out;
    EXPECT_TRUE(query_->expandAutoOrder(byCustomer, out));
    EXPECT_EQ(leaves(out), (std::vector<std::vector<core::wstring>>{{u"A1"}, {u"A2"}}));
    for (const OrderItem& entry : out) {
        EXPECT_TRUE(entry.generated);
        EXPECT_EQ(entry.direction, 1);
    }

    // With two target tables the fields pair up by rank and the longer list sets the number of
    // entries: A1 with B1, then B2 and B3 alone.
    korvane::testing::set_field_list(tables_.a.get(), nullptr, {number_column(u"A1")});
    korvane::testing::set_field_list(tables_.b.get(), nullptr,
                                     {number_column(u"B1"), number_column(u"B2"), number_column(u"B3")});
    out.clear();
    EXPECT_TRUE(query_->expandAutoOrder(order_entry(field(bound(u"T.Ref"))), out));
    EXPECT_EQ(leaves(out), (std::vector<std::vector<core::wstring>>{{u"A1", u"B1"}, {u"B2"}, {u"B3"}}));

    for (const char16_t* plain : {u"T.Qty"}) {
        out.clear();
        const OrderItem entry = order_entry(field(bound(plain)));
        EXPECT_FALSE(query_->expandAutoOrder(entry, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].expression, entry.expression);
    }
    out.clear();
    // A constant passes through like a plain field: the result is false and one entry comes out.
    // Only the size is checked, as leaves() cannot read a constant.
    EXPECT_FALSE(query_->expandAutoOrder(order_entry(field(constant(core::Value(core::Numeric(1))))), out));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(UnionPositionsTest, MainQueryPositions) {
    auto part = tables_.translator();
    query_->addUnionPart(part.get(), true);
    select(*query_, bound(u"A.Name"));
    select(*query_, bound(u"A.Amount"));
    OrderItem tied = order_entry(query_->selectItems()[1], true);
    // This entry names its select item by index, while the next one leaves the index unset and
    // must be found by its expression, A.Name at 0.
    tied.selectIndex = 1;
    query_->orderItems() = {tied, order_entry(field(bound(u"A.Name")))};
    ParsedItem overall;
    overall.overall = true;
    ParsedItem byName;
    byName.expression = bound(u"A.Name");
    byName.hierarchy = true;
    query_->totalsGroupings()[0] = {overall, byName};
    query_->computeUnionPositions();

    // Each row reads select index, column index, flags, count.
    auto words = [](const std::vector<QueryTranslator::PositionEntry>& positions) {
        std::vector<std::array<int32_t, 4>> out;
        for (const auto& p : positions) out.push_back({p.selectIndex, p.columnIndex, p.flags, p.count});
        return out;
    };
    EXPECT_EQ(words(query_->orderPositions()), (std::vector<std::array<int32_t, 4>>{{1, -1, 1, 0}, {0, -1, 0, 0}}));
    // The overall grouping has no select item, hence -1 with flag 0x10; the hierarchy grouping by
    // A.Name gives item 0 with flag 2.
    EXPECT_EQ(words(query_->totalsPositions()),
              (std::vector<std::array<int32_t, 4>>{{-1, -1, 0x10, 0}, {0, -1, 2, 0}}));

    // A.Owner is not in the select list, so it has no position to pass to the parts and error 27
    // is raised.
    query_->orderItems().push_back(order_entry(field(bound(u"A.Owner"))));
    EXPECT_EQ(select_error([&] { query_->computeUnionPositions(); }), std::make_pair(27, select_error_text(27, u"")));
}

TEST_F(UnionPositionsTest, PartsRebuildTheirOrderingAndTotals) {
    auto part = tables_.translator();
    query_->addUnionPart(part.get(), true);
    Tables::addSource(*part, u"", tables_.a);
    select(*part, bound(u"A.Name"));
    select(*part, bound(u"A.Amount"));
    // Item 1, direction 1, and a count of 2 that must come back as expansionCount.
    part->parentOrderPositions() = {{1, -1, 1, 2}};
    // Flags 3 combine 2 for hierarchy and 1 for element totals.
    part->parentTotalsPositions() = {{-1, -1, 0x10, 0}, {0, -1, 3, 0}};
    part->applyUnionPositions();
    ASSERT_EQ(part->orderItems().size(), 1u);
    const OrderItem& entry = part->orderItems()[0];
    EXPECT_EQ(entry.expression, part->selectItems()[1]);
    EXPECT_EQ(entry.selectIndex, 1);
    EXPECT_EQ(entry.direction, 1);
    EXPECT_EQ(entry.expansionCount, 2);
    const auto& groupings = part->totalsGroupings()[0];
    ASSERT_EQ(groupings.size(), 2u);
    EXPECT_TRUE(groupings[0].overall);
    EXPECT_FALSE(groupings[0].expression);
    EXPECT_EQ(groupings[1].expression->sourceIndex(), 0);
    EXPECT_TRUE(groupings[1].hierarchy);
    EXPECT_TRUE(groupings[1].elementTotals);

    // an ordering AUTOORDER generated stays with the main query
    auto generated = tables_.translator();
    // The part reads this switch from its main query: position 0 is valid here, yet no entry is
    // built.
    query_->dropUnboundOrderItems() = true;
    query_->addUnionPart(generated.get(), true);
    select(*generated, bound(u"A.Name"));
    generated->parentOrderPositions() = {{0, -1, 0, 0}};
    generated->applyUnionPositions();
    EXPECT_TRUE(generated->orderItems().empty());

    struct Bad {
        QueryTranslator::PositionEntry position;
        bool totals;
    };
    // The part has one item, so indexes 5 and 2 are out of range. The other two have a valid index
    // 0 but break another rule: a column index other than -1 for a plain field, and the overall
    // flag together with a select item.
    for (const Bad& bad :
         {Bad{{5, -1, 0, 0}, false}, Bad{{0, 0, 0, 0}, false}, Bad{{2, -1, 0, 0}, true}, Bad{{0, -1, 0x10, 0}, true}}) {
        auto wrong = tables_.translator();
        // query_ is shared with the block above, which turned the switch on; left on, order
        // positions would build no entries there, so it is turned off before the errors are
        // expected.
        query_->dropUnboundOrderItems() = false;
        query_->addUnionPart(wrong.get(), true);
        select(*wrong, bound(u"A.Name"));
        (bad.totals ? wrong->parentTotalsPositions() : wrong->parentOrderPositions()) = {bad.position};
        EXPECT_EQ(select_error([&] { wrong->applyUnionPositions(); }).first, 27);
    }
}

}  // namespace
}  // namespace korvane::query
