// Writing the physical schema as engine SQL. The text is read back by the statement side's CREATE
// parser, so every form written here is one that the parser reads as the same table, field or
// index.
#include "schema/schema_text.h"

#include <string>
#include <vector>

namespace korvane {

namespace {
void blanks(int count, core::wstring& out) { out.append(static_cast<size_t>(count), u' '); }

void append_decimal(int64_t value, core::wstring& out) { out += core::ascii_to_wide(std::to_string(value)); }

void sized(const char16_t* keyword, const SqlTypeComponent& c, core::wstring& out) {
    out += keyword;
    if (c.length != 0) {
        out += u'(';
        append_decimal(c.length, out);
        out += u')';
    }
    if (!c.varying) return;
    // Without a length the keyword and VARYING would read as one identifier.
    if (c.length == 0) out += u' ';
    out += u"VARYING";
}

void reference(const SqlTypeComponent& c, core::wstring& out) {
    out += u"REF";
    switch (c.refKind) {
        case ref_self: out += u" SELF"; return;
        case ref_any: out += u" ANY"; return;
        case ref_table:
        case ref_dangling:
            // A dangling reference is written as a reference to its table: a "--" after it would
            // make the rest of the line a comment.
            out += u'(';
            out += c.refTable;
            out += u')';
            return;
        default: return;  // a kind of reference the grammar has no form for: "REF" alone
    }
}

}  // namespace

void appendColumnTypeText(int32_t length, int32_t scale, core::wstring& out) {
    out += u"NUMERIC(";
    append_decimal(length == 0 ? 1 : length, out);
    out += u',';
    append_decimal(scale, out);
    out += u')';
}

void writeTypeText(const SqlTypeComponent& c, core::wstring& out) {
    switch (c.kind) {
        case sql_undefined: out += u"UNDEFINED"; break;
        case sql_boolean: out += u"BOOLEAN"; break;
        case sql_numeric: appendColumnTypeText(c.length, c.scale, out); break;
        case sql_datetime: out += u"DATETIME"; break;
        case sql_string: sized(u"STRING", c, out); break;
        case sql_binary: sized(u"BINARY", c, out); break;
        case sql_rowversion: out += u"ROWVERSION"; break;
        case sql_ref: reference(c, out); break;
        default: break;
    }
}

void writeFieldText(const IDBField* field, int indent, core::wstring& out, SchemaTextForm form) {
    blanks(indent, out);
    out += u"FIELD ";
    out += field->name();
    out += u' ';
    const SqlType& parts = field->type();
    const bool bare = form == SchemaTextForm::runnable && parts.size() == 1;
    if (!bare) out += u'(';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += u", ";
        writeTypeText(parts[i], out);
    }
    if (!bare) out += u')';
    if (field->nullable()) out += u" NULL";
}

void writeIndexText(const IDBIndex* index, int indent, core::wstring& out) {
    blanks(indent, out);
    out += u"INDEX ";
    out += index->name();
    out += u" (";
    bool first = true;
    for (const auto& field : index->fields()) {
        if (!first) out += u", ";
        out += field->name();
        first = false;
    }
    out += u')';
    if (index->unique()) out += u" UNIQUE";
}

void writeTableText(const IDBTable* table, int indent, core::wstring& out, SchemaTextForm form) {
    blanks(indent, out);
    out += u"TABLE ";
    out += table->name();
    if (table->tableNumber() != 0) {
        out += u" REF ";
        append_decimal(static_cast<uint32_t>(table->tableNumber()), out);
    }
    out += u'\n';
    blanks(indent, out);
    out += u"(\n";
    bool first = true;
    auto separate = [&] {
        if (!first) out += u",\n";
        first = false;
    };
    for (const auto& field : table->fields()) {
        separate();
        writeFieldText(field.get(), indent + 4, out, form);
    }
    for (const auto& nestedTable : table->tables()) {
        separate();
        writeTableText(nestedTable.get(), indent + 4, out, form);
    }
    for (const auto& index : table->indexes()) {
        separate();
        writeIndexText(index.get(), indent + 4, out);
    }
    out += u'\n';
    blanks(indent, out);
    out += u')';
}

core::wstring writeSchemaText(const IDBSchema* schema, SchemaTextForm form) {
    if (schema->tables().empty()) return {};
    core::wstring out = u"CREATE\n(\n";
    bool first = true;
    for (const auto& table : schema->tables()) {
        if (!first) out += u",\n";
        writeTableText(table.get(), 4, out, form);
        first = false;
    }
    out += u"\n)\n";
    return out;
}

}  // namespace korvane
