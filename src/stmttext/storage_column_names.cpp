// Storage-column names of fields and select items.
#include "stmttext/storage_column_names.h"

#include "stmttext/sql_expr_translator.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

// Spells storage-column names by appending to the caller's text, which is not cleared first; the
// part after the name comes from appendColumnSuffix, except for key references, which end in H or
// L. A null field appends nothing.
void appendStorageColumnName(const IDBField* field, int32_t componentIndex, bool tableNumber, core::wstring& out) {
    if (field == nullptr) return;
    out += u"_";
    out += field->name();
    appendColumnSuffix(field->type(), componentIndex, tableNumber, out);
}

void selectItemColumnName(const SqlExpr& value, core::wstring& out, int32_t componentIndex, bool upper) {
    // Tested before the empty-name return below, because a key reference without a written name
    // can still take that of its last field.
    if (isKeyReference(value, nullptr)) {
        const IDBField* field = value.lastField();
        out += u"_";
        out += !value.name.empty() ? value.name : field != nullptr ? field->name() : core::wstring();
        out += upper ? u"H" : u"L";
        return;
    }
    if (value.name.empty()) return;
    out += u"_";
    out += value.name;
    appendColumnSuffix(value.type, componentIndex, upper, out);
}

}  // namespace korvane
