// The schema text: whole CREATE statements for schemas, and the text of each type alternative.
#include "schema/schema_text.h"

#include <gtest/gtest.h>

#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

// Without tables not even CREATE and its parentheses are written.
TEST(SchemaText, EmptySchemaIsEmptyText) {
    auto schema = DBSchema::create();
    EXPECT_EQ(u"", writeSchemaText(schema.get()));
}

// Each alternative is written alone into a fresh string. VARYING follows a closing parenthesis
// directly, but is set off by a space when there is no length.
TEST(SchemaText, TypeTexts) {
    // Some inputs share a text or lose a part: numeric_t(0, 0) is written with length 1, a
    // dangling reference looks like a plain one, a reference of kind 7 or 0 keeps only REF, and
    // the last two components give nothing.
    const struct {
        SqlTypeComponent component;
        const char16_t* expected;
    } cases[] = {
        {undefined_t(), u"UNDEFINED"},
        {boolean_t(), u"BOOLEAN"},
        {numeric_t(10, 2), u"NUMERIC(10,2)"},
        {numeric_t(0, 0), u"NUMERIC(1,0)"},
        {datetime_t(), u"DATETIME"},
        {string_t(10, true), u"STRING(10)VARYING"},
        {string_t(10), u"STRING(10)"},
        {string_t(0), u"STRING"},
        {string_t(0, true), u"STRING VARYING"},
        {binary_t(16), u"BINARY(16)"},
        {binary_t(0, true), u"BINARY VARYING"},
        {rowversion_t(), u"ROWVERSION"},
        {ref_t(u"Goods"), u"REF(Goods)"},
        {ref_t(u"Gone", ref_dangling), u"REF(Gone)"},
        {self_t(u"Goods"), u"REF SELF"},
        {any_t(), u"REF ANY"},
        {ref_t(u"Goods", 7), u"REF"},
        {ref_t(u"", 0), u"REF"},
        {SqlTypeComponent{}, u""},
        {SqlTypeComponent{sql_any_kind, 0, 0, false, 0, {}, 0}, u""},
    };
    for (const auto& c : cases) {
        core::wstring out;
        writeTypeText(c.component, out);
        EXPECT_EQ(c.expected, out) << core::to_utf8(c.expected);
    }
}

// Fixes the layout to the character: four more spaces for each level, a comma after each item but
// the last, the table number after REF, and the nested table ahead of the owner's index.
TEST(SchemaText, WholeSchema) {
    auto schema = DBSchema::create();
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Val", {numeric_t(10, 2), string_t(50)}, true);
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    add_index(prices, u"ByPrice", {u"Price"});
    // The index lists its fields in the order given here, Val then ID, although the table holds ID
    // first.
    add_index(goods.get(), u"ByVal", {u"Val", u"ID"}, true);
    goods->setTableNumber(12);
    schema->addTable(goods.get());
    // A table without items still gets its parentheses, with an empty line between them.
    auto empty = make_table(u"Empty");
    schema->addTable(empty.get());

    EXPECT_EQ(
        u"CREATE\n"
        u"(\n"
        u"    TABLE Goods REF 12\n"
        u"    (\n"
        u"        FIELD ID (REF SELF),\n"
        u"        FIELD Val (NUMERIC(10,2), STRING(50)) NULL,\n"
        u"        TABLE Prices\n"
        u"        (\n"
        u"            FIELD Price (NUMERIC(15,2)),\n"
        u"            INDEX ByPrice (Price)\n"
        u"        ),\n"
        u"        INDEX ByVal (Val, ID) UNIQUE\n"
        u"    ),\n"
        u"    TABLE Empty\n"
        u"    (\n"
        u"\n"
        u"    )\n"
        u")\n",
        writeSchemaText(schema.get()));
}

// An alternative of a kind without a text is written as nothing between its separators.
TEST(SchemaText, AnAlternativeWithoutATextIsAnEmptyItem) {
    auto field = make_field(u"F", {SqlTypeComponent{}, numeric_t(3, 0)});
    core::wstring out;
    // The 2 counts spaces of indentation, not levels: the expected text starts with two.
    writeFieldText(field.get(), 2, out);
    EXPECT_EQ(u"  FIELD F (, NUMERIC(3,0))", out);
}
