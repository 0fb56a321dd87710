// Fields taken through a reference value: resolution, engine SQL, text and errors.
#include "query/nodes/deref_field_node.h"

#include <gtest/gtest.h>

#include "fakes/fake_metadata.h"
#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "query/field_fixtures.h"
#include "query/nodes/cast_nodes.h"
#include "query/nodes/fake_query_tables.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Checks a node that reads a named field through an expression holding a reference. One fixture
// gives the translator two tables and a type set covering both, so a cast narrows the operand to
// one table while a bare leaf keeps two. A node starts unchecked; check() resolves the name into a
// path, and the SQL, text and result type are then read from that path. A second fixture adds
// tables and fields with refused metadata, to test read rights and the cut at a nested table.
// Errors arrive through select_error as a code and a text, with -1 for no error.
const core::GUID deref_goods_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E01}");
const core::GUID deref_units_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E02}");
// No table has this id as its own reference type. It is known only through addTypeSet, which maps
// it to goods and then units, the order in which the expected CASE lists its branches.
const core::GUID deref_any_catalog = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E03}");

class DerefFieldNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeTable* goods = tables_->add(u"Catalog.Goods", u"Справочник.Товары", deref_goods_type, u"_Reference1");
        FakeTable* units = tables_->add(u"Catalog.Units", u"Справочник.Единицы", deref_units_type, u"_Reference2");
        // The two Name columns differ in length, 20 against 10, so the result type of a checked
        // node shows which table it was resolved in.
        goods->addColumn(u"Name", string_type(20));
        units->addColumn(u"Name", string_type(10));
        goods->addColumn(u"Price", core::TypeDomainPattern(core::type_id_number));
        tables_->addTypeSet(deref_any_catalog, {goods, units});
        // The context goes in as a raw pointer. tables_ is declared ahead of query_, so the
        // fixture lets go of the translator first and of the context after it.
        query_->setContext(tables_.get());
    }

    // The node is returned unchecked, so that a test can catch the error of check() or print the
    // node before its path exists.
    ExprNodeRef deref(ExprNodeRef operand, core::wstring name) {
        return ExprNodeRef(new DerefFieldNode(operand.get(), std::move(name)));
    }
    // The leaf X may hold a reference to either table, and the cast is what narrows it to the one
    // named.
    ExprNodeRef cast(core::wstring table) {
        return ExprNodeRef(
            new CastNode(leaf(u"X", core::TypeDomainPattern(deref_any_catalog)).get(), std::move(table)));
    }

    core::InterfacePtr<FakeQueryTables> tables_{new FakeQueryTables()};
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(DerefFieldNodeTest, OneTableWritesTheFieldOfTheCast) {
    ExprNodeRef node = deref(cast(u"Catalog.Goods"), u"Name");
    ASSERT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    // SQL takes the physical names: the table's sqlName _Reference1, and the column name with the
    // underscore that FakeColumn puts before it. The printed text keeps the query names.
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.X AS REF(_Reference1))._Name");
    EXPECT_EQ(node->print(0, 0), u"CAST(X AS Catalog.Goods).Name");
    EXPECT_EQ(node->resultType(), string_type(20));
    EXPECT_TRUE(ExprNode::isEqual(node.get(), node->clone().get(), nullptr, nullptr));
}

TEST_F(DerefFieldNodeTest, TwoTablesWriteACase) {
    // Without a cast both tables remain possible, so each gets a REFS test ahead of its own CAST,
    // and a value that refers to neither gives NULL.
    ExprNodeRef node = deref(leaf(u"X", core::TypeDomainPattern(deref_any_catalog)), u"Name");
    ASSERT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0),
              u"CASE\nWHEN T.X REFS _Reference1 THEN \nCAST(T.X AS REF(_Reference1))._Name\n"
              u"WHEN T.X REFS _Reference2 THEN \nCAST(T.X AS REF(_Reference2))._Name\nELSE NULL END\n");
    // Language 1 changes nothing here, since FakeColumn returns a single name for every language.
    EXPECT_EQ(node->print(1, 0), u"X.Name");
}

TEST_F(DerefFieldNodeTest, NamesFoundInNoTable) {
    // The error names the step that failed, Missing, and not the whole dotted name.
    EXPECT_EQ(select_error([&] { deref(cast(u"Catalog.Goods"), u"Missing.Deeper")->check(*query_, nullptr, 0); }),
              std::make_pair(15, core::wstring(u"M4983 \"Missing\"")));
    // Price is in one table of the two only.
    EXPECT_EQ(select_error([&] {
                  // Goods can resolve Price but units cannot, and one table without the field is
                  // enough to fail the whole node.
                  deref(leaf(u"X", core::TypeDomainPattern(deref_any_catalog)), u"Price")->check(*query_, nullptr, 0);
              }).first,
              15);
}

// The text follows the path: the name is printed as the fields that the path reached, so a node
// whose path is empty (not checked yet, or over a value that denotes no table) prints its operand.
TEST_F(DerefFieldNodeTest, PrintFollowsThePath) {
    const struct {
        const char* name;
        ExprNodeRef node;
        bool check;
        core::wstring text;
    } cases[] = {
        {"checked", deref(cast(u"Catalog.Goods"), u"Name"), true, u"CAST(X AS Catalog.Goods).Name"},
        {"not checked", deref(cast(u"Catalog.Goods"), u"Name"), false, u"CAST(X AS Catalog.Goods)"},
        {"no table", deref(leaf(u"X", core::TypeDomainPattern(core::type_id_number)), u"Name"), true, u"X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.check) {
            // The row over a number must also pass without an error: having no table to look in is
            // not a failure of the check.
            ASSERT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }).first, -1);
        }
        EXPECT_EQ(c.node->print(0, 0), c.text);
    }
}

// A table Plain (Name, a field Secret whose metadata nobody may read, Owner referring to Guarded,
// nested Lines) and a table Guarded (Name, nested Lines) whose metadata nobody may read.
class DerefReadRightTest : public ::testing::Test {
protected:
    void SetUp() override {
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        auto guardedLines = korvane::testing::make_nested_table(
            column_setup(u"Lines", u"Строки", u"GLines", {}),
            {make_data_column(column_setup(u"Qty", u"", u"Qty", core::TypeDomainPattern(core::type_id_number)))});
        // The last argument attaches the refused metadata to the table itself. Plain is built
        // without it, so Plain can be read and only its Secret column is refused.
        guarded_ = korvane::testing::make_table_with_columns(
            u"Guarded", u"Guarded", guarded_type,
            {make_data_column(column_setup(u"Name", u"", u"Name", string_type(5))), guardedLines}, nullptr,
            metadata_.get());
        // Kept as a member so that a test can compare it by identity with the nested table the
        // node reports.
        plainLines_ = korvane::testing::make_nested_table(
            column_setup(u"Lines", u"Строки", u"PLines", {}),
            {make_data_column(column_setup(u"Qty", u"", u"Qty", core::TypeDomainPattern(core::type_id_number)))});
        plain_ = korvane::testing::make_table_with_columns(
            u"Plain", u"Plain", plain_type,
            {make_data_column(column_setup(u"Name", u"", u"Name", string_type(5))),
             make_data_column(column_setup(u"Secret", u"", u"Secret", string_type(5), metadata_.get())),
             make_data_column(column_setup(u"Owner", u"", u"Owner", core::TypeDomainPattern(guarded_type))),
             plainLines_});
        // Tables are registered by reference type, which is how a leaf of type plain_type, or the
        // Owner field of type guarded_type, leads to its table.
        context_->add(plain_type, plain_);
        context_->add(guarded_type, guarded_);
        query_->setContext(static_cast<IQueryContext*>(context_.get()));
    }

    // An error of check() is not caught here. The rights test wraps this call in select_error,
    // while the nested table test expects it to succeed.
    ExprNodeRef checked(const core::GUID& type, core::wstring name) {
        ExprNodeRef node(new DerefFieldNode(leaf(u"X", core::TypeDomainPattern(type)).get(), std::move(name)));
        node->check(*query_, nullptr, 0);
        return node;
    }

    static constexpr core::GUID plain_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E11}");
    static constexpr core::GUID guarded_type = core::make_guid("{1F3E5D70-2A4B-4C6D-8E9F-0A1B2C3D4E12}");
    // Declared before the context and the tables that were built with its raw pointer, so the
    // fixture releases it after them.
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata_{new korvane::testing::FakeMDNode()};
    core::InterfacePtr<fixtures::FakeQueryContext> context_{new fixtures::FakeQueryContext()};
    core::InterfacePtr<ITableSource> plain_, guarded_;
    core::InterfacePtr<IColumn> plainLines_;
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(DerefReadRightTest, EveryTableAndFieldReadIsChecked) {
    struct Case {
        bool fromGuarded;
        const char16_t* name;
        int32_t code;
        const char16_t* text;
    };
    // Code 41 refuses a table and 42 a field. Owner.Name starts in the readable Plain and fails on
    // the table it steps into, so checking only the first table would let it through.
    const Case cases[] = {
        {false, u"Name", -1, u""},
        {true, u"Name", 41, u"M503 \"Guarded\""},
        {false, u"Owner.Name", 41, u"M503 \"Guarded\""},
        {false, u"Secret", 42, u"M504 \"Plain.Secret\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.name));
        EXPECT_EQ(select_error([&] { checked(c.fromGuarded ? guarded_type : plain_type, c.name); }),
                  std::make_pair(c.code, core::wstring(c.text)));
    }
}

TEST_F(DerefReadRightTest, APathIntoANestedTableIsCutThere) {
    ExprNodeRef lines = checked(plain_type, u"Lines");
    ExprNodeRef cut;
    core::InterfacePtr<core::IUnknown> nested, table;
    ASSERT_TRUE(lines->collectCompositeTypes(cut, nested, table));
    EXPECT_EQ(object_identity(nested.get()), object_identity(plainLines_.get()));
    EXPECT_EQ(object_identity(table.get()), object_identity(plain_.get()));
    ASSERT_EQ(cut->kindId(), node_kind::deref_field);
    // The path already ends at the nested table, so nothing is cut away and the result equals the
    // node it came from.
    EXPECT_TRUE(ExprNode::isEqual(cut.get(), lines.get(), nullptr, nullptr));
    EXPECT_EQ(cut->print(0, 0), u"X.Lines");

    // A field of a row of a nested table is no nested table; neither is a plain field.
    ExprNodeRef qty = checked(plain_type, u"Lines.Qty");
    EXPECT_FALSE(checked(plain_type, u"Name")->collectCompositeTypes(cut, nested, table));
    // Lines.Qty goes one step past the nested table, so the returned node is the shorter X.Lines,
    // and nested is still the Lines table of Plain.
    ASSERT_TRUE(qty->collectCompositeTypes(cut, nested, table)) << "cut at the nested table on the way";
    EXPECT_EQ(object_identity(nested.get()), object_identity(plainLines_.get()));
    EXPECT_EQ(cut->print(0, 0), u"X.Lines");
    EXPECT_EQ(static_cast<DerefFieldNode&>(*qty).print(0, 0), u"X.Lines.Qty") << "the node itself is left whole";
}

}  // namespace
}  // namespace korvane::query
