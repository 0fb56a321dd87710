// Fields taken through a reference value: resolution, engine SQL, text and errors.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "query/nodes/cast_nodes.h"
#include "query/nodes/deref_field_node.h"
#include "query/nodes/fake_query_tables.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace testing;

const core::GUID goods_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E01}");
const core::GUID units_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E02}");
const core::GUID any_catalog = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E03}");

class DerefFieldNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeTable* goods = tables_->add(u"Catalog.Goods", u"Справочник.Товары", goods_type, u"_Reference1");
        FakeTable* units = tables_->add(u"Catalog.Units", u"Справочник.Единицы", units_type, u"_Reference2");
        goods->addColumn(u"Name", string_type(20));
        units->addColumn(u"Name", string_type(10));
        goods->addColumn(u"Price", core::TypeDomainPattern(core::type_id_number));
        tables_->addTypeSet(any_catalog, {goods, units});
        query_->setContext(tables_.get());
    }

    ExprNodeRef deref(ExprNodeRef operand, core::wstring name) {
        return ExprNodeRef(new DerefFieldNode(operand.get(), std::move(name)));
    }
    ExprNodeRef cast(core::wstring table) {
        return ExprNodeRef(new CastNode(leaf(u"X", core::TypeDomainPattern(any_catalog)).get(), std::move(table)));
    }

    core::InterfacePtr<FakeQueryTables> tables_{new FakeQueryTables()};
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(DerefFieldNodeTest, OneTableWritesTheFieldOfTheCast) {
    ExprNodeRef node = deref(cast(u"Catalog.Goods"), u"Name");
    ASSERT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.X AS REF(_Reference1))._Name");
    EXPECT_EQ(node->print(0, 0), u"CAST(X AS Catalog.Goods).Name");
    EXPECT_EQ(node->resultType(), string_type(20));
    EXPECT_TRUE(ExprNode::isEqual(node.get(), node->clone().get(), nullptr, nullptr));
}

TEST_F(DerefFieldNodeTest, TwoTablesWriteACase) {
    ExprNodeRef node = deref(leaf(u"X", core::TypeDomainPattern(any_catalog)), u"Name");
    ASSERT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0),
              u"CASE\nWHEN T.X REFS _Reference1 THEN \nCAST(T.X AS REF(_Reference1))._Name\n"
              u"WHEN T.X REFS _Reference2 THEN \nCAST(T.X AS REF(_Reference2))._Name\nELSE NULL END\n");
    EXPECT_EQ(node->print(1, 0), u"X.Name");
}

TEST_F(DerefFieldNodeTest, NamesFoundInNoTable) {
    EXPECT_EQ(select_error([&] { deref(cast(u"Catalog.Goods"), u"Missing.Deeper")->check(*query_, nullptr, 0); }),
              std::make_pair(15, core::wstring(u"M4983 \"Missing\"")));
    // Price is in one table of the two only.
    EXPECT_EQ(select_error([&] {
                  deref(leaf(u"X", core::TypeDomainPattern(any_catalog)), u"Price")->check(*query_, nullptr, 0);
              }).first,
              15);
}

}  // namespace
}  // namespace korvane::query
