// The engine SQL translator: tables found in the catalogue and column names resolved in the
// scopes of a statement (see sql_translator_writer.h).
#include <cassert>

#include "platform/engine/sql_translator_writer.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix::sql_translation {

// Finds tables in the catalogue, resolves column names and writes names as SQL. findTable copies a
// table's columns into the form that fromRef pushes as a source, and notes the table in tables_,
// which selectStatement hands out with the translation. column then searches those sources from
// the innermost query outward and gives back the quoted text with the column's type and flags.
std::string utf8(wstring_view s) { return core::to_utf8(s); }

// A quote inside the name is doubled: a"b becomes "a""b". Going byte by byte is right for UTF-8,
// where no multi-byte character contains the quote's byte.
std::string quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}
std::string quote(wstring_view name) { return quote(utf8(name)); }

// A sqlName is used as it stands, so it must already be valid SQL; only the plain name is quoted
// here.
std::string columnSql(const SqlResultColumn& c) { return c.sqlName.empty() ? quote(c.name) : c.sqlName; }

Writer::TableFound Writer::findTable(wstring_view name, size_t offset) {
    auto info = catalog_.table(name);
    if (!info) {
        semantic(std::string(is_temp_table_name(name) ? "no temporary table " : "no table ") + utf8(name), offset);
    }
    bool known = false;
    // A table read several times in one statement is listed once.
    for (const auto& t : tables_) known = known || sql_names_equal(t, name);
    if (!known) tables_.emplace_back(name);
    TableFound t;
    t.sqlName = info->sqlName;
    t.rowId = info->rowIdColumn;
    t.temporary = info->temporary;
    for (const auto& c : info->columns) {
        SqlResultColumn col;
        col.name = c.name;
        col.type = c.type;
        col.sqlName = c.sqlName;
        col.nullable = c.nullable;
        col.indexed = c.indexed;
        t.columns.push_back(col);
    }
    return t;
}

// The pointer leads into the source's own column list and is valid only while that list is
// unchanged; null means no such column.
const SqlResultColumn* Writer::findIn(const Source& s, wstring_view column) const {
    for (const auto& c : s.columns) {
        if (sql_names_equal(c.name, column)) return &c;
    }
    return nullptr;
}

Tx Writer::column(const SqlExpr& e, const Scope& scope) {
    for (const Scope* sc = &scope; sc; sc = sc->parent) {
        const Source* found = nullptr;
        const SqlResultColumn* col = nullptr;
        for (const auto& s : sc->sources) {
            if (!e.qualifier.empty() && !sql_names_equal(s.alias, e.qualifier)) continue;
            const SqlResultColumn* c = findIn(s, e.text);
            if (!c) {
                if (!e.qualifier.empty()) {
                    // A qualifier that matches a source settles the search: a missing column is an
                    // error here, even if an outer query has the same alias with that column.
                    semantic("no column " + utf8(e.text) + " in " + utf8(e.qualifier), e.offset);
                }
                continue;
            }
            // Only sources of the same query can clash.
            if (found) semantic("ambiguous column name " + utf8(e.text), e.offset);
            found = &s;
            col = c;
        }
        // Moving outward only when this level has nothing lets an inner column hide an outer one
        // of the same name.
        if (!found) continue;
        Tx t;
        t.sql = quote(found->alias) + "." + columnSql(*col);
        t.type = col->type;
        t.intCells = col->integerCells;
        t.indexed = col->indexed;
        return t;
    }
    if (!e.qualifier.empty()) {
        semantic("no table or alias " + utf8(e.qualifier) + " for column " + utf8(e.text), e.offset);
    }
    semantic("no column " + utf8(e.text), e.offset);
}

}  // namespace lodrix::sql_translation
