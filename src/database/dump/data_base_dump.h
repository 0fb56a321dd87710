// korvane::DataBaseDump: the database component's dump (its physical schema and the rows of every
// table in one brace list) and the restore that rebuilds a database from such a list.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/wstring.h"

namespace korvane {

class StatementComponent;
class StatementSide;

// One table of a dump: the schema table and its physical name (without a generation suffix).
struct DumpedTable {
    const IDBTable* table = nullptr;
    core::wstring physicalPath;
    const IDBTable* topLevel = nullptr;  // the top-level table it belongs to
    bool deep = false;                   // nested inside a nested table
};

// The tables in the order of a dump: each top-level table followed by the tables nested directly
// in it, in schema order; after all of them the tables nested more deeply, in pre-order (a
// reader that finds the list ending before them leaves them empty).
std::vector<DumpedTable> dumpOrder(const IDBSchema* schema);

// The column kind of each physical column of a table, in column order (the engine's transfer
// kinds): 10 and 11 for the owner reference and line key of a nested table; per field 15 for a
// type column, per component its kind (2 to 7), 12 before the 10 of an any-reference, 10 for a
// reference.
std::vector<int32_t> columnTypeCodes(const IDBTable* table);

class DataBaseDump {
public:
    DataBaseDump(StatementComponent& component, StatementSide& side) : component_(component), side_(side) {}

    // The schema in force, then the rows of each table in dump order.
    void save(core::IOutPersistenceStorage* storage);
    // Reads the schema and checks its names before anything changes, then replaces the database
    // in one engine transaction: the tables of the schema in force are dropped, the dumped schema
    // is created and the rows are loaded. Any failure rolls the transaction back and puts the
    // structure manager's schema back, so the database stays as it was. The loaded tables are in
    // the statement side's table map meanwhile, so their indexes are built once, after the rows.
    void load(core::IInPersistenceStorage* storage);

private:
    // Enters the table and every table nested in it into the statement side's table map.
    void bindWithNested(IDBTable* table);

    StatementComponent& component_;
    StatementSide& side_;
};

}  // namespace korvane
