// TOTALS aggregates tied to select columns, the aggregates taken from the select list, and the
// value types of result columns over UNION parts.
#include <gtest/gtest.h>

#include "platform/core/value_table_interfaces.h"
#include "query/compiler/result_columns.h"
#include "query/field_fixtures.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/query_model_support.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using namespace korvane::query::testing;

class TotalsColumnsTest : public ::testing::Test {
public:
    void SetUp() override { fresh(); }
    // Replaces the whole query, so a case starts without select items or aggregates from the one
    // before. Nodes bound earlier belong to the old query and must not be carried over.
    void fresh() {
        query_ = tables_.translator();
        Tables::addSource(*query_, u"", tables_.a);
        Tables::addSource(*query_, u"", tables_.b, u"Q_000_T_002");
    }
    // The check resolves the name against the sources of the current query, so those must have
    // been added first.
    ExprNodeRef bound(const core::wstring& name) {
        ExprNodeRef node(new FieldRefNode(name));
        node->check(*query_, nullptr, 0);
        return node;
    }
    static ExprNodeRef sum(const ExprNodeRef& operand) { return ExprNodeRef(new SumNode(operand.get())); }
    // The visible count is recomputed after each addition, so every column a test selects counts
    // as visible.
    void select(ExprNodeRef node) {
        query_->selectItems().push_back(field(std::move(node)));
        query_->visibleItemCount() = static_cast<int32_t>(query_->selectItems().size());
    }
    void total(ExprNodeRef node) {
        query_->totalsAggregates()[0].push_back(QueryTranslator::TotalsAggregate{std::move(node)});
    }

    Tables tables_;
    core::InterfacePtr<QueryTranslator> query_;
};

TEST_F(TotalsColumnsTest, AggregatesOfTheListTieToSelectColumns) {
    select(bound(u"A.Name"));
    select(bound(u"A.Amount"));
    total(sum(bound(u"A.Amount")));
    // The operand of the SUM is matched with the select columns: A.Amount is the second of them,
    // hence index 1.
    query_->bindTotalsAggregates();
    const auto& top = query_->totalsAggregates()[0];
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].selectIndex, 1);
    EXPECT_EQ(top[0].columnIndex, -1);
    EXPECT_EQ(query_->topTotalsAggregateCount(), 1);

    struct Case {
        const char* what;
        std::function<void(TotalsColumnsTest&)> build;
        int32_t code;
    };
    // Each case adds to the same base, A.Name and A.Amount. A.Owner is not among them and gives
    // 22, two sums over A.Amount give 23, B.Amount is selected but composite and gives 40, and
    // A.Amount without SUM gives 21.
    const Case cases[] = {
        {"a value that is no select column", [](TotalsColumnsTest& t) { t.total(sum(t.bound(u"A.Owner"))); }, 22},
        {"the same select expression twice",
         [](TotalsColumnsTest& t) {
             t.total(sum(t.bound(u"A.Amount")));
             t.total(sum(t.bound(u"A.Amount")));
         },
         23},
        {"a composite value",
         [](TotalsColumnsTest& t) {
             t.select(t.bound(u"B.Amount"));
             t.total(sum(t.bound(u"B.Amount")));
         },
         40},
        {"no aggregate", [](TotalsColumnsTest& t) { t.total(t.bound(u"A.Amount")); }, 21},
    };
    for (const Case& c : cases) {
        // Must come before the selects, which would otherwise add to the query of the previous
        // case.
        fresh();
        select(bound(u"A.Name"));
        select(bound(u"A.Amount"));
        c.build(*this);
        EXPECT_EQ(select_error([&] { query_->bindTotalsAggregates(); }),
                  std::make_pair(c.code, select_error_text(c.code, u"")))
            << c.what;
    }
}

TEST_F(TotalsColumnsTest, WithoutAListEverySingleAggregateIsTotalled) {
    query_->grouped() = true;
    // An empty grouping stands in for the BY list, as the query here is built by hand and not
    // parsed.
    query_->totalsGroupings()[0].push_back(ParsedItem{});
    select(bound(u"A.Name"));
    select(sum(bound(u"A.Amount")));
    query_->expandTotalsColumns();
    const auto& top = query_->totalsAggregates()[0];
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].selectIndex, 1);
    // The pointers are equal: the total shares the node of the select column instead of holding a
    // copy, so a change to one shows in the other.
    EXPECT_EQ(top[0].expression.get(), query_->selectItems()[1]->node.get());

    // Clears what the first expansion added, so that the aggregates are taken from the select list
    // again. The new third column, SUM(A.Amount) + 1, contains an aggregate without being one, and
    // that is error 21.
    query_->totalsAggregates().clear();
    select(binary<AddNode>(sum(bound(u"A.Amount")), constant(core::Value(core::Numeric(1)))));
    EXPECT_EQ(select_error([&] { query_->expandTotalsColumns(); }), std::make_pair(21, select_error_text(21, u"")));
}

TEST_F(TotalsColumnsTest, ResultTypesWidenOverUnionParts) {
    auto part = tables_.translator();
    query_->addUnionPart(part.get(), true);
    select(leaf(u"N", core::TypeDomainPattern(core::type_id_number)));
    part->selectItems().push_back(field(leaf(u"S", string_type(10))));
    // The part goes first, so its string type is known when the root combines the types of both.
    part->computeResultColumns();
    query_->computeResultColumns();
    EXPECT_EQ(part->selectItems()[0]->resultType.types(), (std::vector<core::GUID>{core::type_id_string}));
    // The root's number is joined by the part's string and by the root column type. The part
    // itself keeps its string alone, so the widening goes from the parts to the root and not back.
    EXPECT_EQ(query_->selectItems()[0]->resultType.types(),
              (std::vector<core::GUID>{core::type_id_number, core::type_id_string, core::type_id_root_column}));
    EXPECT_EQ(query_->selectItems()[0]->value.domain(), query_->selectItems()[0]->resultType);
}

TEST_F(TotalsColumnsTest, ANestedTableColumnGivesAValueTableColumnPerNestedColumn) {
    Tables::addSource(*query_, u"T", tables_.t, u"Q_000_T_003");
    ExprNodeRef place = bound(u"T.Items");
    ASSERT_TRUE(query_->expandNestedTableField(place));
    // The field was checked once by bound(); the check is repeated after the expansion, before the
    // node is selected.
    place->check(*query_, nullptr, 0);
    select(place);
    query_->computeResultColumns();
    // The column's value holds an empty-handed description of the nested rows: a value table whose
    // columns carry the names, types and widths.
    auto table = query_->selectItems()[0]->value.value().getObject<core::IValueTableBase>();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->columnCount(), 2);
    const char16_t* names[] = {u"Qty", u"Price"};
    for (int32_t j = 0; j < 2; ++j) {
        core::VTColumnInfo info;
        ASSERT_TRUE(table->columnInfo(table->columnID(j), info));
        EXPECT_EQ(info.name0, names[j]);
        EXPECT_EQ(info.title, names[j]);
        // A Number column of the root query, which also holds the root column type.
        EXPECT_EQ(info.type.types(), (std::vector<core::GUID>{core::type_id_number, core::type_id_root_column}));
        // The width is derived from the final type, root column type included, and not from the
        // number type alone.
        EXPECT_EQ(info.width, type_display_width(info.type));
    }
}

}  // namespace
}  // namespace korvane::query
