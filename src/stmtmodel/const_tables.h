// The two pseudo-tables of constant tables: "_CONSTTABLE_" (one REF SELF field "_RS_"), the source
// of a SELECT without FROM and of CONSTTABLE lists, and its nested table "_INTCONSTTABLE_", whose
// columns a CONSTTABLE list names. Built once, on the first request of either, and kept by the
// owner (the component's batch runner) for its life.
#pragma once

#include "interfaces/db_schema.h"
#include "schema/db_table.h"

namespace korvane {

inline constexpr char16_t const_table_name[] = u"_CONSTTABLE_";
inline constexpr char16_t int_const_table_name[] = u"_INTCONSTTABLE_";

class ConstTables {
public:
    IDBTable* constTable();
    IDBTable* intConstTable();

    // Whether a table is the pseudo-table "_CONSTTABLE_" (by name: copies of it are the same).
    static bool isConstTable(const IDBTable* table);

private:
    void build();

    core::InterfacePtr<DBTable> constTable_;
    core::InterfacePtr<DBTable> intConstTable_;
};

}  // namespace korvane
