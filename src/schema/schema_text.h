// The schema text: the whole physical schema written as one engine SQL CREATE statement.
#pragma once

#include "interfaces/db_schema.h"

namespace korvane {

// How a field's type alternatives are written. The stored schema text puts them in parentheses
// always; the CREATE grammar takes REF SELF, ROWVERSION and a STRING without a length only
// outside a parenthesised list, so a text meant to be run writes a single alternative bare.
enum class SchemaTextForm { stored, runnable };

// "" for a schema without tables; otherwise "CREATE\n(\n", the tables at indent 4 separated by
// ",\n", and "\n)\n".
core::wstring writeSchemaText(const IDBSchema* schema, SchemaTextForm form = SchemaTextForm::stored);

void writeTableText(const IDBTable* table, int indent, core::wstring& out,
                    SchemaTextForm form = SchemaTextForm::stored);
void writeFieldText(const IDBField* field, int indent, core::wstring& out,
                    SchemaTextForm form = SchemaTextForm::stored);
void writeIndexText(const IDBIndex* index, int indent, core::wstring& out);
// Appends the text of one type alternative; nothing for a kind that has no text.
void writeTypeText(const SqlTypeComponent& component, core::wstring& out);
// "NUMERIC(" digits (1 when 0) "," scale ")".
void appendColumnTypeText(int32_t length, int32_t scale, core::wstring& out);

}  // namespace korvane
