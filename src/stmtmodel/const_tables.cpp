// The pseudo-tables of constant tables.
#include "stmtmodel/const_tables.h"

#include <cassert>

#include "schema/db_field.h"

namespace korvane {

// Makes the two pseudo-tables on demand and keeps them. Either getter runs build(), which creates
// both together, so the other getter then finds its table ready. The returned pointers are
// borrowed from this object's references.
IDBTable* ConstTables::constTable() {
    if (!constTable_) build();
    return constTable_.get();
}

IDBTable* ConstTables::intConstTable() {
    if (!intConstTable_) build();
    return intConstTable_.get();
}

// Null gives false, and so does the nested table, whose name differs.
bool ConstTables::isConstTable(const IDBTable* table) { return table != nullptr && table->name() == const_table_name; }

void ConstTables::build() {
    assert(!constTable_ && !intConstTable_);
    auto table = DBTable::create();
    table->setName(const_table_name);
    auto field = DBField::create();
    field->init(u"_RS_", table.get());
    // The self reference carries the name of the very table that holds the field.
    field->insertTypeComponent(SqlTypeComponent(sql_ref, 0, 0, false, 0, const_table_name, ref_self));
    field->setSelfRef(true);
    table->addField(field.get());
    auto nested = DBTable::create();
    nested->setName(int_const_table_name);
    nested->setParent(table.get());
    table->addTable(nested.get());
    constTable_ = table;
    intConstTable_ = nested;
}

}  // namespace korvane
