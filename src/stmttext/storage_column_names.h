// The storage-column names of values: of a field's column, and of one column of a select item.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "stmtmodel/sql_expr.h"

namespace korvane {

// Appends "_" + the field's name + the storage suffix of the component (-1: the type column;
// tableNumber: the table-number column of a reference to any table).
void appendStorageColumnName(const IDBField* field, int32_t componentIndex, bool tableNumber, core::wstring& out);

// Appends the storage-column name of one column of a select item: a key reference gives its key
// column ("H" for the upper, table-number half when upper is set, else "L"); a named value "_" +
// name + the suffix of the component (-1: the type column); an unnamed value nothing.
void selectItemColumnName(const SqlExpr& value, core::wstring& out, int32_t componentIndex, bool upper);

}  // namespace korvane
