// IN over a list and over a subquery: engine SQL, text, type checks and usage.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "query/compiler/query_field.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/in_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace testing;

const core::GUID goods_type = core::make_guid("{7A2C9E10-3D4B-4F5A-8C6D-9E0F1A2B3C01}");

// A composite value written as parts NAME0, NAME1, ...
class CompositeLeaf final : public ExprNode {
  public:
    CompositeLeaf(core::wstring name, int32_t parts) : name_(std::move(name)), parts_(parts) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new CompositeLeaf(name_, parts_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return true; }
    core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(goods_type); }
    int32_t componentCount() const override { return parts_; }
    void emitComponentSql(std::vector<core::wstring>& out) override {
        out.clear();
        for (int32_t i = 0; i < parts_; ++i) out.push_back(name_ + static_cast<char16_t>(u'0' + i));
    }
    core::wstring print(int32_t, uint32_t) override { return name_; }

  private:
    core::wstring name_;
    int32_t parts_;
};

class NoValueLeaf final : public ExprNode {
  public:
    ExprNodeRef clone() const override { return ExprNodeRef(new NoValueLeaf()); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    bool checkUsage(int32_t, QueryTranslator&) override { return false; }
};

ExprNodeRef in_list(ExprNodeRef tested, std::vector<ExprNodeRef> items) {
    auto* node = new InListNode(tested.get());
    ExprNodeRef holder(node);
    for (const ExprNodeRef& item : items) static_cast<ExprListNode*>(node->right())->append(item.get());
    return holder;
}

class InNodesTest : public ::testing::Test {
  protected:
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::InterfacePtr<QueryTranslator> nested_ = QueryTranslator::newTranslator();
    ExprNodeRef x_ = leaf(u"X", core::TypeDomainPattern(core::type_id_number));
};

TEST_F(InNodesTest, ListSqlAndText) {
    ExprNodeRef node = in_list(x_, {constant(1), constant(2)});
    EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0), u"T.X IN (1, 2)");
    EXPECT_EQ(node->print(0, 0), u"X IN (1, 2)");
    EXPECT_EQ(node->print(1, 0), u"X В (1, 2)");
    ExprNodeRef empty = in_list(x_, {});
    EXPECT_EQ(empty->emitSql(usageCondition, nullptr, false, 0), u" FALSE ");
    EXPECT_EQ(empty->print(0, 0), u"FALSE");
    EXPECT_EQ(empty->print(1, 0), u"ЛОЖЬ");
    EXPECT_TRUE(node->resultType().isSingle(core::type_id_boolean));
    EXPECT_FALSE(node->isConstant());
    EXPECT_EQ(node->precedence(), 4);
    EXPECT_TRUE(ExprNode::isEqual(node.get(), node->clone().get(), nullptr, nullptr));
}

TEST_F(InNodesTest, ListTypeChecks) {
    const auto check = [&](const ExprNodeRef& node) { return select_error([&] { node->check(*query_, nullptr, 0); }); };
    // Constants and parameters are not type-checked; other items are.
    EXPECT_EQ(check(in_list(x_, {constant(1), parameter(u"P"), leaf(u"F", string_type(10))})).first, -1);
    EXPECT_EQ(check(in_list(x_, {constant(1), parameter(u"P"), leaf(u"F", string_type(0))})),
              std::make_pair(33, core::wstring(u"M5032")));
    EXPECT_EQ(check(in_list(leaf(u"S", string_type(0)), {constant(1)})).first, 33);
    // A composite tested value takes constants, parameters and composite items of its type.
    ExprNodeRef ref(new CompositeLeaf(u"L", 2));
    EXPECT_EQ(check(in_list(ref, {constant(1), parameter(u"P"), ExprNodeRef(new CompositeLeaf(u"A", 2))})).first, -1);
    EXPECT_EQ(check(in_list(ref, {x_})).first, 33);
    // Next to a composite item, a tested value that gives no parts is refused.
    EXPECT_EQ(check(in_list(x_, {ExprNodeRef(new CompositeLeaf(u"A", 2))})).first, 33);
}

TEST_F(InNodesTest, CompositeValuesArePairedPartByPart) {
    ExprNodeRef node = in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)),
                               {ExprNodeRef(new CompositeLeaf(u"A", 2)), ExprNodeRef(new CompositeLeaf(u"B", 2))});
    EXPECT_EQ(node->emitSql(usageCondition, nullptr, false, 0), u"((L0 = A0 AND L1 = A1) OR (L0 = B0 AND L1 = B1))");
    // Parts that do not line up are never written as an empty group.
    ExprNodeRef uneven = in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)), {ExprNodeRef(new CompositeLeaf(u"A", 3))});
    EXPECT_EQ(select_error([&] { uneven->emitSql(usageCondition, nullptr, false, 0); }).first, 33);
    EXPECT_EQ(in_list(ExprNodeRef(new CompositeLeaf(u"L", 2)), {})->emitSql(usageCondition, nullptr, false, 0),
              u" FALSE ");
}

TEST_F(InNodesTest, ListUsage) {
    ExprNodeRef node = in_list(x_, {constant(1)});
    EXPECT_FALSE(node->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(node->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(node->checkUsage(usageHaving, *query_));
    ExprNodeRef refusing = in_list(ExprNodeRef(new NoValueLeaf()), {constant(1)});
    EXPECT_EQ(select_error([&] { refusing->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"IN\"")));
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { refusing->checkUsage(usageCondition, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"В\"")));
}

TEST_F(InNodesTest, SubqueryColumnChecks) {
    auto& items = nested_->selectItems();
    items.push_back(std::make_shared<QueryField>(leaf(u"A", core::TypeDomainPattern(core::type_id_number))));
    ExprNodeRef node(new InSubqueryNode(x_.get(), nested_.get()));
    auto* in = static_cast<InSubqueryNode*>(node.get());
    EXPECT_EQ(select_error([&] { in->subquery()->checkSelectItems(); }).first, -1);
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }).first, -1);
    EXPECT_EQ(in->subquery()->operandCount(), 1);
    // The nested query of one item compiles through the compile driver.
    EXPECT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);

    items[0]->node = leaf(u"A", core::TypeDomainPattern({core::type_id_number, core::type_id_string}));
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }), std::make_pair(60, core::wstring(u"M561")));
    items[0]->node = leaf(u"A", string_type(0));
    EXPECT_EQ(select_error([&] { in->checkColumn(*query_); }).first, 33);
    items.push_back(std::make_shared<QueryField>(leaf(u"B", core::TypeDomainPattern(core::type_id_number))));
    EXPECT_EQ(select_error([&] { in->subquery()->checkSelectItems(); }), std::make_pair(36, core::wstring(u"M5039")));
}

TEST_F(InNodesTest, SubqueryShapes) {
    ExprNodeRef node(new InSubqueryNode(x_.get(), nested_.get()));
    auto* in = static_cast<InSubqueryNode*>(node.get());
    EXPECT_FALSE(node->checkUsage(usageSelect, *query_));
    EXPECT_TRUE(node->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(node->resultType().isSingle(core::type_id_boolean));
    EXPECT_EQ(in->subquery()->dependenceOn(nullptr), 2);
    EXPECT_TRUE(in->subquery()->asValue().query<IQuerySubqueryExpression>());
    ExprNodeRef copy = node->clone();
    auto* copied = static_cast<InSubqueryNode*>(copy.get());
    EXPECT_NE(copied->operand(0), node->operand(0));
    EXPECT_EQ(copied->subquery()->nested(), nested_.get());
    EXPECT_TRUE(ExprNode::isEqual(node.get(), copy.get(), nullptr, nullptr));
    EXPECT_EQ(SubqueryNode(nullptr).emitSql(usageCondition, nullptr, false, 0), u"");
}

}  // namespace
}  // namespace korvane::query
