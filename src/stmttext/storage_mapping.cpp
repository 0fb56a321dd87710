// Physical names of tables and columns, and the generation suffixes.
#include "stmttext/storage_mapping.h"

#include <cassert>

#include "schema/db_error_raise.h"
#include "schema/db_table.h"
#include "schema/physical_structure.h"
#include "stmtmodel/sql_column_binding.h"
#include "stmtmodel/sql_expr.h"
#include "stmtmodel/sql_source.h"

namespace korvane {

namespace {

// Deeper owner chains than a stored schema can hold end the walk (a cycle cannot loop forever).
constexpr int max_table_nesting = 64;

// The names of the table's owners from the top-level table down, each followed by "_", then the
// table's own name: the path under which CREATE made the table (a table nested in a nested table
// is "_A_B_C", as the data file holds it).
void append_table_path(const IDBTable* table, core::wstring& out, int depth) {
    if (table->nested() == 1) {
        const IDBTable* parent = table->parent();
        if (parent != nullptr && depth < max_table_nesting) {
            append_table_path(parent, out, depth + 1);
        } else {
            // A loaded nested table may know its parent by name only.
            out += DBTable::from(table)->parentName();
        }
        out += u"_";
    }
    out += table->name();
}

}  // namespace

void appendTableBaseName(const IDBTable* table, core::wstring& out, int32_t mode) {
    assert(table != nullptr);
    if (mode == name_mode_generated) {
        out += table->name();
        return;
    }
    out += u"_";
    append_table_path(table, out, 0);
}

core::wstring tableBaseName(const IDBTable* table, int32_t mode) {
    core::wstring out;
    appendTableBaseName(table, out, mode);
    return out;
}

void appendPhysicalTableName(const IDBTable* table, core::wstring& out, int32_t mode, const DBChangeMap* changes,
                             IStatementPosition* position) {
    const size_t start = out.size();
    appendTableBaseName(table, out, mode);
    if (mode == name_mode_generated || changes == nullptr) return;
    auto it = changes->find(out.substr(start));
    if (it == changes->end() || !it->second.hasNew) raise_db_error1(position, 286, table->name());
    out += u"NG";
}

void appendPhysicalTableNameForSchema(const IDBTable* table, core::wstring& out, int32_t mode,
                                      const DBChangeMap* changes, bool newGenerationView,
                                      IStatementPosition* position) {
    const size_t start = out.size();
    appendTableBaseName(table, out, mode);
    if (mode == name_mode_generated || changes == nullptr || !newGenerationView) return;
    auto it = changes->find(out.substr(start));
    if (it == changes->end()) return;  // shared by both generations
    if (!it->second.hasNew) raise_db_error1(position, 287, table->name());
    out += u"NG";
}

void appendColumnSuffix(const SqlType& type, int32_t index, bool tableNumber, core::wstring& out) {
    if (index < 0) {
        out += u"_TYPE";
        return;
    }
    assert(static_cast<size_t>(index) < type.size());
    const SqlTypeComponent& c = type[static_cast<size_t>(index)];
    if (type.size() >= 2) {
        out += u"_";
        if (c.kind != sql_undefined) {
            const char16_t letter = physical_kind_letter(c.kind);
            if (letter != 0) out += letter;
        }
    }
    if (c.kind == sql_ref) out += tableNumber && c.refKind == ref_any ? u"TRef" : u"RRef";
}

void appendFieldColumnName(const IDBField* field, int32_t index, bool tableNumber, core::wstring& out) {
    out = u"_" + field->name();
    appendColumnSuffix(field->type(), index, tableNumber, out);
}

void appendKeyColumnName(const IDBTable* table, const IDBField* field, core::wstring& out) {
    out += u"_";
    out += table->name();
    out += u"_";
    if (field != nullptr) out += field->name();
    out += u"RRef";
}

void parentColumnName(const IDBTable* nested, core::wstring& out) {
    out.clear();
    const IDBTable* parent = nested->parent();
    if (parent == nullptr) return;
    appendKeyColumnName(parent, keyFieldOf(parent), out);
}

IDBField* keyFieldOf(const IDBTable* table) { return table != nullptr ? selfRefField(table) : nullptr; }

bool lockKeyNames(const IDBTable* table, core::wstring& column, core::wstring& index) {
    const IDBField* key = keyFieldOf(table);
    if (key == nullptr) return false;
    appendFieldColumnName(key, 0, false, column);
    index = column + u"IDX";
    return true;
}

core::wstring sourceColumnName(const SqlSource* source) {
    assert(source != nullptr && source->isLeaf() && source->ref.table);
    const SqlTableRef& ref = source->ref;
    if (ref.writtenName.empty()) return ref.table->name();
    if (ref.sourceKind == 0 || ref.sourceKind == 1) return ref.table->name() + u":" + ref.writtenName;
    return ref.writtenName;
}

void appendSourceColumnName(const SqlColumnBinding& binding, core::wstring& out) {
    out = sourceColumnName(binding.source);
}

}  // namespace korvane
