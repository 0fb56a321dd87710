// The UNION steps: the check of the parts' select lists, the alignment of the ordering widths and
// the components of a union column.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "fakes/test_table_source_provider.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// A value of `count` components, each a reference column of two part columns.
class ComponentLeaf final : public ExprNode {
public:
    // Each component is built from the two part columns P and Q, so a leaf of one component
    // reports a width of 2 and a leaf of two has four part columns behind it.
    explicit ComponentLeaf(int32_t count) : count_(count) {
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        for (int32_t i = 0; i < count; ++i)
            components_.push_back(korvane::testing::make_composite_value(
                column_setup(u"C", u"C", u"C", {}), {make_data_column(column_setup(u"P", u"P", u"P", {})),
                                                     make_data_column(column_setup(u"Q", u"Q", u"Q", {}))}));
    }
    // The clone is built again from the count, so it has columns of its own: equal in shape to the
    // original's, but different objects when compared by pointer.
    ExprNodeRef clone() const override { return ExprNodeRef(new ComponentLeaf(count_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    int32_t componentCount() const override { return count_; }
    // The index is not checked here; a caller must stay within 0 and componentCount() - 1, which
    // for a count of 0 leaves no valid index.
    core::InterfacePtr<core::IUnknown> component(int32_t index) override {
        return components_[static_cast<size_t>(index)].query<core::IUnknown>();
    }

private:
    int32_t count_;
    std::vector<core::InterfacePtr<IColumn>> components_;
};

ExprNodeRef column_set(int32_t columns) {
    auto* set = new ColumnSetNode(ColumnSetNode::EmptyTable{});
    // The holder takes the node before anything is appended, so the set is owned even if an append
    // throws; the raw pointer stays usable because the holder lives until the return.
    ExprNodeRef holder(set);
    for (int32_t i = 0; i < columns; ++i) set->append(constant(i).get());
    return holder;
}

void select(QueryTranslator& query, std::vector<ExprNodeRef> items) {
    for (const ExprNodeRef& item : items) query.selectItems().push_back(std::make_shared<QueryField>(item));
}

TEST(UnionPartsTest, PartsMustMatchTheHeadsSelectList) {
    struct Case {
        const char* name;
        std::vector<ExprNodeRef> head;
        std::vector<ExprNodeRef> part;
        // The error code expected from the check, or -1 where the lists match and nothing is
        // thrown.
        int expected;
    };
    // The first row has 1 item against 2, and its first pair also mixes a set with a single value,
    // so code 34 instead of 54 shows that the lengths are compared first. In the third row the
    // pair at index 0 agrees and the one at index 1 differs, so the check has to go past the first
    // item. The last row differs only in the constants' values, which do not matter.
    const Case cases[] = {
        {"lengths differ before any item is compared", {column_set(2)}, {constant(1), constant(2)}, 34},
        {"a column set against a single value", {column_set(2), constant(1)}, {constant(1), constant(1)}, 54},
        {"column sets of 2 and 3 columns", {constant(1), column_set(2)}, {constant(1), column_set(3)}, 55},
        {"matching lists", {constant(1), column_set(2)}, {constant(2), column_set(2)}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New translators for each case keep the parts added by an earlier case out of the head's
        // list.
        auto head = QueryTranslator::newTranslator();
        auto part = QueryTranslator::newTranslator();
        select(*head, c.head);
        select(*part, c.part);
        head->addUnionPart(part.get(), false);
        EXPECT_EQ(select_error([&] { head->checkUnionColumns(); }).first, c.expected);
    }
}

// Each position takes the maximum over the head and the parts with as many positions: 1 and 3 give
// 3, 2 and 1 give 2. The result is written to the items of the head and of the matching part
// alike.
TEST(UnionPartsTest, OrderingWidthsTakeTheWidestPart) {
    auto head = QueryTranslator::newTranslator();
    auto wide = QueryTranslator::newTranslator();
    auto unlike = QueryTranslator::newTranslator();
    // Only the last member, the count, varies between the entries; it is the width that the
    // alignment compares.
    auto refs = [](std::vector<int32_t> widths) {
        std::vector<QueryTranslator::PositionEntry> out;
        for (int32_t w : widths) out.push_back(QueryTranslator::PositionEntry{-1, -1, 0, w});
        return out;
    };
    head->orderPositions() = refs({1, 2});
    // The widths are read from the positions but stored in the items' expansionCount, so the items
    // have to exist before the alignment.
    head->orderItems().resize(2);
    wide->orderPositions() = refs({3, 1});
    wide->orderItems().resize(2);
    unlike->orderPositions() = refs({7});  // not as many as the head's: no say in the widths
    unlike->orderItems().resize(1);        // nor as many items: keeps its own
    // A value that is neither the head's 3 nor this part's own position width of 7, so that any
    // write to the item would show.
    unlike->orderItems()[0].expansionCount = 9;
    head->addUnionPart(wide.get(), false);
    head->addUnionPart(unlike.get(), true);
    head->alignUnionOrdering();
    EXPECT_EQ(head->orderItems()[0].expansionCount, 3);
    EXPECT_EQ(head->orderItems()[1].expansionCount, 2);
    EXPECT_EQ(wide->orderItems()[0].expansionCount, 3);
    EXPECT_EQ(wide->orderItems()[1].expansionCount, 2);
    EXPECT_EQ(unlike->orderItems()[0].expansionCount, 9);
}

// Records the steps the driver would run, as "<part>:<step>", and skips them.
class StepRecorder {
public:
    // The observer is set through a static function and captures this, so the recorder must stay
    // at one address and only one can be in use at a time. Answering false leaves the step unrun,
    // which lets the translators here do without sources or select lists.
    explicit StepRecorder(std::map<QueryTranslator*, char> names) : names_(std::move(names)) {
        QueryTranslator::setPassObserver([this](std::string_view step, QueryTranslator& translator) {
            steps.push_back(std::string(1, names_[&translator]) + ":" + std::string(step));
            return false;
        });
    }
    // The observer must be removed before the object goes, or the next pass of any translator
    // would call into a destroyed recorder.
    ~StepRecorder() { QueryTranslator::setPassObserver(nullptr); }
    bool has(const std::string& step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
    // A step that was not recorded gives steps.size(), which is greater than the index of any
    // recorded one. An EXPECT_LT on two steps therefore fails when the left one is absent.
    size_t at(const std::string& step) const { return std::find(steps.begin(), steps.end(), step) - steps.begin(); }
    std::vector<std::string> steps;

private:
    // The keys are plain pointers and keep nothing alive. The translators are declared before the
    // recorder and so outlive it.
    std::map<QueryTranslator*, char> names_;
};

TEST(UnionPartsTest, PartsTakeTheHeadsPositionsAndRunTheirOwnSteps) {
    auto head = QueryTranslator::newTranslator();
    auto first = QueryTranslator::newTranslator();
    auto second = QueryTranslator::newTranslator();
    head->orderPositions() = {QueryTranslator::PositionEntry{0, 0, 0, 1}, QueryTranslator::PositionEntry{1, 2, 0, 2}};
    head->totalsPositions() = {QueryTranslator::PositionEntry{-1, -1, 0x10, 0}};
    head->autoOrder() = true;
    head->addUnionPart(first.get(), false);
    head->addUnionPart(second.get(), true);
    // The recorder has to be in place before the parts are prepared, since the prepasses run
    // inside prepareUnionParts().
    StepRecorder recorder({{head.get(), 'h'}, {first.get(), 'a'}, {second.get(), 'b'}});

    head->prepareUnionParts();
    for (QueryTranslator* part : {first.get(), second.get()}) {
        ASSERT_EQ(part->parentOrderPositions().size(), 2u);
        EXPECT_EQ(part->parentOrderPositions()[1].columnIndex, 2);
        EXPECT_EQ(part->parentOrderPositions()[1].count, 2);
        ASSERT_EQ(part->parentTotalsPositions().size(), 1u);
        EXPECT_EQ(part->parentTotalsPositions()[0].flags, 0x10);
        EXPECT_TRUE(part->autoOrder());
    }
    // Each part runs its prepasses, in text order; the head runs none of its own here.
    EXPECT_TRUE(recorder.has("a:bindSources 0"));
    EXPECT_LT(recorder.at("a:bindSources 0"), recorder.at("b:bindSources 0"));
    EXPECT_FALSE(recorder.has("h:bindSources 0"));

    // Positions the head changed before the analysis reach the parts again.
    head->orderPositions().push_back(QueryTranslator::PositionEntry{2, 3, 0, 1});
    // The prepass steps are dropped so that the checks below see only what the analysis ran.
    recorder.steps.clear();
    // The analysis hands the head's positions over a second time, replacing the earlier copies:
    // each part ends with 3 entries, not with 2 + 3.
    head->analyzeUnionParts();
    EXPECT_EQ(first->parentOrderPositions().size(), 3u);
    EXPECT_EQ(second->parentOrderPositions().size(), 3u);
    EXPECT_TRUE(recorder.has("a:checkExpressionTypes"));
    EXPECT_LT(recorder.at("a:checkExpressionTypes"), recorder.at("b:checkExpressionTypes"));
    EXPECT_FALSE(recorder.has("h:checkExpressionTypes"));
}

// The call returns the number of components of one node, while the flag, the width and the set are
// passed on from call to call. The set grows by 0, 1 and 2 components to the 3 checked below.
TEST(UnionPartsTest, ComponentsOfAUnionColumn) {
    auto head = QueryTranslator::newTranslator();
    bool composite = false;
    int32_t width = 0;
    TableSet components;
    ComponentLeaf none(0), one(1), two(2);
    EXPECT_EQ(head->collectFieldComponents(&none, composite, width, components), 0);
    EXPECT_FALSE(composite);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(head->collectFieldComponents(&one, composite, width, components), 1);
    EXPECT_FALSE(composite);  // one component and no UNION parts
    EXPECT_EQ(width, 2);
    EXPECT_EQ(head->collectFieldComponents(&two, composite, width, components), 2);
    EXPECT_TRUE(composite);
    EXPECT_EQ(components.size(), 3u);

    auto part = QueryTranslator::newTranslator();
    head->addUnionPart(part.get(), false);
    // New outputs are needed here, as the earlier flag is already true and could not show what
    // this call decides.
    bool unionComposite = false;
    int32_t unionWidth = 0;
    TableSet unionComponents;
    EXPECT_EQ(head->collectFieldComponents(&one, unionComposite, unionWidth, unionComponents), 1);
    // The same single component that was not composite above becomes so once the head has a UNION
    // part.
    EXPECT_TRUE(unionComposite);
    EXPECT_TRUE(head->hasUnionPartsOrShortRun());
}

}  // namespace
}  // namespace korvane::query
