// The check of names read from stored data (a stored "DBSchema", a dump) before they reach any
// statement text or table name: every name must be one engine SQL identifier.
#pragma once

#include "interfaces/db_schema.h"
#include "interfaces/statement_position.h"

namespace korvane {

// Tables and the tables their references name must be plain table names (message 162: no "#"
// of a temporary table), fields 163, indexes and the fields they cover 164 and 163; nested tables
// are checked too. Raised with the position's text; nothing is changed.
void checkTableNames(const IDBTable* table, IStatementPosition* position);
void checkSchemaNames(const IDBSchema* schema, IStatementPosition* position);

}  // namespace korvane
