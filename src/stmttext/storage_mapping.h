// The storage mapping: physical names of schema tables (with the generation suffix of a new
// generation), of field columns, reference columns and the LOCK key index, the key field of a
// table and the qualified source names of engine texts. Statement texts and SqlExpr::text are
// wide strings, so these forms serve the text builders as they are.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "interfaces/db_structure_manager.h"
#include "interfaces/statement_position.h"

namespace korvane {

class SqlColumnBinding;
class SqlSource;

// Modes of the table names: 0 schema tables ("_" prefix), 1 generated tables (named physically).
inline constexpr int32_t name_mode_schema = 0;
inline constexpr int32_t name_mode_generated = 1;

// "_" + name; for a nested table "_" + the names of its owners from the top-level table down,
// each followed by "_", + name (the path CREATE gives the table: "_A_B", "_A_B_C"); the name
// alone in mode 1.
void appendTableBaseName(const IDBTable* table, core::wstring& out, int32_t mode);
core::wstring tableBaseName(const IDBTable* table, int32_t mode = name_mode_schema);

// The name in the new generation: with a new generation (changes not null) the table must have its
// own copy (message 286 with the table's name otherwise) and gets "NG".
void appendPhysicalTableName(const IDBTable* table, core::wstring& out, int32_t mode, const DBChangeMap* changes,
                             IStatementPosition* position);
// The name as the component's view sees it: only with a new generation and newGenerationView,
// a table with its own copy gets "NG", a table dropped in the new generation is message 287.
void appendPhysicalTableNameForSchema(const IDBTable* table, core::wstring& out, int32_t mode,
                                      const DBChangeMap* changes, bool newGenerationView, IStatementPosition* position);

// Column names: index -1 is the type column "_TYPE"; in a composite type "_" + the kind letter;
// a REF adds "TRef" (tableNumber set, REF ANY) or "RRef".
void appendColumnSuffix(const SqlType& type, int32_t index, bool tableNumber, core::wstring& out);
void appendFieldColumnName(const IDBField* field, int32_t index, bool tableNumber, core::wstring& out);
// "_" + table + "_" + field + "RRef".
void appendKeyColumnName(const IDBTable* table, const IDBField* field, core::wstring& out);
// The parent-reference column of a nested table (over the parent's key field).
void parentColumnName(const IDBTable* nested, core::wstring& out);

// The key field of a table: its first REF SELF field (the schema marks the key by that type, it
// has no key flag of its own); null without one or without a table.
IDBField* keyFieldOf(const IDBTable* table);

// The names the LOCK statement finds a record by: the key column ("_" + key field + the suffix
// of its first component) and its index (the column + "IDX"). False (nothing written) when the
// table has no key field.
bool lockKeyNames(const IDBTable* table, core::wstring& column, core::wstring& index);

// The qualified name of a column binding's source, as engine texts and messages quote it: with
// a written alias, "table:alias" for schema and statement tables (source kinds 0 and 1) and the
// alias alone for derived sources; without one, the table's name. The name is replaced.
void appendSourceColumnName(const SqlColumnBinding& binding, core::wstring& out);
core::wstring sourceColumnName(const SqlSource* source);

}  // namespace korvane
