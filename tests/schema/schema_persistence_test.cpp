// The brace-list form of the schema: round trips, the stored form of lengths, tolerance of counts
// and trailing items, and the errors of malformed lists.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/list_stream_exception.h"
#include "schema/database_exception.h"
#include "schema/schema_text.h"
#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {
// Saves schemas to the brace-list text, loads them back and compares the texts, since equal text
// is the simplest proof that nothing was lost. saved() and loaded() are the two directions, and
// sample_schema() supplies a schema with nested tables, indexes and several kinds of reference.
// Hand-written lists cover what saving would not produce: wrong counts, extra items, missing
// targets and excessive depth.
core::wstring saved(const DBSchema* schema) {
    core::ListOutStream out;
    schema->saveTo(out);
    return out.text();
}

// A malformed list leaves as an exception, so the caller gets no half-read schema.
core::InterfacePtr<DBSchema> loaded(const core::wstring& text) {
    auto schema = DBSchema::create();
    core::ListInStream in(text);
    schema->loadFrom(in);
    return schema;
}

core::InterfacePtr<DBSchema> sample_schema() {
    auto schema = DBSchema::create();
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Name", {string_t(10, true)}, true);
    add_field(goods.get(), u"Val", {numeric_t(10, 2), string_t(50), any_t()}, true);
    add_field(goods.get(), u"Version", {rowversion_t()});
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    add_field(prices, u"Owner", {ref_t(u"Orders")});
    add_index(prices, u"ByPrice", {u"Price"});
    add_index(goods.get(), u"ByName", {u"Name", u"ID"}, true);
    auto orders = make_table(u"Orders");
    add_field(orders.get(), u"ID", {self_t(u"Orders")});
    add_field(orders.get(), u"Item", {ref_t(u"Goods")});
    // No table Gone exists, so the reference is marked as dangling; a plain table reference to an
    // absent table is refused on loading.
    add_field(orders.get(), u"Lost", {ref_t(u"Gone", ref_dangling)});
    // Both tables go in with one call because they refer to each other: Owner in Prices to Orders,
    // and Item in Orders to Goods.
    schema->createTables(
        nullptr, {core::InterfacePtr<IDBTable>(goods.get()), core::InterfacePtr<IDBTable>(orders.get())}, 0, {});
    return schema;
}
}  // namespace

TEST(SchemaPersistence, EmptySchemaRoundTrips) {
    auto schema = DBSchema::create();
    // The first number is the last table number given out; the inner list starts with the count of
    // tables, here zero.
    EXPECT_EQ(u"{0,{0}}", saved(schema.get()));
    EXPECT_EQ(u"{0,{0}}", saved(loaded(u"{0,{0}}").get()));
}

TEST(SchemaPersistence, SavedAndReloadedSavesTheSameList) {
    auto schema = sample_schema();
    const core::wstring first = saved(schema.get());
    auto again = loaded(first);
    EXPECT_EQ(first, saved(again.get()));
    EXPECT_EQ(writeSchemaText(schema.get()), writeSchemaText(again.get()));
    // Only the two top-level tables take numbers; the nested Prices does not raise the last number
    // to 3.
    EXPECT_EQ(2, again->lastTableNumber());
    EXPECT_EQ(u"Goods", again->tableByNumber(1)->name());
    // The name is written in lower case on purpose: tables are found whatever the case of the
    // letters.
    IDBTable* prices = again->tableByName(u"Goods")->tableByName(u"prices");
    ASSERT_NE(nullptr, prices);
    EXPECT_EQ(again->tableByName(u"Goods"), prices->parent());
    EXPECT_EQ(nullptr, again->tableByName(u"Goods")->parent());
    // Positions in Goods start at 0, so Val, its third field, is at 2. In the nested table they
    // start at 2, so Owner, its second field, is at 3.
    EXPECT_EQ(3, DBField::from(prices->fieldByName(u"Owner"))->columnPosition());
    EXPECT_EQ(2, DBField::from(again->tableByName(u"Goods")->fieldByName(u"Val"))->columnPosition());
    EXPECT_TRUE(again->tableByName(u"Goods")->fieldByName(u"ID")->isSelfRef());
}

TEST(SchemaPersistence, VaryingLengthIsStoredWithTheHighBit) {
    const core::wstring text = saved(sample_schema().get());
    // The stored number is 2147483648 + 10: the high bit marks a varying length and the rest is
    // the length. Loading splits them again into 10 and the varying flag.
    EXPECT_NE(core::wstring::npos, text.find(u"{\"S\",2147483658,0,\"\",0}")) << core::to_utf8(text);
    auto again = loaded(text);
    const SqlTypeComponent& name = again->tableByName(u"Goods")->fieldByName(u"Name")->type()[0];
    EXPECT_EQ(10, name.length);
    EXPECT_EQ(1, name.varying);
}

TEST(SchemaPersistence, DanglingReferenceComesBackAsTableReferenceWhenItsTargetQualifies) {
    auto schema = sample_schema();
    auto gone = make_table(u"Gone");
    add_field(gone.get(), u"ID", {self_t(u"Gone")});
    // Gone now exists and has a self reference, so loading turns Lost into a table reference. The
    // schema in memory keeps the dangling kind, because addTable() does not look at existing
    // references.
    schema->addTable(gone.get());  // without the reference check: Lost still dangles
    auto again = loaded(saved(schema.get()));
    EXPECT_EQ(ref_table, again->tableByName(u"Orders")->fieldByName(u"Lost")->type()[0].refKind);
    EXPECT_EQ(ref_dangling, schema->tableByName(u"Orders")->fieldByName(u"Lost")->type()[0].refKind);
}

TEST(SchemaPersistence, TolerantOfCountsAndTrailingItems) {
    const struct {
        const char* title;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {"wrong table count", u"{3,{9,{\"A\",\"N\",3,\"\",{0},{0},{0}},{\"B\",\"N\",2,\"\",{0},{0},{0}}}}",
         u"{3,{2,{\"A\",\"N\",3,\"\",{0},{0},{0}},{\"B\",\"N\",2,\"\",{0},{0},{0}}}}"},
        {"trailing items everywhere",
         u"{1,{1,{\"A\",\"N\",1,\"\",{1,{\"F\",0,{1,{\"N\",5,0,\"\",0}},\"x\"}},{0},"
         u"{1,{\"I\",1,{1,\"F\"},7}},{\"more\"}}},\"tail\"}",
         u"{1,{1,{\"A\",\"N\",1,\"\",{1,{\"F\",false,{1,{\"N\",5,0,\"\",0}}}},{0},"
         u"{1,{\"I\",true,{1,\"F\"}}}}}}"},
        {"letters L and X both load as BOOLEAN",
         u"{1,{1,{\"A\",\"N\",1,\"\",{2,{\"F\",0,{1,{\"L\",0,0,\"\",0}}},"
         u"{\"G\",0,{1,{\"X\",0,0,\"\",0}}}},{0},{0}}}}",
         u"{1,{1,{\"A\",\"N\",1,\"\",{2,{\"F\",false,{1,{\"L\",0,0,\"\",0}}},"
         u"{\"G\",false,{1,{\"L\",0,0,\"\",0}}}},{0},{0}}}}"},
        {"a second table of one name is dropped",
         u"{1,{2,{\"A\",\"N\",1,\"\",{0},{0},{0}},{\"a\",\"N\",2,\"\",{0},{0},{0}}}}",
         u"{1,{1,{\"A\",\"N\",1,\"\",{0},{0},{0}}}}"},
    };
    for (const auto& c : cases) {
        auto schema = loaded(c.text);
        // Saving shows what was really loaded: the count is that of the tables read, 2 where the
        // list said 9, flags written as 0 or 1 become false or true, and extra items are gone.
        EXPECT_EQ(c.expected, saved(schema.get())) << c.title;
    }
}

TEST(SchemaPersistence, MalformedListsRaiseListStreamErrors) {
    const struct {
        const char* title;
        const char16_t* text;
        bool innerIsDatabaseError;
    } cases[] = {
        {"index over a missing field", u"{1,{1,{\"A\",\"N\",1,\"\",{0},{0},{1,{\"I\",false,{1,\"Missing\"}}}}}}",
         false},
        {"extra item in a type alternative",
         u"{1,{1,{\"A\",\"N\",1,\"\",{1,{\"F\",false,{1,{\"N\",5,0,\"\",0,9}}}},{0},{0}}}}", false},
        {"string where a number belongs", u"{\"x\",{0}}", false},
        {"missing brace", u"{1,{1,{\"A\",\"N\",1,\"\",{0},{0},{0}}}", false},
        {"reference to a table that is absent",
         u"{1,{1,{\"A\",\"N\",1,\"\",{1,{\"F\",false,{1,{\"R\",0,0,\"B\",3}}}},{0},{0}}}}", true},
    };
    for (const auto& c : cases) {
        try {
            loaded(c.text);
            ADD_FAILURE() << c.title << ": no error";
        } catch (const core::ListStreamException& e) {
            // Every failure arrives as a list stream error. Only the absent reference target also
            // carries an inner exception, since there the list itself is well formed and the
            // schema's own check fails.
            EXPECT_EQ(c.innerIsDatabaseError, e.inner() != nullptr) << c.title;
            if (c.innerIsDatabaseError) {
                try {
                    // raise() throws the inner exception with its own type, which is what lets the
                    // handler below read the message number.
                    e.inner()->raise();
                } catch (const DataBaseException& db) {
                    EXPECT_EQ(330, db.messageId()) << c.title;
                }
            }
        }
    }
}

TEST(SchemaPersistence, CloneIsIndependent) {
    auto schema = sample_schema();
    core::IUnknown* raw = nullptr;
    ASSERT_EQ(core::S_OK, schema->clone(&raw));
    // clone() hands over a reference in the raw pointer; adopt() takes it without adding another,
    // so it is released once.
    auto copy = core::InterfacePtr<core::IUnknown>::adopt(raw).query<IDBSchema>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(saved(schema.get()), saved(DBSchema::from(copy.get())));
    // Removing a table from the original must leave the copy whole, and the differing Goods
    // pointers show that the tables were copied and not shared.
    schema->removeTable(nullptr, u"Orders", 0, false);
    EXPECT_NE(nullptr, copy->tableByName(u"Orders"));
    EXPECT_NE(schema->tableByName(u"Goods"), copy->tableByName(u"Goods"));
}

TEST(SchemaPersistence, SelfReferenceFlagFollowsTheLastComponentRead) {
    // A loaded type is taken as stored, without the checks of the statement side: the flag is
    // that of the last component read, whatever order the components take in the type.
    const struct {
        const char16_t* components;
        bool selfRef;
    } cases[] = {
        {u"{2,{\"R\",0,0,\"A\",2},{\"N\",5,0,\"\",0}}", false},
        {u"{2,{\"N\",5,0,\"\",0},{\"R\",0,0,\"A\",2}}", true},
        {u"{1,{\"R\",0,0,\"A\",2}}", true},
    };
    for (const auto& c : cases) {
        auto schema =
            loaded(u"{1,{1,{\"A\",\"N\",1,\"\",{1,{\"F\",false," + core::wstring(c.components) + u"}},{0},{0}}}}");
        IDBField* field = schema->tableByName(u"A")->fieldByName(u"F");
        // Where there are two components the number comes first in the type, even when the list
        // had the reference first. The flag therefore cannot be worked out from the order in the
        // type.
        EXPECT_EQ(sql_numeric == field->type()[0].kind, field->type().size() == 2u);
        EXPECT_EQ(c.selfRef, field->isSelfRef()) << core::to_utf8(c.components);
    }
}

TEST(SchemaPersistence, TablesNestedTooDeeplyAreRefused) {
    core::wstring text = u"{1,{1,";
    // Each level opens a table and its list of nested tables, two braces that the second loop
    // closes. The text is balanced, so the 201 tables inside one another are refused for their
    // depth and not for a missing brace.
    for (int i = 0; i < 200; ++i) text += u"{\"T\",\"I\",0,\"\",{0},{1,";
    text += u"{\"T\",\"I\",0,\"\",{0},{0},{0}}";
    for (int i = 0; i < 200; ++i) text += u"},{0}}";
    text += u"}}";
    EXPECT_THROW(loaded(text), core::ListStreamException);
}
