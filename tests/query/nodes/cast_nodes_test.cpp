// CAST and the type literals: types, engine SQL, text and the checks of both forms.
#include "query/nodes/cast_nodes.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "query/nodes/arithmetic_nodes.h"
#include "query/nodes/comparison_nodes.h"
#include "query/nodes/fake_query_tables.h"
#include "query/nodes/logical_nodes.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// Builds CAST nodes over typed leaves and compares their types, SQL, printed text and errors. A
// cast goes either to a type literal or to a table given by name. For the second form the fixture
// registers two tables and a type set holding both, then gives them to the translator, through
// which check() can resolve the name. SecondForm therefore runs check() before it reads the type
// and the SQL.
const core::GUID cast_goods_type = core::make_guid("{4D1A5D3E-1B55-4C3B-9E0B-0C5E5A3E7001}");
const core::GUID cast_units_type = core::make_guid("{4D1A5D3E-1B55-4C3B-9E0B-0C5E5A3E7002}");
// A leaf of this type may refer to Goods or to Units, which gives the casts to one table something
// to narrow.
const core::GUID cast_any_catalog = core::make_guid("{4D1A5D3E-1B55-4C3B-9E0B-0C5E5A3E7003}");

// Zero means no qualifier: a number of length 0 is written NUMERIC, one of 10 and 2 NUMERIC(10,
// 2).
ExprNodeRef type_literal(core::Type::Code code, uint32_t length = 0, uint32_t scale = 0) {
    return ExprNodeRef(new TypeLiteralNode(core::Type(code), length, scale));
}

ExprNodeRef cast_to(ExprNodeRef operand, core::Type::Code code, uint32_t length = 0, uint32_t scale = 0) {
    ExprNodeRef type = type_literal(code, length, scale);
    // The cast down holds because type_literal() has just made this very class. The local handle
    // ends with the function, so the CAST must keep its own hold on the type.
    return ExprNodeRef(new CastNode(operand.get(), static_cast<TypeLiteralNode*>(type.get())));
}

// The table name isn't looked up here: a CAST to an unknown table can be built, and it fails in
// check().
ExprNodeRef cast_to(ExprNodeRef operand, core::wstring table) {
    return ExprNodeRef(new CastNode(operand.get(), std::move(table)));
}

class CastNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A table is added with its English name, Russian name, reference type and storage name.
        // Printing uses the first two, SQL the last.
        goods_ = tables_->add(u"Catalog.Goods", u"Справочник.Товары", cast_goods_type, u"_Reference1");
        units_ = tables_->add(u"Catalog.Units", u"Справочник.Единицы", cast_units_type, u"_Reference2");
        // The set is made of the table pointers, so both tables must be added before it.
        tables_->addTypeSet(cast_any_catalog, {goods_, units_});
        query_->setContext(tables_.get());
    }
    // Errors leaves the language at 1, and the messages expected in other tests are in language 0.
    void TearDown() override { core::set_current_language(0); }

    // Declared before query_, so it is destroyed after it and the context doesn't go away under
    // the translator.
    core::InterfacePtr<FakeQueryTables> tables_{new FakeQueryTables()};
    FakeTable* goods_ = nullptr;
    FakeTable* units_ = nullptr;
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    ExprNodeRef s_ = leaf(u"S", string_type(50));
    ExprNodeRef n_ = leaf(u"N", core::TypeDomainPattern(core::type_id_number));
    ExprNodeRef d_ = leaf(u"D", core::TypeDomainPattern(core::type_id_date));
};

TEST_F(CastNodesTest, TypeLiterals) {
    // The three spellings are kept apart because SQL and text differ even in English: NUMERIC
    // against NUMBER, DATETIME against DATE.
    struct Case {
        ExprNodeRef literal;
        core::wstring sql;
        core::wstring english;
        core::wstring russian;
    };
    const Case cases[] = {
        {type_literal(core::Type::Undefined), u"UNDEFINED", u"UNDEFINED", u"НЕОПРЕДЕЛЕНО"},
        {type_literal(core::Type::Null), u"NULL", u"NULL", u"NULL"},
        {type_literal(core::Type::Boolean), u"BOOLEAN", u"BOOLEAN", u"БУЛЕВО"},
        {type_literal(core::Type::Number, 10, 2), u"NUMERIC(10, 2)", u"NUMBER(10, 2)", u"ЧИСЛО(10, 2)"},
        {type_literal(core::Type::Number), u"NUMERIC", u"NUMBER", u"ЧИСЛО"},
        {type_literal(core::Type::String, 20), u"STRING(20)", u"STRING(20)", u"СТРОКА(20)"},
        {type_literal(core::Type::String), u"STRING", u"STRING", u"СТРОКА"},
        {type_literal(core::Type::Date), u"DATETIME", u"DATE", u"ДАТА"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.sql));
        EXPECT_EQ(c.literal->emitSql(usageSelect, nullptr, false, 0), c.sql);
        EXPECT_EQ(c.literal->print(0, 0), c.english);
        EXPECT_EQ(c.literal->print(1, 0), c.russian);
        EXPECT_EQ(c.literal->dependenceOn(nullptr), 2);
        EXPECT_TRUE(ExprNode::isEqual(c.literal.get(), c.literal->clone().get(), nullptr, nullptr));
    }
    // The length is part of the comparison, so two string types of 20 and 21 differ.
    EXPECT_FALSE(ExprNode::isEqual(type_literal(core::Type::String, 20).get(),
                                   type_literal(core::Type::String, 21).get(), nullptr, nullptr));
}

TEST_F(CastNodesTest, FirstForm) {
    ExprNodeRef to_string = cast_to(s_, core::Type::String, 20);
    EXPECT_EQ(to_string->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.S AS STRING(20))");
    // The length comes from the target type: S is declared with 50, and the result has 20.
    EXPECT_EQ(to_string->resultType(), [] {
        core::TypeDomainPattern t(core::type_id_string);
        t.setStringQualifiers(core::StringQualifiers(20, true));
        return t;
    }());
    // Without a length in the type the result is a plain string; the 50 of the operand isn't
    // carried over.
    EXPECT_EQ(cast_to(s_, core::Type::String)->resultType(), core::TypeDomainPattern(core::type_id_string));
    ExprNodeRef to_number = cast_to(n_, core::Type::Number, 10, 2);
    EXPECT_EQ(to_number->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.N AS NUMERIC(10, 2))");
    EXPECT_EQ(to_number->print(1, 0), u"ВЫРАЗИТЬ(N КАК ЧИСЛО(10, 2))");
    // The digits and the scale are the engine's conversion; the result is a number of any digits
    // and scale, as a bare NUMBER is.
    EXPECT_EQ(to_number->resultType().numericQualifiers(), core::NumericQualifiers(0, 0, false));
    EXPECT_EQ(cast_to(n_, core::Type::Number)->resultType().numericQualifiers(), core::NumericQualifiers(0, 0, false));
    ExprNodeRef to_date = cast_to(d_, core::Type::Date);
    EXPECT_EQ(to_date->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.D AS DATETIME)");
    EXPECT_EQ(to_date->print(0, 0), u"CAST(D AS DATE)");
    for (ExprNodeRef node : {to_string, to_number, to_date})
        EXPECT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_FALSE(to_number->isConstant());
    EXPECT_TRUE(ExprNode::isEqual(to_number.get(), to_number->clone().get(), nullptr, nullptr));
    // Both casts have the same unqualified number as result type, so the difference must come from
    // comparing the type literals, scale 2 against 3.
    EXPECT_FALSE(ExprNode::isEqual(to_number.get(), cast_to(n_, core::Type::Number, 10, 3).get(), nullptr, nullptr));
}

// A CAST binds as IS NULL, IN and LIKE do: the operand of a comparison or of arithmetic is bracketed,
// that of AND, OR and NOT is not.
TEST_F(CastNodesTest, PrintedAsAnOperand) {
    ExprNodeRef a = parameter(u"a"), b = parameter(u"b");
    ExprNodeRef to_number = cast_to(constant(1), core::Type::Number, 10, 2);
    ExprNodeRef to_boolean = cast_to(a, core::Type::Boolean);
    // The number decides the brackets in the cases below.
    EXPECT_EQ(to_number->precedence(), 4);
    struct Case {
        ExprNodeRef node;
        core::wstring english;
        core::wstring russian;
    };
    // The brackets appear on either side of a comparison. In the NOT row the single pair belongs
    // to NOT itself; a bracketed operand would show two.
    const Case cases[] = {
        {binary<EqualNode>(to_number, constant(2)), u"(CAST(1 AS NUMBER(10, 2))) = 2",
         u"(ВЫРАЗИТЬ(1 КАК ЧИСЛО(10, 2))) = 2"},
        {binary<EqualNode>(constant(2), to_number), u"2 = (CAST(1 AS NUMBER(10, 2)))",
         u"2 = (ВЫРАЗИТЬ(1 КАК ЧИСЛО(10, 2)))"},
        {binary<AddNode>(to_number, a), u"(CAST(1 AS NUMBER(10, 2))) + &a", u"(ВЫРАЗИТЬ(1 КАК ЧИСЛО(10, 2))) + &a"},
        {binary<AndNode>(to_boolean, b), u"CAST(&a AS BOOLEAN) AND &b", u"ВЫРАЗИТЬ(&a КАК БУЛЕВО) И &b"},
        {binary<OrNode>(b, to_boolean), u"&b OR CAST(&a AS BOOLEAN)", u"&b ИЛИ ВЫРАЗИТЬ(&a КАК БУЛЕВО)"},
        {unary<NotNode>(to_boolean), u"NOT(CAST(&a AS BOOLEAN))", u"НЕ(ВЫРАЗИТЬ(&a КАК БУЛЕВО))"},
        {to_number, u"CAST(1 AS NUMBER(10, 2))", u"ВЫРАЗИТЬ(1 КАК ЧИСЛО(10, 2))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->print(0, 0), c.english);
        EXPECT_EQ(c.node->print(1, 0), c.russian);
    }
}

TEST_F(CastNodesTest, Compatibility) {
    const core::TypeDomainPattern number(core::type_id_number), string(core::type_id_string);
    EXPECT_FALSE(cast_types_compatible(tables_.get(), number, string));
    // One type in common is enough: the source may be a number or a string, and the string fits.
    EXPECT_TRUE(cast_types_compatible(tables_.get(),
                                      core::TypeDomainPattern({core::type_id_number, core::type_id_string}), string));
    // The set's own id differs from that of Goods, so the match depends on expanding the set
    // through the tables.
    EXPECT_TRUE(cast_types_compatible(tables_.get(), core::TypeDomainPattern(cast_any_catalog),
                                      core::TypeDomainPattern(cast_goods_type)));
    EXPECT_FALSE(cast_types_compatible(tables_.get(), core::TypeDomainPattern(cast_units_type),
                                       core::TypeDomainPattern(cast_goods_type)));
    // With no tables the set can't be expanded, and the same pair as above no longer fits.
    EXPECT_FALSE(cast_types_compatible(nullptr, core::TypeDomainPattern(cast_any_catalog),
                                       core::TypeDomainPattern(cast_goods_type)));
}

TEST_F(CastNodesTest, SecondForm) {
    ExprNodeRef reference = leaf(u"R", core::TypeDomainPattern(cast_any_catalog));
    ExprNodeRef node = cast_to(reference, u"Catalog.Goods");
    EXPECT_EQ(select_error([&] { node->check(*query_, nullptr, 0); }).first, -1);
    // The operand could refer to two tables; the cast narrows the result to Goods.
    EXPECT_EQ(node->resultType(), core::TypeDomainPattern(cast_goods_type));
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), u"CAST(T.R AS REF(_Reference1))");
    EXPECT_EQ(node->print(0, 0), u"CAST(R AS Catalog.Goods)");
    // The node was given the English name, yet it prints the Russian one, so the text comes from
    // the table found and not from the string passed in.
    EXPECT_EQ(node->print(1, 0), u"ВЫРАЗИТЬ(R КАК Справочник.Товары)");
}

TEST_F(CastNodesTest, Errors) {
    // A string leaf with two components. Its type fits a cast to string, so the refusal expected
    // below must come from the component count.
    struct CompositeLeaf final : ExprNode {
        ExprNodeRef clone() const override { return ExprNodeRef(new CompositeLeaf()); }
        const core::GUID& kindId() const override { return typed_leaf_kind; }
        core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(core::type_id_string); }
        int32_t componentCount() const override { return 2; }
    };
    struct Case {
        const char* title;
        ExprNodeRef node;
        int32_t code;
        core::wstring text;
    };
    // Operands that don't fit give code 19 and name the operation. An unknown table gives code 9
    // and names the table instead.
    const Case cases[] = {
        {"a number to a string", cast_to(n_, core::Type::String, 10), 19, u"M4987 \"CAST\""},
        {"a composite operand, even of the same type", cast_to(ExprNodeRef(new CompositeLeaf()), core::Type::String),
         19, u"M4987 \"CAST\""},
        {"an unknown table", cast_to(leaf(u"R", core::TypeDomainPattern(cast_any_catalog)), u"Catalog.Nothing"), 9,
         u"M4977 \"Catalog.Nothing\""},
        {"a reference of another table",
         cast_to(leaf(u"R", core::TypeDomainPattern(cast_units_type)), u"Catalog.Goods"), 19, u"M4987 \"CAST\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(select_error([&] { c.node->check(*query_, nullptr, 0); }), std::make_pair(c.code, c.text));
    }
    // Changed after the loop, because the texts in the cases above expect the English keyword.
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { cast_to(n_, core::Type::Date)->check(*query_, nullptr, 0); }).second,
              u"M4987 \"ВЫРАЗИТЬ\"");
}

TEST_F(CastNodesTest, Usage) {
    // Refuses every usage, so a CAST over it can fail only because of its operand.
    struct NoValue final : ExprNode {
        ExprNodeRef clone() const override { return ExprNodeRef(new NoValue()); }
        const core::GUID& kindId() const override { return typed_leaf_kind; }
        bool checkUsage(int32_t, QueryTranslator&) override { return false; }
    };
    ExprNodeRef node = cast_to(n_, core::Type::Number);
    EXPECT_TRUE(node->checkUsage(usageSelect, *query_));
    // A number result can't serve as a condition, and the CAST answers false for it. The refusal
    // by the operand below is raised as an error with code 7 instead.
    EXPECT_FALSE(node->checkUsage(usageCondition, *query_));
    EXPECT_EQ(select_error(
                  [&] { cast_to(ExprNodeRef(new NoValue()), core::Type::Number)->checkUsage(usageSelect, *query_); }),
              std::make_pair(7, core::wstring(u"M4975 \"CAST\"")));
}

}  // namespace
}  // namespace korvane::query
