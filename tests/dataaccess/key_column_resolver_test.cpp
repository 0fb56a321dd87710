// Resolving the names of a keyset cursor's key columns against the schema.
#include "dataaccess/key_column_resolver.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema/schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Builds a small schema in memory and resolves key column names against it. One test compares the
// field, the table reached last and the expression; the other compares the message number and
// detail of the exception. SetUp gives every test its own schema with tables T and U, and the
// tests only read it. Both tests walk a list of cases under a trace of the name, so a failure
// tells which name caused it.
class KeyColumnResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = DBSchema::create();
        auto t = make_table(u"T");
        add_field(t.get(), u"ID", {self_t()});
        add_field(t.get(), u"F", {numeric_t(10, 0)}, true);
        // A reference to one table lets a path go on: T.R.G steps from T through R to U and ends
        // at G.
        add_field(t.get(), u"R", {ref_t(u"U")});
        // Neither Any nor Two leads to a single table, so a step after either of them is refused
        // with 327.
        add_field(t.get(), u"Any", {any_t()});
        add_field(t.get(), u"Two", {ref_t(u"U"), numeric_t(5, 0)});
        add_nested(t.get(), u"Lines");
        schema_->addTable(t.get());
        auto u = make_table(u"U");
        add_field(u.get(), u"G", {string_t(10)});
        // No table Gone is ever added, so U.Back.X finds the field Back and then fails on its
        // target with 325.
        add_field(u.get(), u"Back", {ref_t(u"Gone")});
        schema_->addTable(u.get());
    }

    core::InterfacePtr<DBSchema> schema_;
};

TEST_F(KeyColumnResolverTest, ResolvesPathsAndCutsTheExpression) {
    struct Case {
        const char16_t* name;
        const char16_t* field;  // null: no field
        const char16_t* table;  // the table reached last, null: none
        const char16_t* expression;
    };
    // Without a colon the expression is the whole name, letter case kept; with one it is the part
    // after it, so T.F:X gives X. A cast to REF(U) carries the path on at U, while the other casts
    // here reach neither field nor table and still succeed.
    const Case cases[] = {
        {u"T.F", u"F", u"T", u"T.F"},
        {u"t.f", u"F", u"T", u"t.f"},
        {u"T.F:X", u"F", u"T", u"X"},
        {u"T.R.G", u"G", u"U", u"T.R.G"},
        {u"T:X", nullptr, u"T", u"X"},
        {u"T.T", nullptr, u"T", u"T.T"},
        {u"T.T.F", u"F", u"T", u"T.T.F"},
        {u"T.Lines", nullptr, u"Lines", u"T.Lines"},
        {u"CAST(T.R AS REF(U)).G", u"G", u"U", u"CAST(T.R AS REF(U)).G"},
        {u"CAST(T.F AS STRING(10))", nullptr, nullptr, u"CAST(T.F AS STRING(10))"},
        {u"CAST(T.F AS NUMERIC(10, 2))", nullptr, nullptr, u"CAST(T.F AS NUMERIC(10, 2))"},
        {u"CAST(T.R AS REF U)", nullptr, nullptr, u"CAST(T.R AS REF U)"},
        {u"CAST(T.F AS BOOLEAN)", nullptr, nullptr, u"CAST(T.F AS BOOLEAN)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.name));
        const KeyColumnResolution r = resolveKeyColumn(c.name, schema_.get());
        // Both sides turn "none" into "-", so a null pointer is never made into a string and a
        // missing field compares like any other value.
        EXPECT_EQ(r.hasField() ? r.field->name() : core::wstring(u"-"),
                  c.field != nullptr ? core::wstring(c.field) : core::wstring(u"-"));
        EXPECT_EQ(r.table ? r.table->name() : core::wstring(u"-"),
                  c.table != nullptr ? core::wstring(c.table) : core::wstring(u"-"));
        EXPECT_EQ(r.expression(c.name), c.expression);
    }
}

TEST_F(KeyColumnResolverTest, ErrorsNameTheMessageAndItsStrings) {
    struct Case {
        const char16_t* name;
        int32_t message;
        const char16_t* detail;
    };
    // The detail is the number, the name and one more string, separated by spaces; where that
    // string is empty the trailing space stays, so the empty name gives "M324" and two spaces. An
    // unknown step straight after the starting table is 326, as in U.X.Y, but one after a
    // reference is 327, as in T.R.Nothing.
    const Case cases[] = {
        {u"U.X.Y", 326, u"M326 U.X.Y X"},
        // The table's own name is matched exactly: in another letter case it names nothing.
        {u"T.t.F", 326, u"M326 T.t.F t"},
        {u"t.t", 326, u"M326 t.t t"},
        {u"V.X", 325, u"M325 V.X V"},
        // A temporary table's name is not the schema's table of the same word.
        {u"#T.F", 325, u"M325 #T.F #T"},
        {u"T.", 324, u"M324 T. "},
        {u"T.F:", 324, u"M324 T.F: "},
        {u"T.F.G", 327, u"M327 T.F.G F"},
        {u"T.Any.G", 327, u"M327 T.Any.G Any"},
        {u"T.Two.G", 327, u"M327 T.Two.G Two"},
        {u"T.R.Nothing", 327, u"M327 T.R.Nothing Nothing"},
        {u"U.Back.X", 325, u"M325 U.Back.X Gone"},
        {u"CAST T.F", 324, u"M324 CAST T.F "},
        {u"CAST(T AS STRING(10))", 328, u"M328 CAST(T AS STRING(10)) "},
        {u"CAST(T.F AS REF(V))", 325, u"M325 CAST(T.F AS REF(V)) V"},
        {u"CAST(T.F AS REF(U)", 324, u"M324 CAST(T.F AS REF(U) "},
        {u"CAST(T.F AS REF(U U))", 328, u"M328 CAST(T.F AS REF(U U)) "},
        {u"CAST(T.F AS REF.)", 328, u"M328 CAST(T.F AS REF.) "},
        {u"CAST(T.F AS STRING.)", 328, u"M328 CAST(T.F AS STRING.) "},
        {u"CAST(T.F AS NUMERIC(1, 2, 3, 4))", 324, u"M324 CAST(T.F AS NUMERIC(1, 2, 3, 4)) "},
        {u"CAST(T.F AS NUMERIC())", 324, u"M324 CAST(T.F AS NUMERIC()) "},
        {u"", 324, u"M324  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.name));
        try {
            resolveKeyColumn(c.name, schema_.get());
            // The checks stand in the handler only, so a call that returns normally has to be
            // reported here or the case would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(e.code(), db_error_statement);
            EXPECT_EQ(e.messageId(), c.message);
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

}  // namespace
