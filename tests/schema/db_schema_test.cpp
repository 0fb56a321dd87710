// The schema model: type rules, checked additions, numbering, removal, renaming, reference checks
// and the unique-name check.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {
// Kinds in stored order, so one comparison shows both what a field accepted and where it was
// inserted.
std::vector<int32_t> kinds(const IDBField* field) {
    std::vector<int32_t> out;
    for (const auto& c : field->type()) out.push_back(c.kind);
    return out;
}

// The self-referencing ID takes position 0, which is why the tests below find the next added field
// at fields()[1].
core::InterfacePtr<DBTable> keyed_table(const core::wstring& name) {
    auto table = make_table(name);
    add_field(table.get(), u"ID", {self_t(name)});
    return table;
}
}  // namespace

// A case first builds a field from components that must all be accepted, then offers one more. The
// kinds are compared after a refusal too, because a refused component must leave the list as it
// was. Accepted ones are placed by ascending kind, not appended: 3 offered to {5} gives {3, 5}.
// Kind 0 is the exception and goes last, giving {5, 0}.
TEST(DBField, TypeComponentRules) {
    const struct {
        const char* title;
        std::vector<SqlTypeComponent> first;
        SqlTypeComponent added;
        bool accepted;
        std::vector<int32_t> kindsAfter;
    } cases[] = {
        {"numeric goes before string", {string_t(10)}, numeric_t(5, 0), true, {3, 5}},
        {"second string refused", {string_t(10)}, string_t(5), false, {5}},
        {"self ref only alone", {numeric_t(5, 0)}, self_t(u"T"), false, {3}},
        {"nothing beside self ref", {self_t(u"T")}, numeric_t(5, 0), false, {8}},
        {"nothing beside rowversion", {rowversion_t()}, boolean_t(), false, {7}},
        {"rowversion only alone", {boolean_t()}, rowversion_t(), false, {2}},
        {"unlimited string only first", {numeric_t(5, 0)}, string_t(0), false, {3}},
        {"unlimited string first takes more", {string_t(0)}, numeric_t(5, 0), true, {3, 5}},
        {"kind 0 goes to the end", {string_t(3)}, SqlTypeComponent{}, true, {5, 0}},
    };
    for (const auto& c : cases) {
        auto field = DBField::create();
        // A refused setup component would make the case test something else, so it ends the test
        // at once.
        for (const auto& each : c.first) ASSERT_TRUE(field->addTypeComponent(each)) << c.title;
        EXPECT_EQ(c.accepted, field->addTypeComponent(c.added)) << c.title;
        EXPECT_EQ(c.kindsAfter, kinds(field.get())) << c.title;
    }
}

TEST(DBField, SelfRefAndRowVersionCannotBeNullable) {
    // setNullable() reports a refusal through its result instead of raising, and the flag must
    // stay false afterwards. The numeric field below shows the accepting side.
    for (const auto& type : {self_t(u"T"), rowversion_t()}) {
        auto field = DBField::create();
        field->addTypeComponent(type);
        EXPECT_FALSE(field->setNullable());
        EXPECT_FALSE(field->nullable());
    }
    auto field = DBField::create();
    field->addTypeComponent(numeric_t(3, 0));
    EXPECT_TRUE(field->setNullable());
    EXPECT_TRUE(field->nullable());
}

TEST(SqlTypeComponent, KeepsOnlyWhatItsKindUses) {
    // The constructor gets a value for each attribute and drops those the kind has no use for.
    // Numeric keeps length 10, scale 2 and the fifth argument, but loses varying, the table name
    // and the reference kind.
    SqlTypeComponent numeric(sql_numeric, 10, 2, true, 1, u"X", 3);
    EXPECT_EQ((SqlTypeComponent{sql_numeric, 10, 2, false, 1, {}, 0}), numeric);
    // Read directly as well, so the check does not depend on what the equality operator compares.
    EXPECT_EQ(0, numeric.refKind);
    // A string has no scale but does keep varying, the reverse of the numeric case.
    SqlTypeComponent text(sql_string, 10, 2, true, 0, u"X", 3);
    EXPECT_EQ(0, text.scale);
    EXPECT_EQ(1, text.varying);
    SqlTypeComponent ref(sql_ref, 16, 2, true, 0, u"X", 3);
    EXPECT_EQ(u"X", ref.refTable);
    EXPECT_EQ(0, ref.varying);
    // For a date even the length is cleared, so 10 and 2 both become 0 while the fifth argument
    // stays 1.
    SqlTypeComponent date(sql_datetime, 10, 2, true, 1, u"X", 3);
    EXPECT_EQ((SqlTypeComponent{sql_datetime, 0, 0, false, 1, {}, 0}), date);
}

// The additions run against one growing table, so their order matters: V2 is refused only because
// V1 went in before it, and the nested table "Lines" is accepted only because the earlier attempts
// under that name left nothing behind.
TEST(DBTable, CheckedAdditions) {
    auto goods = keyed_table(u"Goods");
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(5, 0)});

    // Names are compared without regard to case, so "id" meets the existing ID.
    EXPECT_FALSE(goods->addFieldChecked(make_field(u"id", {numeric_t(1, 0)}).get()));
    // The name Key2 is free. The refusal comes from the type, since the table already has its self
    // reference in ID.
    EXPECT_FALSE(goods->addFieldChecked(make_field(u"Key2", {self_t(u"Goods")}).get()));
    // Fields share one name space with nested tables, and the next line shows that it also takes
    // in the fields inside those nested tables.
    EXPECT_FALSE(goods->addFieldChecked(make_field(u"PRICES", {numeric_t(1, 0)}).get()));
    EXPECT_FALSE(goods->addFieldChecked(make_field(u"price", {numeric_t(1, 0)}).get()));
    EXPECT_TRUE(goods->addFieldChecked(make_field(u"V1", {rowversion_t()}).get()));
    EXPECT_FALSE(goods->addFieldChecked(make_field(u"V2", {rowversion_t()}).get()));
    // A field without a single type component is still accepted here.
    EXPECT_TRUE(goods->addFieldChecked(make_field(u"Empty", {}).get()));

    auto plain = make_table(u"Plain");
    // The result code tells the reasons apart: -1 when the owner has no self-reference field, -2
    // when the name is taken by a nested table or by a field, -3 when an index of the new table
    // uses a field with no defined type, and 0 on success.
    EXPECT_EQ(-1, plain->addNestedTableChecked(make_table(u"Lines").get()));
    EXPECT_EQ(-2, goods->addNestedTableChecked(make_table(u"prices").get()));
    EXPECT_EQ(-2, goods->addNestedTableChecked(make_table(u"Id").get()));
    auto badIndex = make_table(u"Lines");
    // Undefined is the only type of U, so an index over it would have no defined value to order
    // by.
    add_field(badIndex.get(), u"U", {undefined_t()});
    add_index(badIndex.get(), u"ByU", {u"U"});
    EXPECT_EQ(-3, goods->addNestedTableChecked(badIndex.get()));
    EXPECT_EQ(0, goods->addNestedTableChecked(make_table(u"Lines").get()));

    auto index = DBIndex::create();
    // The index is bound to its table first, because addFieldByName() looks the names up there. A
    // repeated field is refused even in another case, and so is a name the table does not have.
    index->init(u"byid", goods.get());
    EXPECT_TRUE(index->addFieldByName(u"ID"));
    EXPECT_FALSE(index->addFieldByName(u"id"));
    EXPECT_FALSE(index->addFieldByName(u"Missing"));
    EXPECT_TRUE(goods->addIndexChecked(index.get()));
    // Adding the same index twice is refused, so the first addition stays the only one.
    EXPECT_FALSE(goods->addIndexChecked(index.get()));
    EXPECT_TRUE(goods->indexFieldsExist());
}

TEST(DBTable, SetTableNumberRefusesAnotherNumber) {
    auto table = make_table(u"Goods");
    table->setTableNumber(5);
    // Repeating the number already held is harmless; only a different one raises.
    table->setTableNumber(5);
    try {
        table->setTableNumber(6);
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(db_error_statement, e.code());
        EXPECT_EQ(423, e.messageId());
        // The parts after the message mark are the table name, the refused number and the number
        // it already has.
        EXPECT_EQ(u"M423 Goods 6 5", e.detail());
    }
    // The failed call must not have changed the number.
    EXPECT_EQ(5, table->tableNumber());
}

TEST(DBSchema, LookupsAndNumbering) {
    auto schema = DBSchema::create();
    auto a = keyed_table(u"Alpha");
    auto b = keyed_table(u"Beta");
    // Beta arrives with a number of its own. assignTableNumber() leaves it alone, so the lookup by
    // 7 below finds this table.
    b->setTableNumber(7);
    schema->assignTableNumber(a.get());
    schema->assignTableNumber(b.get());
    schema->addTable(a.get());
    schema->addTable(b.get());
    auto c = keyed_table(u"Gamma");
    // A new number is one above the highest in the schema, here 7 + 1 = 8. The gap from 2 to 6 is
    // not filled.
    schema->assignTableNumber(c.get());
    EXPECT_EQ(1, a->tableNumber());
    EXPECT_EQ(8, c->tableNumber());
    EXPECT_EQ(a.get(), schema->tableByName(u"ALPHA"));
    EXPECT_EQ(b.get(), schema->tableByNumber(7));
    EXPECT_EQ(nullptr, schema->tableByNumber(3));
    // addTable() silently ignores a table whose name is taken, whatever its case, so the count
    // stays at Alpha and Beta.
    schema->addTable(keyed_table(u"alpha").get());
    EXPECT_EQ(2u, schema->tables().size());
}

TEST(DBSchema, RemoveAndRenameKeepReferencesTrue) {
    auto schema = DBSchema::create();
    auto goods = keyed_table(u"Goods");
    auto orders = keyed_table(u"Orders");
    add_field(orders.get(), u"Item", {ref_t(u"Goods")});
    auto other = keyed_table(u"Other");
    // The lower-case spelling checks that the rename below finds references without regard to
    // case.
    add_field(other.get(), u"Item", {ref_t(u"goods")});
    // With a null target these calls change the model only. The tables are numbered in list order
    // from 1, so Orders holds number 2, which is looked up after its replacement.
    ASSERT_EQ(
        0, schema->createTables(nullptr,
                                {core::InterfacePtr<IDBTable>(goods.get()), core::InterfacePtr<IDBTable>(orders.get()),
                                 core::InterfacePtr<IDBTable>(other.get())},
                                0, {}));
    // A new name that differs only in case counts as success but changes nothing: the table keeps
    // the spelling "Goods".
    EXPECT_TRUE(schema->renameTable(nullptr, u"Goods", u"goods", 0));
    EXPECT_EQ(u"Goods", goods->name());
    EXPECT_FALSE(schema->renameTable(nullptr, u"Missing", u"X", 0));

    EXPECT_TRUE(schema->renameTable(nullptr, u"Goods", u"Items", 0));
    // References in other tables follow the rename and take over the new spelling, whichever way
    // they were written before.
    EXPECT_EQ(u"Items", orders->fields()[1]->type()[0].refTable);
    EXPECT_EQ(u"Items", other->fields()[1]->type()[0].refTable);
    EXPECT_EQ(goods.get(), schema->tableByName(u"items"));
    EXPECT_EQ(nullptr, schema->tableByName(u"Goods"));

    // Renaming onto an existing table replaces it; references to the replaced one dangle.
    EXPECT_TRUE(schema->renameTable(nullptr, u"Other", u"Orders", 0));
    EXPECT_EQ(2u, schema->tables().size());
    EXPECT_EQ(other.get(), schema->tableByName(u"Orders"));
    // The replaced table's number goes away with it; the renamed table does not take it over.
    EXPECT_EQ(nullptr, schema->tableByNumber(2));

    schema->removeTable(nullptr, u"items", 0, false);
    // Removing a table keeps the fields that refer to it and marks their references as dangling.
    EXPECT_EQ(ref_dangling, other->fields()[1]->type()[0].refKind);
    EXPECT_EQ(1u, schema->tables().size());
}

TEST(DBSchema, CheckReferencesRaisesAndUpgrades) {
    auto schema = DBSchema::create();
    auto orders = keyed_table(u"Orders");
    add_field(orders.get(), u"Item", {ref_t(u"Goods")});
    try {
        // The reference is not yet marked as dangling, so a missing target is an error here,
        // unlike in the dangling case below.
        schema->checkReferences(orders.get(), false);
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(330, e.messageId());
        EXPECT_EQ(u"M330 Goods", e.detail());
        // The full text puts a general message in front of the detail, separated by a line break.
        EXPECT_EQ(u"M452\nM330 Goods", e.text());
    }
    // Marked by hand, which spares the test from creating and removing a Goods table.
    DBField::from(orders->fields()[1].get())->mutableType()[0].refKind = ref_dangling;
    // A reference already marked as dangling does not raise while its table is missing, and it
    // stays dangling.
    schema->checkReferences(orders.get(), true);
    EXPECT_EQ(ref_dangling, orders->fields()[1]->type()[0].refKind);
    schema->addTable(keyed_table(u"Goods").get());
    // Goods now exists, but false as the second argument means the mark is left unchanged. Only
    // the call with true turns it back into a normal reference.
    schema->checkReferences(orders.get(), false);
    EXPECT_EQ(ref_dangling, orders->fields()[1]->type()[0].refKind);
    schema->checkReferences(orders.get(), true);
    EXPECT_EQ(ref_table, orders->fields()[1]->type()[0].refKind);
}

TEST(DBSchema, CreateTablesReplacesAndRefusesIndexWithoutDefinedType) {
    auto schema = DBSchema::create();
    schema->createTables(nullptr, {core::InterfacePtr<IDBTable>(keyed_table(u"A").get())}, 0, {});
    auto again = keyed_table(u"A");
    schema->createTables(nullptr, {core::InterfacePtr<IDBTable>(again.get())}, 0, {});
    EXPECT_EQ(again.get(), schema->tableByName(u"A"));
    // A replacement within generation 0 gets a fresh number: the old A had 1, so this one gets 2.
    EXPECT_EQ(2, again->tableNumber());

    // The new generation keeps the number of the table it replaces.
    auto newGen = keyed_table(u"A");
    schema->createTables(nullptr, {core::InterfacePtr<IDBTable>(newGen.get())}, 1, {});
    EXPECT_EQ(2, newGen->tableNumber());

    auto bad = keyed_table(u"B");
    add_field(bad.get(), u"U", {undefined_t()});
    add_index(bad.get(), u"ByU", {u"U"});
    // The refused table must not remain in the schema, not even in part.
    EXPECT_EQ(-3, schema->createTables(nullptr, {core::InterfacePtr<IDBTable>(bad.get())}, 0, {}));
    EXPECT_EQ(nullptr, schema->tableByName(u"B"));
}

TEST(DBSchema, CheckUniqueNamesReportsBothPlaces) {
    auto schema = DBSchema::create();
    auto goods = keyed_table(u"Goods");
    DBTable* prices = add_nested(goods.get(), u"Prices");
    // This name clashes with the ID of the owner, since a nested table's fields must differ from
    // the outer ones.
    add_field(prices, u"id", {numeric_t(3, 0)});
    schema->addTable(goods.get());
    core::wstring place, name;
    EXPECT_FALSE(schema->checkUniqueNames(place, name));
    // Both owners are listed, the nested one by its full path, while the name is given in the
    // spelling of the second place.
    EXPECT_EQ(u"Goods, Goods.Prices", place);
    EXPECT_EQ(u"id", name);

    auto clean = DBSchema::create();
    // Both tables have an ID. That is no clash, because names need to be unique only within one
    // top-level table and its nested tables.
    clean->addTable(keyed_table(u"A").get());
    clean->addTable(keyed_table(u"B").get());
    EXPECT_TRUE(clean->checkUniqueNames(place, name));
}
