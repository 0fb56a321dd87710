// Physical names: tables, nested tables, the columns of simple and composite fields, and the
// generation suffixes decided by the change list.
#include "stmttext/storage_mapping.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema/db_field.h"
#include "schema/db_table.h"
#include "stmtmodel/const_tables.h"
#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_column_binding.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_source.h"

using namespace korvane;

namespace {

// Builds schema tables by hand and checks the names derived from them for the data file: tables,
// parent columns, field columns, lock keys and generation copies, along with the pseudo tables and
// the names of source columns. The field helper creates a field, gives it its type components in
// order and adds it to its owner, so the owner must exist first and the order of calls is the
// order of fields. No engine or component takes part; each test calls the naming functions
// directly and compares text.
core::InterfacePtr<DBField> field(DBTable* owner, const core::wstring& name, const SqlType& type) {
    auto f = DBField::create();
    f->init(name, owner);
    for (const auto& c : type) EXPECT_TRUE(f->addTypeComponent(c));
    owner->addField(f.get());
    return f;
}

// Shorthand for a component that names no table. The third argument is the reference kind, so
// K(sql_ref, 0, ref_any) is a reference to any table; a ref_self component needs the full
// constructor because it carries a table name.
SqlTypeComponent K(int32_t kind, int32_t length = 0, int32_t refKind = 0) {
    return SqlTypeComponent(kind, length, 0, false, 0, {}, refKind);
}

TEST(StorageMapping, TableNames) {
    auto goods = DBTable::create();
    goods->setName(u"Goods");
    field(goods.get(), u"ID", {SqlTypeComponent(sql_ref, 0, 0, false, 0, u"Goods", ref_self)});
    auto lines = DBTable::create();
    lines->setName(u"Lines");
    // The link is made in both directions: setParent lets the nested table find its owner, and
    // addNestedTableChecked enters it in the owner's list, returning 0 on success.
    lines->setParent(goods.get());
    ASSERT_EQ(goods->addNestedTableChecked(lines.get()), 0);
    EXPECT_EQ(tableBaseName(goods.get()), u"_Goods");
    EXPECT_EQ(tableBaseName(lines.get()), u"_Goods_Lines");
    // In the generated mode the name is returned bare, without the leading underscore.
    EXPECT_EQ(tableBaseName(goods.get(), name_mode_generated), u"Goods");
    core::wstring parent;
    parentColumnName(lines.get(), parent);
    // The column is built from the owner's name and its key field: _Goods, then _ID, then RRef.
    // This is why Goods needs its ID field before the call.
    EXPECT_EQ(parent, u"_Goods_IDRRef");
}

// A table nested in a nested table keeps the whole path of its owners, as CREATE names it in the
// data file, also when its new-generation copy is looked up in the change list.
TEST(StorageMapping, TablesNestedTwoLevelsDeep) {
    auto goods = DBTable::create();
    goods->setName(u"Goods");
    field(goods.get(), u"ID", {SqlTypeComponent(sql_ref, 0, 0, false, 0, u"Goods", ref_self)});
    auto lines = DBTable::create();
    lines->setName(u"Lines");
    lines->setParent(goods.get());
    field(lines.get(), u"LineID", {SqlTypeComponent(sql_ref, 0, 0, false, 0, u"Lines", ref_self)});
    ASSERT_EQ(goods->addNestedTableChecked(lines.get()), 0);
    auto parts = DBTable::create();
    parts->setName(u"Parts");
    parts->setParent(lines.get());
    ASSERT_EQ(lines->addNestedTableChecked(parts.get()), 0);

    EXPECT_EQ(tableBaseName(parts.get()), u"_Goods_Lines_Parts");
    // The generated mode also leaves out the path of owners, so only the table's own name remains.
    EXPECT_EQ(tableBaseName(parts.get(), name_mode_generated), u"Parts");
    core::wstring parent;
    parentColumnName(parts.get(), parent);
    EXPECT_EQ(parent, u"_Lines_LineIDRRef") << "the owner's key column, under the owner's own name";

    DBChangeMap changes;
    // Changes are keyed by the full base name with all owners, not by the short name Parts, so the
    // lookup has to build the same path to find the entry.
    changes[u"_Goods_Lines_Parts"] = DBChangeEntry{true, true, u"Parts", 1};
    core::wstring name;
    appendPhysicalTableName(parts.get(), name, name_mode_schema, &changes, nullptr);
    EXPECT_EQ(name, u"_Goods_Lines_PartsNG");
    name.clear();
    appendPhysicalTableNameForSchema(parts.get(), name, name_mode_schema, &changes, true, nullptr);
    EXPECT_EQ(name, u"_Goods_Lines_PartsNG");
}

TEST(StorageMapping, ColumnNames) {
    auto t = DBTable::create();
    t->setName(u"T");
    auto price = field(t.get(), u"Price", {K(sql_numeric, 15), K(sql_string, 10), K(sql_ref, 0, ref_any)});
    // Lists a field's columns in order: index -1 asks for the kind column, 0 and up for the value
    // column of that type component. A reference to any table has a second column, requested with
    // true. The same name variable is reused without clearing, which works because each call
    // replaces the text.
    auto names = [&](const IDBField* f) {
        std::vector<core::wstring> out;
        core::wstring name;
        appendFieldColumnName(f, -1, false, name);
        out.push_back(name);
        for (int32_t i = 0; i < static_cast<int32_t>(f->type().size()); ++i) {
            appendFieldColumnName(f, i, false, name);
            out.push_back(name);
            if (f->type()[static_cast<size_t>(i)].isAnyRef()) {
                appendFieldColumnName(f, i, true, name);
                out.push_back(name);
            }
        }
        return out;
    };
    EXPECT_EQ(names(price.get()),
              (std::vector<core::wstring>{u"_Price_TYPE", u"_Price_N", u"_Price_S", u"_Price_RRRef", u"_Price_RTRef"}));
    // With a single kind there is nothing to tell apart, so the column has neither a kind column
    // beside it nor a kind suffix: _Sum, not _Sum_N.
    auto single = field(t.get(), u"Sum", {K(sql_numeric, 15)});
    core::wstring name;
    appendFieldColumnName(single.get(), 0, false, name);
    EXPECT_EQ(name, u"_Sum");
    auto any = field(t.get(), u"Owner", {K(sql_ref, 0, ref_any)});
    // The table part of a lone reference is _OwnerTRef, while in the composite Price field it is
    // _Price_RTRef.
    appendFieldColumnName(any.get(), 0, true, name);
    EXPECT_EQ(name, u"_OwnerTRef");
    auto mixed = field(t.get(), u"V", {K(sql_boolean), K(sql_datetime), K(sql_binary, 8)});
    // Index 2 picks the third component, the binary one, hence the suffix _B.
    appendFieldColumnName(mixed.get(), 2, false, name);
    EXPECT_EQ(name, u"_V_B");
}

TEST(StorageMapping, GenerationSuffixes) {
    auto t = DBTable::create();
    t->setName(u"T");
    auto shared = DBTable::create();
    shared->setName(u"Shared");
    DBChangeMap changes;
    // The two entries differ in their first flag: with true the new copy's name _TNG is given,
    // with false the lookup through the new schema ends in error 287.
    changes[u"_T"] = DBChangeEntry{true, true, u"T", 0};
    changes[u"_Gone"] = DBChangeEntry{false, true, u"Gone", 0};
    auto gone = DBTable::create();
    gone->setName(u"Gone");

    core::wstring name;
    appendPhysicalTableName(t.get(), name, 0, &changes, nullptr);
    EXPECT_EQ(name, u"_TNG");
    name.clear();
    // Without a change list the plain name is used, even for a table that has a new copy.
    appendPhysicalTableName(t.get(), name, 0, nullptr, nullptr);
    EXPECT_EQ(name, u"_T");
    name.clear();
    try {
        appendPhysicalTableName(shared.get(), name, 0, &changes, nullptr);
        // Reached only if the call returns without throwing, so a missing error fails the test
        // too.
        ADD_FAILURE();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 286);
    }
    name.clear();
    // A table absent from the change list is an error, 286, for appendPhysicalTableName, but this
    // function falls back to the shared table's plain name.
    appendPhysicalTableNameForSchema(shared.get(), name, 0, &changes, true, nullptr);
    EXPECT_EQ(name, u"_Shared");
    name.clear();
    // With false the change list does not alter the name: T is listed, yet the result is _T. The
    // same call with true gives _TNG.
    appendPhysicalTableNameForSchema(t.get(), name, 0, &changes, false, nullptr);
    EXPECT_EQ(name, u"_T");
    name.clear();
    appendPhysicalTableNameForSchema(t.get(), name, 0, &changes, true, nullptr);
    EXPECT_EQ(name, u"_TNG");
    name.clear();
    try {
        appendPhysicalTableNameForSchema(gone.get(), name, 0, &changes, true, nullptr);
        ADD_FAILURE();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.messageId(), 287);
    }
}

}  // namespace

namespace {

core::InterfacePtr<DBTable> table_named(const core::wstring& name) {
    auto t = DBTable::create();
    t->setName(name);
    return t;
}

TEST(StorageMapping, KeyAndRowVersionFieldsAndTheLockKeyNames) {
    EXPECT_EQ(keyFieldOf(nullptr), nullptr);
    EXPECT_EQ(rowVersionFieldOf(nullptr), nullptr);
    auto plain = table_named(u"Plain");
    field(plain.get(), u"A", {K(sql_numeric, 10)});
    field(plain.get(), u"B", {K(sql_binary, 8), K(sql_string, 3)});
    core::wstring column = u"x";
    core::wstring index = u"y";
    EXPECT_EQ(keyFieldOf(plain.get()), nullptr);
    EXPECT_EQ(rowVersionFieldOf(plain.get()), nullptr);
    EXPECT_FALSE(lockKeyNames(plain.get(), column, index));
    // When there is no key field, lockKeyNames returns false and leaves both outputs as they were,
    // so x and y are still there.
    EXPECT_EQ(column + index, u"xy");

    auto doc = table_named(u"Doc");
    field(doc.get(), u"A", {K(sql_numeric, 10)});
    auto id = field(doc.get(), u"ID", {SqlTypeComponent(sql_ref, 0, 0, false, 0, u"Doc", ref_self)});
    auto version = field(doc.get(), u"V", {K(sql_rowversion)});
    EXPECT_EQ(keyFieldOf(doc.get()), id.get());
    EXPECT_EQ(rowVersionFieldOf(doc.get()), version.get());
    ASSERT_TRUE(lockKeyNames(doc.get(), column, index));
    // The index name is the key's column name with IDX added.
    EXPECT_EQ(column, u"_IDRRef");
    EXPECT_EQ(index, u"_IDRRefIDX");
}

TEST(StorageMapping, ConstantPseudoTablesAreBuiltOnceTogether) {
    ConstTables tables;
    // The nested table is requested first on purpose: it must already have its parent, and the
    // later calls must return the same two objects.
    IDBTable* nested = tables.intConstTable();  // asking for the nested one builds both
    IDBTable* table = tables.constTable();
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->name(), u"_CONSTTABLE_");
    EXPECT_EQ(nested->name(), u"_INTCONSTTABLE_");
    EXPECT_EQ(nested->parent(), table);
    EXPECT_EQ(nested->nested(), 1);
    ASSERT_EQ(table->tables().size(), 1u);
    EXPECT_EQ(table->tables().front().get(), nested);
    ASSERT_EQ(table->fields().size(), 1u);
    const IDBField* rs = table->fields().front().get();
    EXPECT_EQ(rs->name(), u"_RS_");
    // The only field is a reference to its own table, which is what makes keyFieldOf accept it as
    // the key.
    EXPECT_EQ(rs->type(), (SqlType{SqlTypeComponent(sql_ref, 0, 0, false, 0, u"_CONSTTABLE_", ref_self)}));
    EXPECT_EQ(keyFieldOf(table), rs);
    EXPECT_EQ(tables.constTable(), table);
    EXPECT_EQ(tables.intConstTable(), nested);
    EXPECT_TRUE(ConstTables::isConstTable(table));
    EXPECT_FALSE(ConstTables::isConstTable(nested));
    EXPECT_FALSE(ConstTables::isConstTable(nullptr));
}

TEST(StorageMapping, SourceColumnNames) {
    auto goods = table_named(u"Goods");
    auto derived = table_named(u"#K5TmpTable1");
    struct Case {
        IDBTable* table;
        int32_t sourceKind;
        const char16_t* written;
        const char16_t* expected;
    };
    // Kinds 0 and 1 join the table name and the written name with a colon, as in Goods:G, or give
    // the table name alone when nothing was written. Kinds 2 and 3 use the written name by itself,
    // and kind 2 falls back to the table name when it is empty.
    const Case cases[] = {
        {goods.get(), 0, u"", u"Goods"},
        {goods.get(), 0, u"G", u"Goods:G"},
        {derived.get(), 1, u"T", u"#K5TmpTable1:T"},
        {derived.get(), 1, u"", u"#K5TmpTable1"},
        {derived.get(), 2, u"Q", u"Q"},
        {derived.get(), 3, u"Q", u"Q"},
        {derived.get(), 2, u"", u"#K5TmpTable1"},
    };
    for (const Case& c : cases) {
        SqlPtr<SqlSource> leaf(new SqlSource(SqlSource::table_leaf));
        leaf->ref.table = core::InterfacePtr<IDBTable>(c.table);
        leaf->ref.sourceKind = c.sourceKind;
        leaf->ref.writtenName = c.written;
        SqlPtr<SqlColumnBinding> binding(new SqlColumnBinding(leaf.get(), nullptr));
        // The old text must be gone afterwards: the function replaces its output rather than
        // adding to it.
        core::wstring out = u"old text";
        appendSourceColumnName(*binding, out);
        EXPECT_EQ(out, c.expected) << c.sourceKind << core::to_utf8(c.written);
    }
}

}  // namespace
