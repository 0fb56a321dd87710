// Type agreement, unlimited lengths and type texts for the statement parser's checks and messages.
#include "database/parser/type_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "stmtmodel/field_types.h"

namespace korvane {

namespace {

// Every component of t (but the type of NULL) has a counterpart in u by the field-type search:
// the same kind, else one it may stand for (a ROWVERSION and a BINARY(8)).
bool covered(const SqlType& t, const SqlType& u) {
    for (const SqlTypeComponent& c : t)
        if (c.kind != sql_kind_none && findTypeComponentByKind(u, c) >= u.size()) return false;
    return true;
}

bool only_null(const SqlType& t) {
    return std::all_of(t.begin(), t.end(), [](const SqlTypeComponent& c) { return c.kind == sql_kind_none; });
}

core::wstring number_text(int64_t n) { return core::ascii_to_wide(std::to_string(n)); }

}  // namespace

bool sql_types_agree(const SqlType& a, const SqlType& b) {
    if (only_null(a) || only_null(b)) return true;
    return covered(a, b) && covered(b, a);
}

bool sql_type_unlimited(const SqlType& type) {
    return std::any_of(type.begin(), type.end(), [](const SqlTypeComponent& c) {
        return (c.kind == sql_string || c.kind == sql_binary) && c.length == 0;
    });
}

core::wstring sql_type_component_text(const SqlTypeComponent& c) {
    switch (c.kind) {
        case sql_undefined: return u"UNDEFINED";
        case sql_boolean: return u"BOOLEAN";
        case sql_numeric: return u"NUMERIC(" + number_text(c.length) + u"," + number_text(c.scale) + u")";
        case sql_datetime: return u"DATETIME";
        case sql_string: return u"STRING(" + number_text(c.length) + u")" + (c.varying ? u"VARYING" : u"");
        case sql_binary: return u"BINARY(" + number_text(c.length) + u")" + (c.varying ? u"VARYING" : u"");
        case sql_rowversion: return u"ROWVERSION";
        case sql_ref:
            if (c.refKind == ref_any) return u"REF ANY";
            // A nested table's key is typed by its owners' path; it is shown by the table's name.
            return u"REF(" + c.refTable.substr(c.refTable.rfind(u'.') + 1) + u")";
        default: return u"";
    }
}

SqlType union_column_type(const SqlStatementContext& context, size_t position, bool& nullable) {
    SqlType merged;
    nullable = false;
    for (const auto& part : context.parts) {
        if (position >= part->selectItems.size()) continue;
        const SqlExpr& e = *part->selectItems[position];
        for (const SqlTypeComponent& c : e.type) mergeTypeComponent(merged, c, nullptr);
        nullable = nullable || e.nullable;
    }
    return merged;
}

core::wstring sql_type_text(const SqlType& type) {
    core::wstring text;
    if (type.size() > 1) text = u"(";
    for (size_t i = 0; i < type.size(); ++i) {
        if (i > 0) text += u",";
        text += sql_type_component_text(type[i]);
    }
    if (type.size() > 1) text += u")";
    return text;
}

}  // namespace korvane
