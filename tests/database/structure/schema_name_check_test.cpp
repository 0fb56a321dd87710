// Names read from a stored schema or a dump: every one must be an identifier before it reaches a
// statement text (tables 162, fields 163, indexes 164), in nested tables and references too.
#include "database/structure/schema_name_check.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema/db_field.h"
#include "schema/db_index.h"
#include "schema/db_schema.h"
#include "schema/db_table.h"

using namespace korvane;

namespace {

// Checks that each kind of name in a schema is tested for being an identifier and reported with
// its own message id. The defaults here form a valid set, and a test case overrides one member by
// a designated initializer. schema_of builds a schema from the set, and check_error runs
// checkSchemaNames on it and returns the message id, or 0 when the names pass.
struct Names {
    const char16_t* table = u"Goods";
    const char16_t* field = u"Qty";
    const char16_t* refTable = u"Goods";
    const char16_t* index = u"ByQty";
    const char16_t* nested = u"Lines";
    const char16_t* nestedField = u"Line";
};

// Goods (ID REF SELF, Qty, Ref REF(refTable), index over Qty) with a nested table.
core::InterfacePtr<DBSchema> schema_of(const Names& n) {
    auto schema = DBSchema::create();
    auto table = DBTable::create();
    table->setName(n.table);
    auto add = [](DBTable* owner, const core::wstring& name, const SqlTypeComponent& c) {
        auto f = DBField::create();
        f->init(name, owner);
        f->insertTypeComponent(c);
        owner->addField(f.get());
        return f;
    };
    // The self reference repeats the table's name, so a case that changes table changes it in both
    // places and the schema stays consistent.
    add(table.get(), u"ID", SqlTypeComponent(sql_ref, 0, 0, false, 0, n.table, ref_self));
    auto qty = add(table.get(), n.field, SqlTypeComponent(sql_numeric, 10, 0, false, 0, {}, 0));
    // This reference has a name of its own, so a bad refTable can be tested while the table itself
    // keeps a valid name.
    add(table.get(), u"Ref", SqlTypeComponent(sql_ref, 0, 0, false, 0, n.refTable, ref_table));
    auto index = DBIndex::create();
    index->init(n.index, table.get());
    index->addField(qty.get());
    table->addIndex(index.get());
    // The nested table holds the only copy of its two names, so an error for them shows that the
    // check descends into nested tables.
    auto nested = DBTable::create();
    nested->setName(n.nested);
    nested->setParent(table.get());
    add(nested.get(), n.nestedField, SqlTypeComponent(sql_boolean, 0, 0, false, 0, {}, 0));
    table->addTable(nested.get());
    schema->addTable(table.get());
    return schema;
}

int32_t check_error(const Names& n) {
    auto schema = schema_of(n);
    try {
        checkSchemaNames(schema.get(), nullptr);
    } catch (const DataBaseException& e) {
        return e.messageId();
    }
    return 0;
}

TEST(SchemaNameCheck, EveryStoredNameMustBeAnIdentifier) {
    struct Case {
        Names names;
        int32_t message;
    };
    // The first case keeps all defaults and must pass, which shows that the later errors come from
    // the one changed name. For example, Goods-- as refTable gives 162 although the table is still
    // called Goods, so the reference was checked.
    const Case cases[] = {
        {{}, 0},
        {{.table = u"Goods; DROP TABLE X"}, 162},
        {{.table = u"#Goods"}, 162},
        {{.field = u"Q ty"}, 163},
        {{.refTable = u"#K5TmpTable"}, 162},
        {{.refTable = u"Goods--"}, 162},
        {{.index = u"By(Qty)"}, 164},
        {{.nested = u"Li nes"}, 162},
        {{.nestedField = u"Line'"}, 163},
    };
    for (const Case& c : cases) EXPECT_EQ(check_error(c.names), c.message) << core::to_utf8(c.names.table);
}

}  // namespace
