// The schema text: the whole physical schema written as one engine SQL CREATE statement.
#pragma once

#include "interfaces/db_schema.h"

namespace korvane {

// "" for a schema without tables; otherwise "CREATE\n(\n", the tables at indent 4 separated by
// ",\n", and "\n)\n".
core::wstring writeSchemaText(const IDBSchema* schema);

void writeTableText(const IDBTable* table, int indent, core::wstring& out);
void writeFieldText(const IDBField* field, int indent, core::wstring& out);
void writeIndexText(const IDBIndex* index, int indent, core::wstring& out);
// Appends the text of one type alternative; nothing for a kind that has no text.
void writeTypeText(const SqlTypeComponent& component, core::wstring& out);
// "NUMERIC(" digits (1 when 0) "," scale ")".
void appendColumnTypeText(int32_t length, int32_t scale, core::wstring& out);

}  // namespace korvane
